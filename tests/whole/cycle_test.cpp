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

    const std::vector<std::pair<int, std::string>> expected = {
        {0, "title"},         {kBattle1, "battle"}, {kEnding1, "ending"}, {kTitle2, "title"},
        {kBattle2, "battle"}, {kEnding2, "ending"}, {kTitle3, "title"},
    };
    EXPECT_EQ(testsupport::SceneStarts(h.lines()), expected);

    // The handle a load of the given file returned in a pass.
    auto handleOf = [&h](int pass, const std::string& file) {
        const auto loads = testsupport::CallsIn(h.lines(), pass, "LoadSoundMem(\"" + file + "\"");
        return loads.size() == 1 ? loads[0].substr(loads[0].rfind(' ') + 1) : std::string("?");
    };
    // Leaving the title stops its music and starts the narration, once.
    const std::string title = handleOf(0, "sound/netoge1 title.ogg");
    const std::string narration = handleOf(0, "sound/netoge2 katari.ogg");
    EXPECT_EQ(h.CallsOf("StopSoundMem", 1), (std::vector<std::string>{"StopSoundMem(" + title + ") -> 0"}));
    EXPECT_EQ(h.CallsOf("PlaySoundMem", 1), (std::vector<std::string>{"PlaySoundMem(" + narration + ", 1, 1) -> 0"}));

    // No swing: 56 monsters in each lane, every one reaches the party with the sword's sound.
    const std::string sword = handleOf(kBattle1, "sound/sword.ogg");
    const std::string swing = handleOf(kBattle1, "sound/damedge.ogg");
    int swordPlays = 0, swingPlays = 0;
    for (const std::string& line : h.lines()) {
        const int pass = std::stoi(line);
        if (pass < kBattle1 || pass >= kEnding1) continue;
        const std::string call = line.substr(line.find(' ') + 1);
        swordPlays += call.rfind("PlaySoundMem(" + sword + ",", 0) == 0;
        swingPlays += call.rfind("PlaySoundMem(" + swing + ",", 0) == 0;
    }
    EXPECT_EQ(swordPlays, 3 * 56);
    EXPECT_EQ(swingPlays, 0);
    EXPECT_EQ(afterBattle1.hits[0], 56);
    EXPECT_EQ(afterBattle1.hits[1], 56);
    EXPECT_EQ(afterBattle1.hits[2], 56);

    // Nobody survived either battle: the ending of nobody, its music, no picture, the fourth
    // column of the story.
    for (int pass : {kEnding1, kEnding2}) {
        EXPECT_EQ(h.CallsOf("LoadSoundMem", pass),
                  (std::vector<std::string>{"LoadSoundMem(\"music/netoge8 hitori end.ogg\", 3, -1) -> " +
                                            handleOf(pass, "music/netoge8 hitori end.ogg")}));
        EXPECT_TRUE(testsupport::CallsIn(h.lines(), pass, "LoadGraph(\"pic/ending/").empty()) << pass;
        EXPECT_EQ(testsupport::CallsIn(h.lines(), pass, "DrawFormatString(35, 325, 0, \"%s\", \"alone l0\")").size(),
                  1u)
            << pass;
    }

    // The pass that returns to the title: the ending lets everything go and reloads the party
    // images, the new title reshuffles, and Decide held in that first frame leaves the title.
    std::vector<std::string> keyCalls;
    for (const std::string& c : h.Calls(kTitle2)) {
        for (const char* op : {"InitSoundMem(", "InitGraph(", "GetRand(", "FileRead_open(", "StopSoundMem(",
                               "PlaySoundMem(", "DrawFormatString(30, 28,"})
            if (c.rfind(op, 0) == 0) keyCalls.push_back(c.substr(0, c.find('(')));
    }
    EXPECT_EQ(keyCalls, (std::vector<std::string>{"StopSoundMem", "InitSoundMem", "InitGraph",  // ending's Finalize
                                                  "GetRand", "GetRand", "GetRand", "GetRand",
                                                  "FileRead_open",                 // title's Initialize
                                                  "PlaySoundMem",                  // title music
                                                  "StopSoundMem", "PlaySoundMem",  // left at once
                                                  "DrawFormatString"}));           // page 0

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
