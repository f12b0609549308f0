// Fuzzing the reading of story files: the kit's line reader (FileRead_*) with the game's buffer
// and with small ones, and TextTable::Load on top of it. Any input is a file's whole contents.
// Checks, beyond the sanitizers: every read stores at most the buffer's room and a zero byte and
// nothing past them, consumes the file exactly (the bytes it stores, then a CR LF if one follows),
// always moves on, and ends at the end of the file; the table's rows are the non-empty lines with
// the commas taken out (up to a zero byte) and no empty cell; cells outside the table are empty.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/text_table.h"
#include "platform/dxlib.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "story file fuzz: %s\n", what);
        std::abort();
    }
}

// One file per process, removed at exit.
struct FuzzFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("laneguard-fuzz-" + std::to_string(getpid()) + ".csv")).string();
    ~FuzzFile() { std::remove(path.c_str()); }
};
FuzzFile g_file;

void WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_file.path.c_str(), "wb");
    Check(f != nullptr, "cannot write the input file");
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Reads the whole file with FileRead_gets and a buffer of `bufferSize`; returns the lines.
std::vector<std::string> ReadLines(const std::uint8_t* data, std::size_t size, int bufferSize) {
    constexpr std::size_t kGuard = 16;
    constexpr char kGuardByte = '\x5a';
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize) + kGuard, kGuardByte);
    std::vector<std::string> lines;
    const int h = FileRead_open(g_file.path.c_str(), FALSE);
    Check(h != -1, "the input file does not open");
    std::size_t pos = 0;
    std::size_t reads = 0;
    while (FileRead_eof(h) == 0) {
        Check(++reads <= size + 1, "more reads than bytes");
        const int r = FileRead_gets(buffer.data(), bufferSize, h);
        Check(r >= 0, "a read failed before the end");
        const auto n = static_cast<std::size_t>(r);
        Check(n + 1 <= static_cast<std::size_t>(bufferSize), "a read stored more than the buffer's room");
        Check(buffer[n] == '\0', "no zero byte after the line");
        for (std::size_t i = static_cast<std::size_t>(bufferSize); i < buffer.size(); ++i)
            Check(buffer[i] == kGuardByte, "a read wrote past the buffer");
        Check(pos + n <= size && std::memcmp(buffer.data(), data + pos, n) == 0,
              "the line is not the file's next bytes");
        const std::size_t before = pos;
        pos += n;
        if (pos + 1 < size && data[pos] == '\r' && data[pos + 1] == '\n') pos += 2;
        Check(pos > before, "a read did not move on");
        lines.emplace_back(buffer.data(), n);
    }
    Check(pos == size, "the end came before the last byte");
    Check(FileRead_eof(h) == 1, "no end reported after the last byte");
    char small[2] = {'\x5a', '\x5a'};
    Check(FileRead_gets(small, 2, h) == -1 && small[0] == '\x5a', "a read at the end stored something");
    FileRead_close(h);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteInput(data, size);

    // The game's buffer, and a small one that puts the line limit and the Shift-JIS rule to work
    // on short inputs too.
    const std::vector<std::string> lines = ReadLines(data, size, 1000);
    ReadLines(data, size, 3 + static_cast<int>(size % 29));

    // Buffers too small to make progress are refused and left untouched.
    {
        const int h = FileRead_open(g_file.path.c_str(), FALSE);
        char tiny[3] = {'\x5a', '\x5a', '\x5a'};
        for (int n = 0; n <= 2; ++n) Check(FileRead_gets(tiny, n, h) == -1, "a buffer without room was accepted");
        Check(tiny[0] == '\x5a' && tiny[1] == '\x5a' && tiny[2] == '\x5a', "a refused read stored something");
        FileRead_close(h);
    }

    TextTable table;
    table.Load(g_file.path.c_str());
    std::size_t row = 0;
    for (const std::string& stored : lines) {
        // A line is taken up to its first zero byte.
        const std::string line = stored.substr(0, stored.find('\0'));
        if (line.empty()) continue;
        Check(row < table.rows.size(), "a non-empty line has no row");
        std::string joined;
        for (const std::string& cell : table.rows[row]) {
            Check(!cell.empty(), "an empty cell");
            Check(cell.find(',') == std::string::npos, "a comma inside a cell");
            joined += cell;
        }
        std::string withoutCommas;
        for (char c : line)
            if (c != ',') withoutCommas += c;
        Check(joined == withoutCommas, "a row is not its line without the commas");
        ++row;
    }
    Check(row == table.rows.size(), "more rows than non-empty lines");

    const auto rows = static_cast<std::int32_t>(table.rows.size());
    Check(table.Cell(rows, 0).empty() && table.Cell(-1, 0).empty() && table.Cell(0, -1).empty() &&
              table.Cell(0, INT32_MAX).empty() && table.Cell(INT32_MIN, INT32_MAX).empty(),
          "a cell outside the table is not empty");
    return 0;
}
