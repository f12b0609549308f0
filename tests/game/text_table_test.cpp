// The story tables on top of the kit's line reader: splitting, rows from lines, and cells outside
// the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/text_table.h"
#include "platform/dxlib.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using testsupport::WriteFile;
using Rows = std::vector<std::vector<std::string>>;

TEST(SplitFields, PiecesAreNonEmptyRunsBetweenDelimiters) {
    struct Case {
        std::string text;
        std::string delimiters;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"one,two,three", ",", {"one", "two", "three"}},
        {"one,,three", ",", {"one", "three"}},
        {",one", ",", {"one"}},
        {"one,", ",", {"one"}},
        {",,,", ",", {}},
        {"one two, three", ",", {"one two", " three"}},
        {"", ",", {}},
        {"\"a\",\tb ", ",", {"\"a\"", "\tb "}},    // quotes, tabs and spaces stay
        {"one,two", "", {"one,two"}},              // no delimiters: the whole text
        {"a;b,c;;d", ",;", {"a", "b", "c", "d"}},  // any byte of the set splits
        {"\x82\xa0\x82\xa2,\x83\x41", ",", {"\x82\xa0\x82\xa2", "\x83\x41"}},
        {"100%,%s", ",", {"100%", "%s"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitFields(c.text, c.delimiters), c.pieces) << testing::PrintToString(c.text);
}

class TextTableTest : public ::testing::Test {
protected:
    Rows LoadBytes(const std::string& bytes) {
        WriteFile("text/table.csv", bytes);
        TextTable table;
        table.Load("text/table.csv");
        return table.rows;
    }
    KitHarness h;
};

TEST_F(TextTableTest, RowsAreTheNonEmptyLines) {
    struct Case {
        std::string bytes;
        Rows rows;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n\r\n\r\n", {}},
        {"a,b\r\nc\r\n", {{"a", "b"}, {"c"}}},   // a final CR LF adds no row
        {"a,b\r\nc", {{"a", "b"}, {"c"}}},       // nor does a missing one lose the line
        {"a\r\n\r\n\r\nb\r\n", {{"a"}, {"b"}}},  // empty lines take no row
        {",,,\r\nx\r\n", {{}, {"x"}}},           // a line of commas is a row without cells
        {"one,,three\r\n", {{"one", "three"}}},
        // LF alone does not end a line: the whole file is one line with its LF bytes kept.
        {"a,b\nc,d\n", {{"a", "b\nc", "d\n"}}},
        {"a\rb,c\r\n", {{"a\rb", "c"}}},
        {"%d%s%n,100%\r\n", {{"%d%s%n", "100%"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadBytes(c.bytes), c.rows) << testing::PrintToString(c.bytes);
}

TEST_F(TextTableTest, LongLinesContinueAsFurtherRows) {
    const std::string l999(999, 'a');
    EXPECT_EQ(LoadBytes(l999 + "\r\nz\r\n"), (Rows{{l999}, {"z"}}));

    const std::string l1000(1000, 'b');
    EXPECT_EQ(LoadBytes(l1000 + "\r\n"), (Rows{{std::string(999, 'b')}, {"b"}}));

    // A Shift-JIS lead byte at position 999 would split its character: the row stops at 998
    // bytes and the character begins the next row.
    const std::string kana = "\x82\xa0";
    EXPECT_EQ(LoadBytes(std::string(998, 'c') + kana + ",d\r\n"), (Rows{{std::string(998, 'c')}, {kana, "d"}}));

    // A comma that falls right after the break still only separates cells.
    EXPECT_EQ(LoadBytes(std::string(999, 'e') + ",f\r\n"), (Rows{{std::string(999, 'e')}, {"f"}}));
}

TEST_F(TextTableTest, ReadsThroughTheKitWithAThousandByteBuffer) {
    WriteFile("text/two.csv", "a\r\nb");
    h.ClearLines();
    TextTable table;
    table.Load("text/two.csv");
    const auto calls = h.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().rfind("FileRead_open(\"text/two.csv\", 0)", 0), 0u) << calls.front();
    EXPECT_EQ(calls.back().rfind("FileRead_close(", 0), 0u) << calls.back();
    const auto gets = h.CallsOf("FileRead_gets");
    ASSERT_EQ(gets.size(), 2u);
    for (const auto& g : gets) EXPECT_NE(g.find(", 1000, "), std::string::npos) << g;
    // The end is tested before every read, the first one included, and once more at the end.
    EXPECT_EQ(h.CallsOf("FileRead_eof").size(), 3u);
}

TEST_F(TextTableTest, MissingFileGivesAnEmptyTableAndEmptyCells) {
    TextTable table;
    table.Load("text/NoSuchFile.csv");
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.Cell(0, 0), "");
    EXPECT_EQ(h.CallsOf("FileRead_gets").size(), 0u);
}

TEST_F(TextTableTest, CellOutsideTheTableIsEmpty) {
    WriteFile("text/short.csv", "a,b\r\nc\r\n");
    TextTable table;
    table.Load("text/short.csv");
    struct Case {
        std::int32_t row;
        std::int32_t cell;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, "a"},
        {0, 1, "b"},
        {1, 0, "c"},
        {1, 1, ""},
        {0, 2, ""},
        {2, 0, ""},
        {-1, 0, ""},
        {0, -1, ""},
        {INT32_MAX, 0, ""},
        {0, INT32_MAX, ""},
        {INT32_MIN, INT32_MIN, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(table.Cell(c.row, c.cell), c.text) << c.row << "," << c.cell;
}

TEST_F(TextTableTest, CellCopiesAreIndependent) {
    WriteFile("text/one.csv", "one,,three\r\n");
    TextTable table;
    table.Load("text/one.csv");
    std::string first = table.Cell(0, 1);
    const std::string second = table.Cell(0, 1);
    EXPECT_EQ(first, "three");
    EXPECT_EQ(second, "three");
    first[0] = 'X';
    first += "more";
    EXPECT_EQ(second, "three");
    EXPECT_EQ(table.Cell(0, 1), "three");
}

// A reader whose end test keeps saying "not yet" while its reads fail, or that stores fewer bytes
// than its buffer still holds from before.
struct FakeReader {
    static inline std::vector<std::string> lines;  // what each read stores, without a zero byte
    static inline int reads = 0;
    static inline int closes = 0;
    static int Open(const char*, int) { return 7; }
    // Never reports the end in time; gives up after a while so that a reader loop that does
    // not stop on failure fails the test instead of hanging it.
    static int Eof(int) { return reads > 100 ? 1 : 0; }
    static int Gets(char* buffer, int size, int) {
        const auto i = static_cast<std::size_t>(reads++);
        if (i >= lines.size()) return -1;  // fails, stores nothing
        const std::string& l = lines[i];
        if (static_cast<int>(l.size()) >= size) return -1;
        std::copy(l.begin(), l.end(), buffer);
        return static_cast<int>(l.size());
    }
    static int Close(int) { return ++closes, 0; }
};

TEST(TextTableReader, StopsAtAFailedReadAndTakesOnlyStoredBytes) {
    FakeReader::lines = {"first line,x", "ab"};
    FakeReader::reads = 0;
    FakeReader::closes = 0;
    TextTable table;
    table.Load("any", {&FakeReader::Open, &FakeReader::Eof, &FakeReader::Gets, &FakeReader::Close});
    // The second read stored "ab" over "first line,x" without a zero byte: only "ab" counts.
    // The third read failed: reading stopped there although the end was never reported.
    EXPECT_EQ(table.rows, (Rows{{"first line", "x"}, {"ab"}}));
    EXPECT_EQ(FakeReader::reads, 3);
    EXPECT_EQ(FakeReader::closes, 1);
}

}  // namespace
