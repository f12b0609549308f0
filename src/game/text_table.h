// The story tables: comma-separated text files read into rows of cells. No quoting, no escaping,
// no header line, and no empty cells. Cells are Shift-JIS bytes, kept exactly as the file has them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The non-empty runs of bytes between delimiter bytes, in order. Nothing is trimmed. With no
// delimiters the whole text is one piece; an empty text gives no piece.
std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiters);

class TextTable {
public:
    // Appends one row per non-empty line of the file, its cells split at commas. Lines end at
    // CR LF and hold at most 999 bytes: a longer line continues as further rows. A file that
    // cannot be opened adds nothing; reading stops at the first read that fails.
    void Load(const char* path);

    // A copy of the cell; an empty string for a row or cell that the table does not have.
    std::string Cell(std::int32_t row, std::int32_t cell) const;

    // The file operations Load goes through: the kit's own unless a test puts others in.
    struct FileOps {
        int (*open)(const char* path, int aSync);
        int (*eof)(int handle);
        int (*gets)(char* buffer, int bufferSize, int handle);
        int (*close)(int handle);
    };
    void Load(const char* path, const FileOps& ops);

    std::vector<std::vector<std::string>> rows;
};
