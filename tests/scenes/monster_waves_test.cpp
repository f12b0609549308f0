// The monster waves: the spawn schedule, creation order and kinds, walking, swings and contacts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input.h"
#include "game/party.h"
#include "platform/backend.h"
#include "scenes/hero.h"
#include "scenes/monster_waves.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using Lines = std::vector<std::string>;

// SetUp puts these two handles into SeList. A contact is expected to play the second one, 502,
// while ResolveAttack is expected to record no call at all.
constexpr int kSwingSound = 501;
constexpr int kContactSound = 502;

// A moveTimer and attackTimer of -1 leave the hero neither changing lanes nor swinging, so a swing
// is gated only by Decide and lane.
Hero IdleHero(int lane) {
    Hero hero{.moveFrames = 20, .reach = 80};
    hero.x = 160.0;
    hero.lane = lane;
    hero.moveTimer = -1;
    hero.attackTimer = -1;
    return hero;
}

// The image follows the speed: 20, 40 and 60 give 41, 42 and 43, the same handles SetUp puts in
// monsterImages.
Monster M(double x, int lane, int speed = 20) {
    Monster m;
    m.x = x;
    m.lane = lane;
    m.image = 40 + speed / 20;
    m.speed = speed;
    return m;
}

// The positions are taken in vector order, so a comparison checks both which monsters remain and
// that the rest keep their order.
std::vector<double> Xs(const MonsterWaves& w) {
    std::vector<double> out;
    for (const Monster& m : w.monsters) out.push_back(m.x);
    return out;
}

class WavesTest : public ::testing::Test {
protected:
    // Each member's frameCount starts at 123 so that a contact's reset to 0 can be seen.
    // DecideFrames 0 keeps ResolveAttack from acting unless a test sets it.
    void SetUp() override {
        SeList = {kSwingSound, kContactSound};
        for (int i = 0; i < 3; ++i) {
            Party[i] = PartyMember{};
            Party[i].lane = i;
            Party[i].poseTimer = -1;
            Party[i].balloon = -1;
            Party[i].frameCount = 123;
        }
        waves.hero = &hero;
        for (int i = 0; i < 3; ++i) waves.monsterImages[i] = 41 + i;
        DecideFrames = 0;
    }
    KitHarness h;
    Hero hero = IdleHero(0);
    MonsterWaves waves;
};

TEST_F(WavesTest, StartsEmptyWithFreeSlots) {
    const MonsterWaves fresh;
    EXPECT_EQ(fresh.hero, nullptr);
    EXPECT_EQ(fresh.spawnInterval, 100);
    EXPECT_EQ(fresh.clock, 0);
    EXPECT_TRUE(fresh.monsters.empty());
    for (const auto& lane : fresh.spawnSlots)
        for (const int slot : lane) EXPECT_EQ(slot, -1);
}

TEST_F(WavesTest, FiftySixSchedulingPassesOverTheBattle) {
    // Every GetRand returns 180 here, the longest delay. A scheduling pass is recognised by its
    // GetRand(180) draws, one per lane.
    platform::SetRandomConstant(180);
    std::vector<int> passes;
    std::vector<int> created;
    int maxScheduled = 0;
    for (waves.clock = 0; waves.clock <= 2700; ++waves.clock) {
        h.ClearLines();
        const std::size_t before = waves.monsters.size();
        waves.Spawn();
        int draws = 0;
        // Only the delay draws are counted. The GetRand(2) kind draws made at creation do not
        // count.
        for (const auto& call : h.CallsOf("GetRand")) draws += call == "GetRand(180) -> 180";
        if (draws != 0) {
            EXPECT_EQ(draws, 3) << waves.clock;
            passes.push_back(waves.clock);
        }
        // A clock value is recorded whenever the call grew the list, that is, whenever a due slot
        // turned into a monster.
        if (waves.monsters.size() != before) created.push_back(waves.clock);
        int scheduled = 0;
        for (const int slot : waves.spawnSlots[0]) scheduled += slot != -1;
        maxScheduled = std::max(maxScheduled, scheduled);
    }
    // Ten irregular passes come first, then 46 passes every 20 frames from 1500 to 2400. Each pass
    // yields 3 monsters, 56 × 3 = 168, and the last is created at 2400 + 180 = 2580.
    std::vector<int> expected = {0, 340, 450, 650, 780, 990, 1100, 1200, 1300, 1400};
    for (int c = 1500; c <= 2400; c += 20) expected.push_back(c);
    EXPECT_EQ(passes.size(), 56u);
    EXPECT_EQ(passes, expected);
    EXPECT_EQ(waves.monsters.size(), 168u);
    EXPECT_EQ(created.back(), 2580);
    // With the longest delay a lane holds 10 frames for a moment inside the call (the one due
    // now is created at once): far from its 16 slots.
    EXPECT_EQ(maxScheduled, 9);
    // The final interval equals the spacing of the last regular passes.
    EXPECT_EQ(waves.spawnInterval, 20);
}

TEST_F(WavesTest, SchedulingDrawsOnlyForLanesWithAFreeSlot) {
    // All 16 slots of lane 1 are filled, so that lane has no free slot and must get no draw.
    for (int& slot : waves.spawnSlots[1]) slot = 9999;
    platform::SetRandomConstant(7);
    waves.Spawn();
    // The two draws belong to lanes 0 and 2, in that order. Each delay lands in its lane's first
    // free slot, and this first pass leaves spawnInterval at 200.
    EXPECT_EQ(h.CallsOf("GetRand"), (Lines{"GetRand(180) -> 7", "GetRand(180) -> 7"}));
    EXPECT_EQ(waves.spawnSlots[0][0], 7);
    EXPECT_EQ(waves.spawnSlots[2][0], 7);
    EXPECT_EQ(waves.spawnSlots[0][1], -1);
    EXPECT_EQ(waves.spawnSlots[1][15], 9999);
    EXPECT_EQ(waves.spawnInterval, 200);
}

TEST_F(WavesTest, ZeroDelayCreatesInTheSameCall) {
    // A delay of 0 makes the slot due at the current clock. The pass's three delay draws come
    // first, then three kind draws as the monsters appear at x 640 and the slots are freed.
    platform::SetRandomConstant(0);
    waves.Spawn();
    EXPECT_EQ(h.CallsOf("GetRand"), (Lines{"GetRand(180) -> 0", "GetRand(180) -> 0", "GetRand(180) -> 0",
                                           "GetRand(2) -> 0", "GetRand(2) -> 0", "GetRand(2) -> 0"}));
    ASSERT_EQ(waves.monsters.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(waves.monsters[static_cast<std::size_t>(i)].lane, i);
        EXPECT_EQ(waves.monsters[static_cast<std::size_t>(i)].x, 640.0);
        EXPECT_EQ(waves.spawnSlots[i][0], -1);
    }
}

TEST_F(WavesTest, CreationInLaneThenSlotOrderWithOneDrawEach) {
    // Real draws are used, and each kind r is read back from its recorded line. Slots holding 50
    // are due now, while 51 must survive the call.
    platform::SeedRandom(12345);
    waves.clock = 50;  // no scheduling pass at 50
    waves.spawnSlots[2][1] = 50;
    waves.spawnSlots[0][3] = 50;
    waves.spawnSlots[1][5] = 50;
    waves.spawnSlots[0][0] = 50;
    waves.spawnSlots[0][1] = 51;
    waves.Spawn();
    const Lines draws = h.CallsOf("GetRand");
    ASSERT_EQ(draws.size(), 4u);
    ASSERT_EQ(waves.monsters.size(), 4u);
    const int lanes[] = {0, 0, 1, 2};
    const int speeds[] = {20, 40, 60};
    for (std::size_t i = 0; i < 4; ++i) {
        // This parses the value after "-> " in a line such as "GetRand(2) -> 1". That r then
        // predicts an image of 42 and a speed of 40.
        const int r = std::stoi(draws[i].substr(draws[i].find("-> ") + 3));
        EXPECT_EQ(draws[i].rfind("GetRand(2)", 0), 0u);
        EXPECT_EQ(waves.monsters[i].lane, lanes[i]);
        EXPECT_EQ(waves.monsters[i].image, 41 + r);
        EXPECT_EQ(waves.monsters[i].speed, speeds[r]);
    }
    EXPECT_EQ(waves.spawnSlots[0][0], -1);
    EXPECT_EQ(waves.spawnSlots[0][1], 51);
    EXPECT_EQ(waves.spawnSlots[0][3], -1);
}

TEST_F(WavesTest, KindsWalkAndDrawAtTheirSpeedAndScale) {
    struct Case {
        int r, speed;
        std::string scale;
    };
    // The kind draw r picks the speed and the draw scale. Kinds 0 and 1 are drawn at 0.5 and kind
    // 2 at 0.25.
    for (const Case& c : {Case{0, 20, "0.5"}, Case{1, 40, "0.5"}, Case{2, 60, "0.25"}}) {
        MonsterWaves w;
        for (int i = 0; i < 3; ++i) w.monsterImages[i] = 41 + i;
        w.clock = 7;
        // The only slot is in lane 1 and due at clock 7, so the call creates exactly one monster
        // there.
        w.spawnSlots[1][0] = 7;
        platform::SetRandomConstant(c.r);
        w.Spawn();
        ASSERT_EQ(w.monsters.size(), 1u);
        EXPECT_EQ(w.monsters[0].speed, c.speed);
        // Walk until x is a fraction (e.g. 640 - 2.0 * 201 = 238); truncation only when drawn.
        w.monsters[0].x = 240.7;
        w.MoveMonsters();
        EXPECT_DOUBLE_EQ(w.monsters[0].x, 240.7 - c.speed / 10.0);
        const int cx = static_cast<int>(240.7 - c.speed / 10.0);
        h.ClearLines();
        w.monsters[0].Draw();
        // In lane 1 the body is drawn at y 240 and its shadow oval 50 px lower. The shadow uses
        // blend mode 1 at 130, and the mode is reset before the body is drawn.
        EXPECT_EQ(h.Calls(), (Lines{"SetDrawBlendMode(1, 130) -> 0", "GetColor(0, 0, 0) -> 0",
                                    "DrawOval(" + std::to_string(cx) + ", 290, 50, 15, 0, 1) -> 0",
                                    "SetDrawBlendMode(0, 255) -> 0",
                                    "DrawRotaGraph(" + std::to_string(cx) + ", 240, " + c.scale + ", 0, " +
                                        std::to_string(41 + c.r) + ", 1, 0) -> -1"}))
            << c.speed;
    }
}

TEST_F(WavesTest, SpeedTables) {
    struct Case {
        int speed, firstInRange, lastInRange, hitMove;
    };
    DecideFrames = 1;
    // Each move subtracts speed / 10 from x. At 2 px per move, move 201 gives 238, the first x
    // under 240. Move 279 gives 82, the last above 80, and move 281 gives 78, the first contact.
    for (const Case& c : {Case{20, 201, 279, 281}, Case{40, 101, 139, 141}, Case{60, 67, 93, 94}}) {
        waves.monsters = {M(640.0, 0, c.speed)};
        int first = 0, last = 0, hit = 0;
        for (int move = 1; move <= 400 && hit == 0; ++move) {
            waves.MoveMonsters();
            // The probes run on copies, so removing a monster never disturbs the walk of the
            // original.
            MonsterWaves swing = waves;
            swing.ResolveAttack();
            if (swing.monsters.empty()) {
                if (first == 0) first = move;
                last = move;
            }
            MonsterWaves contact = waves;
            contact.ResolveContact();
            if (contact.monsters.empty()) hit = move;
        }
        EXPECT_EQ(first, c.firstInRange) << c.speed;
        EXPECT_EQ(last, c.lastInRange) << c.speed;
        EXPECT_EQ(hit, c.hitMove) << c.speed;
    }
}

TEST_F(WavesTest, SwingAndContactBoundaries) {
    struct Case {
        double x;
        bool struck, hits;
    };
    // A swing takes a monster only for 80 < x < 240, and a contact only for x < 80. At exactly 80
    // neither happens.
    const Case cases[] = {
        {80.0, false, false},   {80.001, true, false}, {79.999, false, true},
        {239.999, true, false}, {240.0, false, false}, {640.0, false, false},
    };
    DecideFrames = 1;
    for (const Case& c : cases) {
        waves.monsters = {M(c.x, 0)};
        waves.ResolveAttack();
        EXPECT_EQ(waves.monsters.empty(), c.struck) << c.x;
        waves.monsters = {M(c.x, 0)};
        waves.ResolveContact();
        EXPECT_EQ(waves.monsters.empty(), c.hits) << c.x;
    }
}

TEST_F(WavesTest, SwingTakesTheEarliestQualifyingMonsterInTheHerosLane) {
    hero.lane = 1;
    // Lane 1 holds 300, 230, 100 and 120. Of these only 230, 100 and 120 lie inside the swing
    // range, and 230 comes first in the vector.
    const std::vector<Monster> field = {M(200, 0), M(300, 1), M(230, 1), M(100, 1), M(150, 2), M(120, 1)};
    struct Case {
        int decide, moveTimer;
        std::vector<double> left;
    };
    const Case cases[] = {
        {1, -1, {200, 300, 100, 150, 120}},       // the oldest in range, not the nearest
        {2, -1, {200, 300, 230, 100, 150, 120}},  // held, not pressed
        {0, -1, {200, 300, 230, 100, 150, 120}}, {1, 0, {200, 300, 230, 100, 150, 120}},  // changing lanes
        {1, 20, {200, 300, 230, 100, 150, 120}},
    };
    for (const Case& c : cases) {
        waves.monsters = field;
        DecideFrames = c.decide;
        hero.moveTimer = c.moveTimer;
        h.ClearLines();
        waves.ResolveAttack();
        EXPECT_EQ(Xs(waves), c.left) << c.decide << " " << c.moveTimer;
        EXPECT_TRUE(h.Calls().empty());
    }
    // Removing from the middle keeps the others' lanes with them.
    waves.monsters = field;
    DecideFrames = 1;
    hero.moveTimer = -1;
    waves.ResolveAttack();
    waves.ResolveAttack();
    EXPECT_EQ(Xs(waves), (std::vector<double>{200, 300, 150, 120}));
    EXPECT_EQ(waves.monsters[2].lane, 2);
}

TEST_F(WavesTest, OneContactPerFrameOlderFirst) {
    Party[2].hits = 7;  // no upper bound: a fallen member is still hit
    Party[0].pose = PoseSpeaking;
    Party[0].poseTimer = 33;
    Party[0].balloon = 0;
    // Three monsters are under 80, and each call removes only the first of them in vector order.
    // That is 79 in lane 2, then 50 in lane 0, then 78.5 in lane 2, so Party[2] goes from 7 to 8
    // and then to 9.
    waves.monsters = {M(300, 1), M(79, 2), M(50, 0), M(78.5, 2)};
    struct Step {
        std::vector<double> left;
        int lane;
        int hits;
    };
    const Step steps[] = {{{300, 50, 78.5}, 2, 8}, {{300, 78.5}, 0, 1}, {{300}, 2, 9}};
    for (const Step& s : steps) {
        h.ClearLines();
        waves.ResolveContact();
        EXPECT_EQ(Xs(waves), s.left);
        const PartyMember& m = Party[s.lane];
        EXPECT_EQ(m.hits, s.hits);
        EXPECT_EQ(m.frameCount, 0);
        EXPECT_EQ(m.balloon, 1);
        EXPECT_EQ(m.pose, PoseReacting);
        EXPECT_EQ(m.poseTimer, 0);
        EXPECT_EQ(h.Calls(), Lines{"PlaySoundMem(502, 1, 1) -> -1"});
    }
    // Lane 1 was never hit, so its member keeps the state SetUp gave it.
    EXPECT_EQ(Party[1].hits, 0);
    EXPECT_EQ(Party[1].frameCount, 123);
    h.ClearLines();
    // Only the monster at x 300 is left, so there is no contact and no sound.
    waves.ResolveContact();
    EXPECT_TRUE(h.Calls().empty());
    EXPECT_EQ(waves.monsters.size(), 1u);
}

}  // namespace
