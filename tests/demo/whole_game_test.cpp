// Whole games played by the demo tool from input scripts: the pass of every scene change, the
// ending each battle earns, and determinism of the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo_run.h"
#include "game/party.h"
#include "platform/headless/headless_backend.h"
#include "process.h"
#include "support/fake_data.h"

namespace {

namespace fs = std::filesystem;

// The opening, shared by every script here. Decide (Z or Space) in pass 10 leaves the title; 20,
// 30, 40 and 50 turn pages 1 to 4 (40 is held over two passes: one page); 60 turns page 5, the
// first frame of the leave wait. Wait frame n is pass 59 + n; the battle is asked for in wait
// frame 32, pass 91, and the scene manager starts it at the beginning of pass 92.
const char* const kOpening =
    "# the title, then five pages\n"
    "10 tap Z\n"
    "20 tap SPACE\n"
    "30 tap Z\n"
    "40 down Z\n"
    "41 up Z\n"
    "50 tap SPACE\n"
    "60 tap Z\n";
constexpr int kLeaveTitle = 10;
constexpr int kBattle = 92;

// A battle's clock is c in pass kBattle + c. With every GetRand draw 0, each of the 56 scheduling
// passes (the last at clock 2400) puts a monster into every lane at once, all of speed 20: each
// reaches the party line at its 281st move (x = 640 - 2 * 281 = 78). Contacts are one per frame,
// oldest first, so the three monsters of clock 2400 hit at clocks 2681, 2682 and 2683 (lanes 0, 1,
// 2). The closing sequence begins in the first Update that finds the field empty with the clock
// past 2400: clock 2684 with no swing. Its 402nd frame (clock 2684 + 401 = 3085) asks for the
// ending, which starts in the next pass.
constexpr int kEndingNoSwing = kBattle + 3085 + 1;  // 3178
// When the hero clears one lane, the other two lanes' last monsters hit at 2681 and 2682 and the
// closing sequence begins one clock earlier, at 2683: the ending starts one pass earlier.
constexpr int kEndingOneLaneSaved = kBattle + 3084 + 1;  // 3177

struct Played {
    int status = -1;
    std::vector<std::string> trace;
    // Party and ending kind as they stood after the ending's first pass.
    int hits[3] = {-1, -1, -1};
    int persona[3] = {-1, -1, -1};
    int endingKind = -2;
    // After the pass given as `afterPass`.
    int hitsLater[3] = {-1, -1, -1};
};

// Plays `script` through the tool's own run (the same path as the binary after its argument
// parsing) with every GetRand draw 0 and the fake data pack.
Played Play(const std::string& script, int endingPass, int afterPass = -1) {
    const std::string dir = testsupport::MakeTempDir("whole");
    testsupport::MakeFakeDataDir(dir);
    std::vector<demo::Event> events;
    std::string error;
    Played p;
    if (!demo::ParseScript(script, "script", &events, &error)) {
        ADD_FAILURE() << error;
        return p;
    }
    demo::Options options;
    options.dataDir = dir;
    options.randConst = 0;
    demo::Hooks hooks;
    hooks.onTraceLine = [&](std::string_view line) { p.trace.emplace_back(line); };
    hooks.onPass = [&](platform::HeadlessBackend&, int pass) {
        if (pass == endingPass + 1) {
            for (int i = 0; i < 3; ++i) {
                p.hits[i] = Party[i].hits;
                p.persona[i] = Party[i].persona;
            }
            p.endingKind = EndingKind;
        }
        if (pass == afterPass + 1)
            for (int i = 0; i < 3; ++i) p.hitsLater[i] = Party[i].hits;
    };
    p.status = demo::Run(options, std::move(events), hooks);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return p;
}

// (pass, scene) for every scene start: each scene's Initialize reads or loads a file of its own.
std::vector<std::pair<int, std::string>> SceneStarts(const std::vector<std::string>& trace) {
    std::vector<std::pair<int, std::string>> starts;
    for (const auto& line : trace) {
        const std::string call = line.substr(line.find(' ') + 1);
        const char* scene = nullptr;
        if (call.rfind("FileRead_open(\"text/Opening.csv\"", 0) == 0) scene = "title";
        if (call.rfind("LoadGraph(\"pic/chara/BGA.png\"", 0) == 0) scene = "battle";
        if (call.rfind("FileRead_open(\"text/Ending.csv\"", 0) == 0) scene = "ending";
        if (scene != nullptr) starts.emplace_back(std::stoi(line), scene);
    }
    return starts;
}

// The calls of one pass (without the pass number) that begin with `prefix`.
std::vector<std::string> Calls(const std::vector<std::string>& trace, int pass, const std::string& prefix) {
    std::vector<std::string> out;
    const std::string head = std::to_string(pass) + " " + prefix;
    for (const auto& line : trace)
        if (line.rfind(head, 0) == 0) out.push_back(line.substr(line.find(' ') + 1));
    return out;
}

// The handle a load in `pass` returned.
std::string HandleOf(const std::vector<std::string>& trace, int pass, const std::string& load) {
    const auto calls = Calls(trace, pass, load);
    if (calls.size() != 1) return "?";
    return calls[0].substr(calls[0].rfind(' ') + 1);
}

int CountCalls(const std::vector<std::string>& trace, const std::string& call) {
    int n = 0;
    for (const auto& line : trace)
        if (line.compare(line.find(' ') + 1, call.size(), call) == 0) ++n;
    return n;
}

TEST(WholeGame, NoSwingEndsAloneAndTheNextGameReshuffles) {
    // The ending starts in pass 3178 (see above). Decide in 3200 (Space held to 3203: one page),
    // 3210, 3220 (Z held to 3225), 3230, 3240 turns pages 1 to 5, and 3250 page 6: the first frame
    // of the closing wait. Wait frame n is pass 3249 + n; the title is asked for in wait frame 122,
    // pass 3371, and starts in pass 3372. The window closes in pass 3380.
    constexpr int kTitle2 = 3372;
    const std::string script = std::string(kOpening) +
                               "# the ending's six pages\n"
                               "3200 down SPACE\n"
                               "3204 up SPACE\n"
                               "3210 tap Z\n"
                               "3220 down Z\n"
                               "3226 up Z\n"
                               "3230 tap Z\n"
                               "3240 tap SPACE\n"
                               "3250 tap Z\n"
                               "3380 close\n";
    const Played p = Play(script, kEndingNoSwing, kTitle2);
    ASSERT_EQ(p.status, 0);

    const std::vector<std::pair<int, std::string>> want = {
        {0, "title"}, {kBattle, "battle"}, {kEndingNoSwing, "ending"}, {kTitle2, "title"}};
    EXPECT_EQ(SceneStarts(p.trace), want);
    EXPECT_EQ(p.trace.back(), "3380 DxLib_End() -> 0");

    // Leaving the title stops its music and starts the narration, once.
    const std::string title = HandleOf(p.trace, 0, "LoadSoundMem(\"sound/netoge1 title.ogg\"");
    const std::string narration = HandleOf(p.trace, 0, "LoadSoundMem(\"sound/netoge2 katari.ogg\"");
    EXPECT_EQ(Calls(p.trace, kLeaveTitle, "StopSoundMem("), (std::vector<std::string>{"StopSoundMem(" + title + ") -> 0"}));
    EXPECT_EQ(Calls(p.trace, kLeaveTitle, "PlaySoundMem("),
              (std::vector<std::string>{"PlaySoundMem(" + narration + ", 1, 1) -> 0"}));

    // No swing: 56 monsters in each lane, every one reaches the party.
    const std::string damedge = HandleOf(p.trace, kBattle, "LoadSoundMem(\"sound/damedge.ogg\"");
    const std::string sword = HandleOf(p.trace, kBattle, "LoadSoundMem(\"sound/sword.ogg\"");
    EXPECT_EQ(CountCalls(p.trace, "PlaySoundMem(" + sword + ", 1, 1)"), 3 * 56);
    EXPECT_EQ(CountCalls(p.trace, "PlaySoundMem(" + damedge + ","), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.hits[i], 56) << "member " << i;
    EXPECT_EQ(p.endingKind, -1);

    // The ending of nobody: its music, no picture, the fourth column of the story.
    EXPECT_EQ(Calls(p.trace, kEndingNoSwing, "LoadSoundMem(").size(), 1u);
    EXPECT_EQ(Calls(p.trace, kEndingNoSwing, "LoadSoundMem(\"music/netoge8 hitori end.ogg\", 3, -1)").size(), 1u);
    EXPECT_TRUE(Calls(p.trace, kEndingNoSwing, "LoadGraph(\"pic/ending/").empty());
    EXPECT_EQ(Calls(p.trace, kEndingNoSwing, "DrawFormatString(35, 325, 0, \"%s\", \"alone l0\")").size(), 1u);

    // The second game: the title's Initialize shuffles again (four draws) and the party starts
    // from no hits.
    std::vector<std::string> draws = Calls(p.trace, kTitle2, "GetRand(");
    EXPECT_EQ(draws, (std::vector<std::string>{"GetRand(2) -> 0", "GetRand(2) -> 0", "GetRand(1) -> 0",
                                               "GetRand(1) -> 0"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.hitsLater[i], 0) << "member " << i;
}

struct EndingCase {
    int lane;          // the lane the hero guards
    int endingKind;    // the persona of that lane's member (all draws 0: personas 1, 2, 0)
    const char* picture;
    const char* music;
};

class EndingByLane : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingByLane, GuardingOneLaneSavesItsMember) {
    const EndingCase c = GetParam();
    // The hero starts in lane 0; Down in pass 94 (clock 2) and again in pass 120 (clock 28, after
    // the first change's 22 frames) takes it to lane 1 and 2. Decide every other pass from 100 to
    // 2800 (clock 8 to 2708): each monster of the guarded lane is within reach (80 < x < 240) from
    // its 201st move to its 279th, a new one comes at most every 20 frames, so every one of them
    // is struck within two frames of coming within reach, before any reaches the party.
    std::string script = kOpening;
    if (c.lane >= 1) script += "94 tap DOWN\n";
    for (int pass = 100; pass <= 2800; pass += 2) {
        if (pass == 120 && c.lane >= 2) script += "120 tap DOWN\n";
        script += std::to_string(pass) + " tap Z\n";
    }
    script += "3190 close\n";

    const Played p = Play(script, kEndingOneLaneSaved);
    ASSERT_EQ(p.status, 0);
    const std::vector<std::pair<int, std::string>> want = {
        {0, "title"}, {kBattle, "battle"}, {kEndingOneLaneSaved, "ending"}};
    EXPECT_EQ(SceneStarts(p.trace), want);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.hits[i], i == c.lane ? 0 : 56) << "member " << i;
    EXPECT_EQ(p.persona[c.lane], c.endingKind);
    EXPECT_EQ(p.endingKind, c.endingKind);
    EXPECT_EQ(Calls(p.trace, kEndingOneLaneSaved, std::string("LoadGraph(\"") + c.picture + "\", 0)").size(), 1u);
    EXPECT_EQ(Calls(p.trace, kEndingOneLaneSaved, std::string("LoadSoundMem(\"") + c.music + "\", 3, -1)").size(), 1u);
    const std::string firstLine = "e" + std::to_string(c.endingKind) + " l0";
    EXPECT_EQ(Calls(p.trace, kEndingOneLaneSaved, "DrawFormatString(35, 325, 0, \"%s\", \"" + firstLine + "\")").size(),
              1u);
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingByLane,
                         ::testing::Values(EndingCase{2, 0, "pic/ending/bijo.png", "music/netoge5 true end.ogg"},
                                           EndingCase{0, 1, "pic/ending/otaku.png", "music/netoge6 otaku end.ogg"},
                                           EndingCase{1, 2, "pic/ending/ossan.png", "music/netoge7 nekama end.ogg"}),
                         [](const auto& info) { return "Ending" + std::to_string(info.param.endingKind); });

TEST(WholeGame, SameSeedAndScriptGiveTheSameTraceByteForByte) {
    // A whole game with seeded draws, run three times as a process: twice with one seed, once
    // with another. Moves and swings through the battle, pages through the ending.
    const std::string dir = testsupport::MakeTempDir("determinism");
    testsupport::MakeFakeDataDir(dir + "/data");
    std::string script = kOpening;
    for (int pass = 95; pass < 3000; pass += 7) {
        script += std::to_string(pass) + (pass % 3 == 0 ? " tap UP\n" : pass % 3 == 1 ? " tap DOWN\n" : " tap Z\n");
        script += std::to_string(pass + 2) + " tap SPACE\n";
    }
    for (int pass = 3300; pass <= 3600; pass += 20) script += std::to_string(pass) + " tap Z\n";
    script += "3700 close\n";
    testsupport::WriteFile(dir + "/script.txt", script);

    auto run = [&](const std::string& seed, const std::string& traceName) {
        const auto r = demotest::RunDemo(
            {"--data", "data", "--input", "script.txt", "--seed", seed, "--trace", traceName}, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return demotest::ReadFile(dir + "/" + traceName);
    };
    const std::string a = run("20261217", "a.txt");
    const std::string b = run("20261217", "b.txt");
    const std::string c = run("5", "c.txt");
    EXPECT_GT(a.size(), 1000000u) << "a whole game was traced";
    EXPECT_TRUE(a == b) << "the same seed and script gave different traces";
    EXPECT_FALSE(a == c) << "another seed gave the same trace";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
