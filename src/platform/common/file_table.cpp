#include "platform/common/file_table.h"

#include "platform/common/media_probe.h"

namespace platform {

int FileTable::Open(const char* path) {
    if (path == nullptr) return -1;
    // Only a regular file of a sane size is read: a FIFO, a device or a huge file is no story.
    std::vector<unsigned char> bytes;
    std::string why;
    if (!ReadDataFile(path, FileKind::Text, &bytes, &why)) {
        ReportRefusal(path, why);
        return -1;
    }
    File file;
    file.data.assign(bytes.begin(), bytes.end());
    return files_.Add(std::move(file));
}

int FileTable::Eof(int handle) const {
    const File* f = files_.Find(handle);
    if (f == nullptr) return -1;
    return f->pos >= f->data.size() ? 1 : 0;
}

int FileTable::Gets(char* buffer, int bufferSize, int handle) {
    File* f = files_.Find(handle);
    // Two bytes of room at least, so that every read makes progress even on a Shift-JIS pair.
    if (f == nullptr || buffer == nullptr || bufferSize < 3) return -1;
    const std::vector<char>& d = f->data;
    if (f->pos >= d.size()) return -1;
    const std::size_t room = static_cast<std::size_t>(bufferSize) - 1;
    std::size_t p = f->pos;
    std::size_t stored = 0;
    auto atCrLf = [&](std::size_t i) { return i + 1 < d.size() && d[i] == '\r' && d[i + 1] == '\n'; };
    while (p < d.size()) {
        if (atCrLf(p)) break;
        const bool lead = IsSjisLeadByte(static_cast<unsigned char>(d[p]));
        const std::size_t width = (lead && p + 1 < d.size()) ? 2 : 1;
        if (stored + width > room) break;
        for (std::size_t k = 0; k < width; ++k) buffer[stored++] = d[p++];
    }
    if (atCrLf(p)) p += 2;
    buffer[stored] = '\0';
    f->pos = p;
    return static_cast<int>(stored);
}

int FileTable::Close(int handle) { return files_.Remove(handle) ? 0 : -1; }

}  // namespace platform
