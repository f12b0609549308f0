// The whole game twice round through the frame loop and the headless backend: title, battle,
// ending, title, battle, ending, title; the second game reshuffles the party.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/party.h"
#include "platform/backend.h"
#include "platform/dxlib.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;

// Every GetRand draw is 0 (the second title's shuffle excepted, see below), so the whole run is
// fixed and its pass numbers follow from the rules:
//
// Title 1 starts at start-up (pass 0). Decide in passes 1 (leaves the title), 3, 5, 7, 9 (pages
// 1 to 4) and 11 (page 5: the first frame of the leave wait). Wait frame n is pass 10 + n; the
// battle is asked for in wait frame 32, pass 42, and starts in pass 43.
constexpr int kBattle1 = 43;
// Battle: its clock is c in pass start + c. Draws of 0 put one monster in every lane at each
// scheduling pass, the last at clock 2400, all of speed 20 (2 px a frame); nobody swings. The
// three of clock 2400 pass the party line together at their 281st move (x = 78), clock 2681, and
// hit one per frame: clocks 2681, 2682, 2683. The field is first empty at the start of the Update
// of clock 2684: closing frame 1. The ending is asked for in closing frame 402, clock 3085, and
// starts one pass later.
constexpr int kBattleToEnding = 3086;
// Every monster reached the party: each member has 56 hits, nobody survived, ending -1.
// Ending: Decide in passes start + 1, + 3, ..., + 11 (pages 1 to 6; page 6 is wait frame 1, so
// wait frame n is pass start + 10 + n); the title is asked for in wait frame 122, start + 132, and
// starts in start + 133.
constexpr int kEndingToTitle = 133;
// Title 2: Decide held down in its very first frame leaves the title at once; pages 1 to 5 in
// start + 2, ..., + 10; the battle is asked for in wait frame 32, start + 41, and starts in + 42.
constexpr int kTitleToBattle = 42;

constexpr int kEnding1 = kBattle1 + kBattleToEnding;
constexpr int kTitle2 = kEnding1 + kEndingToTitle;
constexpr int kBattle2 = kTitle2 + kTitleToBattle;
constexpr int kEnding2 = kBattle2 + kBattleToEnding;
constexpr int kTitle3 = kEnding2 + kEndingToTitle;

struct Snapshot {
    int persona[3];
    int kind[3];
    int hits[3];
};
Snapshot Take() {
    Snapshot s{};
    for (int i = 0; i < 3; ++i) {
        s.persona[i] = Party[i].persona;
        s.kind[i] = Party[i].kind;
        s.hits[i] = Party[i].hits;
    }
    return s;
}

TEST(WholeCycle, TwiceRoundAndTheSecondGameReshuffles) {
    KitHarness h;
    platform::SetRandomConstant(0);

    std::set<int> presses = {1, 3, 5, 7, 9, 11};
    for (int k = 1; k <= 11; k += 2) presses.insert({kEnding1 + k, kEnding2 + k});
    for (int k = 0; k <= 10; k += 2) presses.insert(kTitle2 + k);

    Snapshot afterTitle1{}, afterBattle1{}, afterTitle2{};
    std::size_t liveSounds = 0, liveImages = 0;
    h.RunGame(kTitle3 + 1, [&](platform::HeadlessBackend& b, int pass) {
        b.ReleaseAllKeys();
        if (presses.count(pass) != 0) b.SetKey(KEY_INPUT_Z, true);
        if (pass == 1) afterTitle1 = Take();
        if (pass == kEnding1) afterBattle1 = Take();  // the battle's last frame has run
        // The second title's shuffle alone draws 1s; from its next pass on, 0s again.
        if (pass == kTitle2) platform::SetRandomConstant(1);
        if (pass == kTitle2 + 1) {
            afterTitle2 = Take();
            platform::SetRandomConstant(0);
        }
        if (pass == kTitle3 + 1) {
            liveSounds = platform::ActiveKit().LiveSounds();
            liveImages = platform::ActiveKit().LiveImages();
        }
    });

    // Each scene's Initialize reads or loads a file of its own.
    std::vector<std::pair<int, std::string>> starts;
    for (const std::string& line : h.lines()) {
        const int pass = std::stoi(line);
        const std::string call = line.substr(line.find(' ') + 1);
        if (call.rfind("FileRead_open(\"text/Opening.csv\"", 0) == 0) starts.emplace_back(pass, "title");
        if (call.rfind("LoadGraph(\"pic/chara/BGA.png\"", 0) == 0) starts.emplace_back(pass, "battle");
        if (call.rfind("FileRead_open(\"text/Ending.csv\"", 0) == 0) starts.emplace_back(pass, "ending");
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "title"},         {kBattle1, "battle"}, {kEnding1, "ending"}, {kTitle2, "title"},
        {kBattle2, "battle"}, {kEnding2, "ending"}, {kTitle3, "title"},
    };
    EXPECT_EQ(starts, expected);

    // Nobody survived either battle: the ending of nobody.
    for (int pass : {kEnding1, kEnding2}) {
        const auto music = h.CallsOf("LoadSoundMem", pass);
        ASSERT_EQ(music.size(), 1u) << pass;
        EXPECT_EQ(music[0].rfind("LoadSoundMem(\"music/netoge8 hitori end.ogg\", 3, -1)", 0), 0u) << music[0];
    }
    EXPECT_EQ(afterBattle1.hits[0], 56);
    EXPECT_EQ(afterBattle1.hits[1], 56);
    EXPECT_EQ(afterBattle1.hits[2], 56);

    // The pass that returns to the title: the ending lets everything go and reloads the party
    // images, the new title reshuffles, and Decide held in that first frame leaves the title.
    std::vector<std::string> keyCalls;
    for (const std::string& c : h.Calls(kTitle2)) {
        for (const char* op : {"InitSoundMem(", "InitGraph(", "GetRand(", "FileRead_open(", "StopSoundMem(",
                               "PlaySoundMem(", "DrawFormatString(30, 28,"})
            if (c.rfind(op, 0) == 0) keyCalls.push_back(c.substr(0, c.find('(')));
    }
    EXPECT_EQ(keyCalls, (std::vector<std::string>{
                            "StopSoundMem", "InitSoundMem", "InitGraph",                        // ending's Finalize
                            "GetRand", "GetRand", "GetRand", "GetRand", "FileRead_open",          // title's Initialize
                            "PlaySoundMem",                                                     // title music
                            "StopSoundMem", "PlaySoundMem",                                     // left at once
                            "DrawFormatString"}));                                              // page 0

    // Shuffles: all draws 0 give personas and kinds 1, 2, 0. Draws of 1 (GetRand(2) -> 1,
    // GetRand(1) -> 1): at i = 2 member 2 swaps with member 1 (0, 2, 1), at i = 1 nothing moves.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(afterTitle1.persona[i], (std::vector<int>{1, 2, 0})[static_cast<std::size_t>(i)]);
        EXPECT_EQ(afterTitle1.kind[i], (std::vector<int>{1, 2, 0})[static_cast<std::size_t>(i)]);
        EXPECT_EQ(afterTitle2.persona[i], (std::vector<int>{0, 2, 1})[static_cast<std::size_t>(i)]);
        EXPECT_EQ(afterTitle2.kind[i], (std::vector<int>{0, 2, 1})[static_cast<std::size_t>(i)]);
        EXPECT_EQ(afterTitle1.hits[i], 0);
        EXPECT_EQ(afterTitle2.hits[i], 0);  // the new game starts fresh
    }
    // Nothing left behind by the previous games. After the third title's first pass: its three
    // pieces of music; the party images reloaded by the ending (9 + 15), those loaded again by the
    // title's LoadPartyImages while the party keeps the copies it just took, and its four images.
    EXPECT_EQ(liveSounds, 3u);
    EXPECT_EQ(liveImages, 2u * (9u + 15u) + 4u);
}

}  // namespace
