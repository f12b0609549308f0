// The party roster: shuffling, balloon cells, the pose timer, the ending-kind rule, sound lists.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "game/party.h"
#include "platform/backend.h"
#include "platform/dxlib.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;

// The personas and kinds in member order, for comparing with the expected lists.
std::vector<int> Personas() { return {Party[0].persona, Party[1].persona, Party[2].persona}; }
std::vector<int> Kinds() { return {Party[0].kind, Party[1].kind, Party[2].kind}; }

// Draws of 0 swap member 2 with 0, then member 1 with 0: 0,1,2 becomes 2,1,0 and then 1,2,0. The
// second case gives 0,1,2 right after the first left 1,2,0, so each shuffle starts again from
// 0,1,2 rather than from the current order.
TEST(Party, ShuffleWithFixedDraws) {
    KitHarness h;
    InitParty();
    struct Case {
        int constant;
        std::vector<int> personas, kinds;
    };
    // All draws 0: member 2 swaps with 0, then member 1 with 0. All at their maximum: no swap.
    for (const Case& c : {Case{0, {1, 2, 0}, {1, 2, 0}}, Case{1000, {0, 1, 2}, {0, 1, 2}}}) {
        // Dirtied before each shuffle, to show the shuffle resets hits and the pose timer.
        Party[1].hits = 9;
        Party[0].poseTimer = 33;
        platform::SetRandomConstant(c.constant);
        ShuffleParty();
        EXPECT_EQ(Personas(), c.personas) << c.constant;
        EXPECT_EQ(Kinds(), c.kinds) << c.constant;
        for (int i = 0; i < 3; ++i) {
            const PartyMember& m = Party[i];
            EXPECT_EQ(m.hits, 0);
            EXPECT_EQ(m.pose, PoseStanding);
            EXPECT_EQ(m.poseTimer, -1);
            EXPECT_EQ(m.balloon, -1);
            EXPECT_EQ(m.frameCount, 0);
            EXPECT_EQ(m.lane, i);
            // Each member's images follow its shuffled values: pose images come from the
            // KindImages row of its kind, balloons from the BalloonSets row of its persona.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(m.poseImages[k], KindImages[m.kind][k]);
            for (int s = 0; s < 5; ++s) EXPECT_EQ(m.balloonImages[s], BalloonSets[m.persona][s]);
        }
    }
    // Four draws per shuffle, in the order persona at 2, kind at 2, persona at 1, kind at 1.
    h.ClearLines();
    // The constant is still 1000 from the last case, so each draw returns its argument: 2, 2, 1,
    // 1.
    ShuffleParty();
    EXPECT_EQ(h.CallsOf("GetRand"),
              (std::vector<std::string>{"GetRand(2) -> 2", "GetRand(2) -> 2", "GetRand(1) -> 1", "GetRand(1) -> 1"}));
}

// 36 is 6 orders of personas times 6 orders of kinds. 36000 seeded shuffles give an expected 1000
// each, and each run must also hold each persona exactly once.
TEST(Party, ShuffleReachesAll36CombinationsEvenly) {
    KitHarness h;
    platform::SetRecorder(nullptr);
    InitParty();
    std::map<std::pair<std::vector<int>, std::vector<int>>, int> seen;
    const int kRuns = 36000;
    for (int seed = 1; seed <= kRuns; ++seed) {
        platform::SeedRandom(static_cast<unsigned long long>(seed));
        ShuffleParty();
        const auto personas = Personas();
        EXPECT_EQ(std::set<int>(personas.begin(), personas.end()), (std::set<int>{0, 1, 2}));
        ++seen[{personas, Kinds()}];
    }
    ASSERT_EQ(seen.size(), 36u);
    for (const auto& [combo, count] : seen) {
        EXPECT_GT(count, 800);  // expected 1000 each; a fair shuffle lands far inside these bounds
        EXPECT_LT(count, 1200);
    }
}

TEST(Party, BalloonSetsTakeTheirCellsOfTheSheet) {
    KitHarness h;
    LoadPartyImages();
    const auto div = h.CallsOf("LoadDivGraph");
    ASSERT_EQ(div.size(), 1u);
    std::smatch m;
    // Takes the bracketed handle list out of the recorded LoadDivGraph line; the sheet must have
    // 15 cells, five for each of three personas.
    ASSERT_TRUE(std::regex_search(div[0], m, std::regex(R"(\[([0-9 ]+)\])")));
    std::istringstream cellsText(m[1].str());
    std::vector<int> cells;
    for (int c; cellsText >> c;) cells.push_back(c);
    ASSERT_EQ(cells.size(), 15u);
    // Cell order per persona: persona 0 slot 0 is cell 14, and persona 2's slots run 12, 9, 6, 3,
    // 0.
    const int expected[3][5] = {{14, 11, 5, 8, 2}, {13, 10, 7, 4, 1}, {12, 9, 6, 3, 0}};
    for (int p = 0; p < 3; ++p)
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(BalloonSets[p][s], cells[static_cast<std::size_t>(expected[p][s])]) << p << "," << s;
}

TEST(Party, StepPoseTimer) {
    struct Case {
        int timer, pose, balloon;
        int timerAfter, poseAfter, balloonAfter;
    };
    // A timer of 80 or more, 95 included, ends the pose: standing, timer -1, no balloon. A timer
    // of -1 stays idle, and -2 holds.
    const Case cases[] = {
        {0, 2, 1, 1, 2, 1},    {79, 1, 0, 80, 1, 0},   {80, 1, 0, -1, 0, -1},
        {95, 2, 1, -1, 0, -1}, {-1, 0, -1, -1, 0, -1}, {-2, 2, 3, -2, 2, 3},
    };
    for (const Case& c : cases) {
        PartyMember m{};
        m.poseTimer = c.timer;
        m.pose = c.pose;
        m.balloon = c.balloon;
        StepPoseTimer(m);
        EXPECT_EQ(m.poseTimer, c.timerAfter) << c.timer;
        EXPECT_EQ(m.pose, c.poseAfter) << c.timer;
        EXPECT_EQ(m.balloon, c.balloonAfter) << c.timer;
    }
}

TEST(Party, EndingKindRule) {
    struct Case {
        int personas[3];
        int hits[3];
        int expected;
    };
    const Case cases[] = {
        {{2, 0, 1}, {7, 0, 3}, 1}, {{2, 0, 1}, {7, 7, 9}, -1}, {{2, 0, 1}, {0, 6, 6}, 2},
        {{0, 1, 2}, {6, 7, 7}, 0}, {{1, 2, 0}, {0, 56, 0}, 1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            Party[i].persona = c.personas[i];
            Party[i].hits = c.hits[i];
        }
        EXPECT_EQ(EndingKindRule(), c.expected);
    }
}

TEST(Party, SoundListsKeepLoadOrderAndFailedLoads) {
    KitHarness h;
    LoadBattleBgm();
    LoadSe("sound/damedge.ogg");
    // The missing file's -1 is still stored, at index 1, so later sounds keep their load order and
    // positions. Its volume call is still made and also returns -1.
    LoadSe("sound/missing.ogg");
    LoadSe("sound/sword.ogg");
    ASSERT_EQ(BgmList.size(), 1u);
    ASSERT_EQ(SeList.size(), 3u);
    EXPECT_EQ(SeList[1], -1);
    // Handles handed out later are larger here, which is how load order is checked.
    EXPECT_LT(SeList[0], SeList[2]);
    // Only the battle music gets SetLoopPosSoundMem; the sound effects get just a volume call.
    EXPECT_EQ(h.Calls(0), (std::vector<std::string>{
                              "LoadSoundMem(\"sound/netoge4.ogg\", 3, -1) -> " + std::to_string(BgmList[0]),
                              "ChangeVolumeSoundMem(255, " + std::to_string(BgmList[0]) + ") -> 0",
                              "SetLoopPosSoundMem(-1, " + std::to_string(BgmList[0]) + ") -> 0",
                              "LoadSoundMem(\"sound/damedge.ogg\", 3, -1) -> " + std::to_string(SeList[0]),
                              "ChangeVolumeSoundMem(255, " + std::to_string(SeList[0]) + ") -> 0",
                              "LoadSoundMem(\"sound/missing.ogg\", 3, -1) -> -1",
                              "ChangeVolumeSoundMem(255, -1) -> -1",
                              "LoadSoundMem(\"sound/sword.ogg\", 3, -1) -> " + std::to_string(SeList[2]),
                              "ChangeVolumeSoundMem(255, " + std::to_string(SeList[2]) + ") -> 0",
                          }));
}

// InitParty sets EndingKind to -1 whatever it held, while ShuffleParty leaves it alone.
TEST(Party, InitPartySetsEndingKindAndKeepsItThroughShuffles) {
    KitHarness h;
    EndingKind = 2;
    InitParty();
    EXPECT_EQ(EndingKind, -1);
    EndingKind = 1;
    ShuffleParty();
    EXPECT_EQ(EndingKind, 1);
}

}  // namespace
