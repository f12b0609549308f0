// Whole games in the English edition of the generated pack, beside the same games in Japanese:
// each ending is reached and drawn in English, and the two traces differ only in the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "process.h"
#include "support/fake_data.h"

namespace {

// Leaves the title in pass 10 and turns the five opening pages (pass 60 starts the leave wait);
// the battle starts in pass 92. Then the hero guards one lane (or none), swinging every other
// pass, and the ending's six pages are turned from pass 3300 on.
std::string Script(int lane) {
    std::string s = "10 tap Z\n20 tap Z\n30 tap Z\n40 tap Z\n50 tap Z\n60 tap Z\n";
    if (lane >= 1) s += "94 tap DOWN\n";
    for (int pass = 100; lane >= 0 && pass <= 2800; pass += 2) {
        if (pass == 120 && lane >= 2) s += "120 tap DOWN\n";
        s += std::to_string(pass) + " tap Z\n";
    }
    for (int pass = 3300; pass <= 3350; pass += 10) s += std::to_string(pass) + " tap Z\n";
    return s + "3400 close\n";
}

// The trace of the script played in one edition, by the tool as a process (a fresh kit: the
// handles count from the start in each run).
std::vector<std::string> Trace(const std::string& script, const std::string& lang) {
    const std::string dir = testsupport::MakeTempDir("edition");
    testsupport::WriteFile(dir + "/script.txt", script);
    const demotest::ProcessResult r = demotest::RunDemo({"--data", LANEGUARD_DATA_DIR, "--rand-const", "0", "--input",
                                                         "script.txt", "--lang", lang, "--trace", "t.txt"},
                                                        dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> trace = demotest::SplitLines(demotest::ReadFile(dir + "/t.txt"));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return trace;
}

// The line with the text it draws or reads taken out: the strings of DrawFormatString,
// DrawString and FileRead_gets, and the byte count FileRead_gets returns.
std::string MaskText(const std::string& line) {
    static const std::regex text(R"re("(?:[^"\\]|\\.)*")re");
    static const std::regex count(R"( -> \d+$)");
    const std::string call = line.substr(line.find(' ') + 1);
    const bool draws = call.rfind("DrawFormatString(", 0) == 0 || call.rfind("DrawString(", 0) == 0;
    const bool reads = call.rfind("FileRead_gets(", 0) == 0;
    if (!draws && !reads) return line;
    std::string masked = std::regex_replace(line, text, "\"TEXT\"");
    return reads ? std::regex_replace(masked, count, " -> N") : masked;
}

// The story lines drawn ("%s" draws), in order.
std::vector<std::string> StoryLines(const std::vector<std::string>& trace) {
    static const std::regex drawn(R"re(DrawFormatString\(\d+, \d+, \d+, "%s", "((?:[^"\\]|\\.)*)"\))re");
    std::vector<std::string> lines;
    std::smatch m;
    for (const std::string& line : trace)
        if (std::regex_search(line, m, drawn)) lines.push_back(m[1]);
    return lines;
}

struct EditionCase {
    int lane;                // the lane guarded, -1: none
    const char* picture;     // the ending's picture, "" for none
    const char* secondLine;  // its second line in English
};

class EnglishEdition : public ::testing::TestWithParam<EditionCase> {};

TEST_P(EnglishEdition, AWholeGameReachesItsEndingInEnglishWithTheSameCalls) {
    const EditionCase c = GetParam();
    const std::string script = Script(c.lane);
    const std::vector<std::string> ja = Trace(script, "ja");
    const std::vector<std::string> en = Trace(script, "en");

    // The ending was reached, with its picture, and its lines are the English ones.
    int endings = 0;
    for (const std::string& line : en) {
        if (line.find(" FileRead_open(\"text/Ending.csv\"") != std::string::npos) ++endings;
        if (*c.picture == '\0') {
            EXPECT_EQ(line.find("LoadGraph(\"pic/ending/"), std::string::npos) << line;
        } else if (line.find("LoadGraph(\"pic/ending/") != std::string::npos) {
            EXPECT_NE(line.find(c.picture), std::string::npos) << line;
        }
    }
    EXPECT_EQ(endings, 1);
    const std::vector<std::string> lines = StoryLines(en);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Welcome to the world of Laneguard: an online RPG.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.secondLine), lines.end()) << c.secondLine;
    // The trace writes every byte outside printable ASCII as \xHH.
    for (const std::string& l : lines) EXPECT_EQ(l.find("\\x"), std::string::npos) << "not plain ASCII: " << l;
    for (const std::string& l : StoryLines(ja)) EXPECT_NE(l.find("\\x"), std::string::npos) << "Japanese: " << l;

    // Line for line the same calls, paths and handles; only the text differs.
    ASSERT_EQ(en.size(), ja.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < en.size(); ++i) {
        if (en[i] != ja[i]) ++differing;
        ASSERT_EQ(MaskText(en[i]), MaskText(ja[i])) << "trace line " << i + 1;
    }
    EXPECT_GT(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EnglishEdition,
    ::testing::Values(EditionCase{-1, "", "You look around. Your whole party is down."},
                      EditionCase{2, "pic/ending/bijo.png", "Only one of your party was still standing at the end."},
                      EditionCase{0, "pic/ending/otaku.png", "The last one standing was..."},
                      EditionCase{1, "pic/ending/ossan.png", "A chat message arrives from your surviving friend."}),
    [](const auto& info) {
        return info.param.lane < 0 ? std::string("Alone") : "Lane" + std::to_string(info.param.lane);
    });

}  // namespace
