#include "game/text_table.h"

#include <algorithm>

#include "platform/dxlib.h"

namespace {

// The size of the line buffer: a line holds at most one byte less, for the closing zero byte.
constexpr int kLineBufferSize = 1000;

}  // namespace

std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    while (!text.empty()) {
        const std::size_t at = delimiters.empty() ? std::string_view::npos : text.find_first_of(delimiters);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text);
            break;
        }
        if (at > 0) pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    return pieces;
}

void TextTable::Load(const char* path) {
    static constexpr FileOps kKit = {&FileRead_open, &FileRead_eof, &FileRead_gets, &FileRead_close};
    Load(path, kKit);
}

void TextTable::Load(const char* path, const FileOps& ops) {
    const int file = ops.open(path, FALSE);
    char buffer[kLineBufferSize] = {};
    while (ops.eof(file) == 0) {
        const int stored = ops.gets(buffer, kLineBufferSize, file);
        // A failed read stores nothing, and the reader may not have moved on: stop here rather
        // than take stale bytes or ask again for ever.
        if (stored < 0) break;
        // The line is the bytes up to the zero byte, and never more than the read stored.
        const char* begin = buffer;
        const char* end = begin + std::min(stored, kLineBufferSize - 1);
        const std::string_view line(begin, static_cast<std::size_t>(std::find(begin, end, '\0') - begin));
        if (line.empty()) continue;
        rows.push_back(SplitFields(line, ","));
    }
    ops.close(file);
}

std::string TextTable::Cell(std::int32_t row, std::int32_t cell) const {
    if (row < 0 || cell < 0) return {};
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(cell);
    if (r >= rows.size() || c >= rows[r].size()) return {};
    return rows[r][c];
}
