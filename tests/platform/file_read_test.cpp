// Reading text files line by line the way the kit does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dxlib.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using testsupport::WriteFile;

// Every line FileRead_gets gives for the file's bytes, read while FileRead_eof reports 0.
std::vector<std::string> ReadLines(const std::string& bytes) {
    WriteFile("lines.txt", bytes);
    std::vector<std::string> lines;
    const int f = FileRead_open("lines.txt", FALSE);
    EXPECT_NE(f, -1);
    char buf[1000];
    while (FileRead_eof(f) == 0) {
        const int n = FileRead_gets(buf, 1000, f);
        EXPECT_GE(n, 0);
        if (n < 0) break;
        EXPECT_EQ(static_cast<std::size_t>(n), std::string(buf).size());
        lines.emplace_back(buf);
    }
    EXPECT_EQ(FileRead_eof(f), 1);
    FileRead_close(f);
    return lines;
}

TEST(FileRead, LineEnds) {
    KitHarness h;
    platform::SetRecorder(nullptr);
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n\r\n", {"", ""}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},
        {"a\nb\rc\r\n", {"a\nb\rc"}},  // lone LF and CR stay in the line
        {"x\r\r\ny", {"x\r", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(FileRead, LongLinesAndShiftJisPairs) {
    KitHarness h;
    platform::SetRecorder(nullptr);
    const std::string l999(999, 'a');
    EXPECT_EQ(ReadLines(l999 + "\r\nz"), (std::vector<std::string>{l999, "z"}));
    EXPECT_EQ(ReadLines(std::string(1000, 'b') + "\r\n"), (std::vector<std::string>{std::string(999, 'b'), "b"}));
    // A lead byte in position 999 is not split from its second byte: it begins the next line.
    const std::string lead = std::string(998, 'c') + "\x82\xa0" + "d";
    EXPECT_EQ(ReadLines(lead), (std::vector<std::string>{std::string(998, 'c'),
                                                         "\x82\xa0"
                                                         "d"}));
    // A second byte that looks like a comma or an ASCII letter stays with its lead byte.
    EXPECT_EQ(ReadLines("\x83\x58\x83\x5e\r\n"), (std::vector<std::string>{"\x83\x58\x83\x5e"}));
    // An LF-only file is one long line, cut every 999 bytes.
    std::string lf;
    for (int i = 0; i < 300; ++i) lf += "abcd\n";
    const auto rows = ReadLines(lf);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], lf.substr(0, 999));
    EXPECT_EQ(rows[1], lf.substr(999));
}

TEST(FileRead, InvalidHandlesAndMissingFiles) {
    KitHarness h;
    char buf[1000] = "untouched";
    EXPECT_EQ(FileRead_open("no/such/file.csv", FALSE), -1);
    EXPECT_EQ(FileRead_eof(-1), -1);
    EXPECT_EQ(FileRead_gets(buf, 1000, -1), -1);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(FileRead_close(-1), -1);
    WriteFile("x.txt", "x");
    const int f = FileRead_open("x.txt", FALSE);
    EXPECT_EQ(FileRead_gets(buf, 1000, f), 1);
    EXPECT_EQ(FileRead_gets(buf, 1000, f), -1) << "reading past the end stores nothing";
    EXPECT_EQ(FileRead_close(f), 0);
    EXPECT_EQ(FileRead_eof(f), -1) << "a closed handle is invalid";
    EXPECT_EQ(FileRead_close(f), -1);
    EXPECT_EQ(FileRead_open(h.dataDir().c_str(), FALSE), -1) << "a directory is not a file";
}

}  // namespace
