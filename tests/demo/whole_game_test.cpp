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
#include "support/harness.h"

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
constexpr int kBattle = 92;

// A battle's clock is c in pass kBattle + c. With every GetRand draw 0, each of the 56 scheduling
// passes (the last at clock 2400) puts a monster into every lane at once, all of speed 20. When the
// hero clears one lane, the other two lanes' last monsters hit at clocks 2681 and 2682, the
// closing sequence begins at 2683, and its 402nd frame (clock 3084) asks for the ending, which
// starts in the next pass. (The game without a swing is played through in tests/whole.)
constexpr int kEndingOneLaneSaved = kBattle + 3084 + 1;  // 3177

struct Played {
    int status = -1;
    std::vector<std::string> trace;
    // Party and ending kind as they stood after the ending's first pass.
    int hits[3] = {-1, -1, -1};
    int persona[3] = {-1, -1, -1};
    int endingKind = -2;
};

// Plays `script` through the tool's own run (the same path as the binary after its argument
// parsing) with every GetRand draw 0 and the fake data pack.
Played Play(const std::string& script, int endingPass) {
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
    };
    p.status = demo::Run(options, std::move(events), hooks);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return p;
}

using testsupport::CallsIn;
using testsupport::SceneStarts;

struct EndingCase {
    int lane;        // the lane the hero guards
    int endingKind;  // the persona of that lane's member (all draws 0: personas 1, 2, 0)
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
    EXPECT_EQ(CallsIn(p.trace, kEndingOneLaneSaved, std::string("LoadGraph(\"") + c.picture + "\", 0)").size(), 1u);
    EXPECT_EQ(CallsIn(p.trace, kEndingOneLaneSaved, std::string("LoadSoundMem(\"") + c.music + "\", 3, -1)").size(),
              1u);
    const std::string firstLine = "e" + std::to_string(c.endingKind) + " l0";
    EXPECT_EQ(
        CallsIn(p.trace, kEndingOneLaneSaved, "DrawFormatString(35, 325, 0, \"%s\", \"" + firstLine + "\")").size(),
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
        const auto r =
            demotest::RunDemo({"--data", "data", "--input", "script.txt", "--seed", seed, "--trace", traceName}, dir);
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
