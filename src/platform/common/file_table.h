// Text files read line by line the way the kit reads them: a line ends at CR LF only, holds at
// most bufferSize - 1 bytes, never splits a Shift-JIS character, and the last line needs no CR LF.
#pragma once

#include <string>
#include <vector>

#include "platform/common/handle_table.h"

namespace platform {

class FileTable {
public:
    // A handle, or -1 when the file cannot be opened.
    int Open(const char* path);
    // 0 before the end, 1 at the end, -1 for an invalid handle.
    int Eof(int handle) const;
    // Stores the next line and a zero byte into buffer; returns the number of bytes stored, or
    // -1 (nothing stored) for an invalid handle, a buffer too small or a file already at its end.
    int Gets(char* buffer, int bufferSize, int handle);
    int Close(int handle);
    void CloseAll() { files_.Clear(); }
    std::size_t OpenCount() const { return files_.Size(); }

private:
    struct File {
        std::vector<char> data;
        std::size_t pos = 0;
    };
    HandleTable<File> files_;
};

// True for the bytes that lead a two-byte Shift-JIS character.
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace platform
