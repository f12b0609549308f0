// The hero: lane changes, swings, their sound and the drawn animation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/input.h"
#include "game/party.h"
#include "scenes/hero.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using Lines = std::vector<std::string>;

constexpr int kSwingSound = 501;
constexpr int kContactSound = 502;

// A hero as the battle scene sets it up, with made-up image handles 10..13.
Hero BattleHero(int lane) {
    Hero hero{.moveFrames = 20, .reach = 80};
    hero.x = 160.0;
    hero.lane = lane;
    hero.moveTimer = -1;
    hero.movingDown = true;
    hero.attackTimer = -1;
    for (int i = 0; i < 4; ++i) hero.images[i] = 10 + i;
    return hero;
}

void SetInput(int up, int down, int decide) {
    UpFrames = up;
    DownFrames = down;
    DecideFrames = decide;
}

struct Drawn {
    int shadowY, bodyY, image;
};

// One frame of the hero: Update with the given input, then Draw; what the Draw drew.
Drawn Frame(KitHarness& h, Hero& hero, int up = 0, int down = 0, int decide = 0) {
    SetInput(up, down, decide);
    hero.Update();
    h.ClearLines();
    hero.Draw();
    const Lines calls = h.Calls();
    int x, shadowY, rx, ry, colour, fill, bodyY, image, trans, rev;
    double scale, angle;
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.at(0), "SetDrawBlendMode(1, 130) -> 0");
    EXPECT_EQ(
        std::sscanf(calls.at(2).c_str(), "DrawOval(%d, %d, %d, %d, %d, %d)", &x, &shadowY, &rx, &ry, &colour, &fill),
        6);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(rx, 50);
    EXPECT_EQ(ry, 15);
    EXPECT_EQ(calls.at(3), "SetDrawBlendMode(0, 255) -> 0");
    EXPECT_EQ(std::sscanf(calls.at(4).c_str(), "DrawRotaGraph(%d, %d, %lf, %lf, %d, %d, %d)", &x, &bodyY, &scale,
                          &angle, &image, &trans, &rev),
              7);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(scale, 0.5);
    return {shadowY, bodyY, image};
}

class HeroTest : public ::testing::Test {
protected:
    void SetUp() override { SeList = {kSwingSound, kContactSound}; }
    KitHarness h;
};

TEST_F(HeroTest, LaneChangeGlidesEightPixelsPerFrame) {
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 1}, Case{1, 0}}) {
        Hero hero = BattleHero(c.from);
        const bool down = c.to > c.from;
        const int start = c.from * 160 + 80;
        const int step = down ? 8 : -8;
        // The starting frame and 20 more glide, each drawn 8 px further on.
        for (int t = 0; t <= 20; ++t) {
            const Drawn d = Frame(h, hero, t == 0 && !down, t == 0 && down);
            EXPECT_EQ(d.bodyY, start + step * t) << c.from << "->" << c.to << " t=" << t;
            EXPECT_EQ(d.shadowY, d.bodyY + 50);
            EXPECT_EQ(d.image, 10);
            EXPECT_EQ(hero.lane, c.to);
            EXPECT_EQ(hero.movingDown, down);
        }
        // One more frame returns to idle, ignoring the direction still held.
        const Drawn d = Frame(h, hero, !down, down);
        EXPECT_EQ(hero.moveTimer, -1);
        EXPECT_EQ(hero.lane, c.to);
        EXPECT_EQ(d.bodyY, c.to * 160 + 80);
        // Held on, the next change starts in the frame after.
        Frame(h, hero, !down, down);
        EXPECT_EQ(hero.moveTimer, c.to == 0 || c.to == 2 ? -1 : 0);
    }
}

TEST_F(HeroTest, InputInTheIdleFrame) {
    struct Case {
        int lane;
        bool movingDownBefore;
        int up, down, decide;
        int laneAfter, moveTimerAfter;
        bool movingDownAfter, swings;
    };
    const Case cases[] = {
        // At the edge nothing moves and the direction is kept; a swing in that frame still happens.
        {0, true, 1, 0, 1, 0, -1, true, true},
        {2, false, 0, 1, 1, 2, -1, false, true},
        // Up is tested first: both held go up, and at lane 0 nowhere.
        {1, true, 1, 1, 0, 0, 0, false, false},
        {0, true, 5, 5, 0, 0, -1, true, false},
        // Swinging in the frame that starts a lane change plays at once.
        {1, false, 0, 3, 1, 2, 0, true, true},
        // Only the frame Decide goes down swings.
        {1, true, 0, 0, 2, 1, -1, true, false},
    };
    for (const Case& c : cases) {
        Hero hero = BattleHero(c.lane);
        hero.movingDown = c.movingDownBefore;
        SetInput(c.up, c.down, c.decide);
        h.ClearLines();
        hero.Update();
        EXPECT_EQ(hero.lane, c.laneAfter) << c.lane << c.up << c.down << c.decide;
        EXPECT_EQ(hero.moveTimer, c.moveTimerAfter) << c.lane << c.up << c.down << c.decide;
        EXPECT_EQ(hero.movingDown, c.movingDownAfter) << c.lane << c.up << c.down << c.decide;
        EXPECT_EQ(hero.attackTimer, c.swings ? 0 : -1);
        EXPECT_EQ(h.Calls(), c.swings ? Lines{"PlaySoundMem(501, 1, 1) -> -1"} : Lines{});
    }
}

TEST_F(HeroTest, NoSwingWhileChangingLanes) {
    // Including the frame in which moveTimer goes from 20 back to -1.
    for (const int timer : {0, 7, 19, 20}) {
        Hero hero = BattleHero(1);
        hero.moveTimer = timer;
        SetInput(1, 0, 1);
        h.ClearLines();
        hero.Update();
        EXPECT_EQ(hero.moveTimer, timer == 20 ? -1 : timer + 1);
        EXPECT_EQ(hero.lane, 1);
        EXPECT_EQ(hero.attackTimer, -1);
        EXPECT_TRUE(h.Calls().empty()) << timer;
    }
}

std::vector<int> Images(KitHarness& h, Hero& hero, int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) out.push_back(Frame(h, hero).image);
    return out;
}

TEST_F(HeroTest, SwingAnimationCountsDrawnFrames) {
    Hero hero = BattleHero(1);
    const std::vector<int> swing = {11, 11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13};
    std::vector<int> expected = swing;
    expected.push_back(10);

    std::vector<int> drawn = {Frame(h, hero, 0, 0, 1).image};
    for (int v : Images(h, hero, 13)) drawn.push_back(v);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(hero.attackTimer, -1);

    // A second press restarts both the sound and the animation.
    hero = BattleHero(1);
    h.ClearLines();
    Frame(h, hero, 0, 0, 1);
    Images(h, hero, 4);
    EXPECT_EQ(hero.attackTimer, 5);
    SetInput(0, 0, 1);
    h.ClearLines();
    hero.Update();
    EXPECT_EQ(h.Calls(), Lines{"PlaySoundMem(501, 1, 1) -> -1"});
    drawn.clear();
    for (int v : Images(h, hero, 14)) drawn.push_back(v);
    EXPECT_EQ(drawn, expected);
}

TEST_F(HeroTest, SwingBegunWithALaneChangePlaysAfterArrival) {
    Hero hero = BattleHero(0);
    std::vector<int> drawn;
    drawn.push_back(Frame(h, hero, 0, 1, 1).image);
    EXPECT_EQ(hero.attackTimer, 0);
    for (int v : Images(h, hero, 20 + 1 + 13)) drawn.push_back(v);
    std::vector<int> expected(22, 10);  // 21 gliding frames, then the arrival frame starts the swing
    expected.back() = 11;
    for (int v : {11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 10}) expected.push_back(v);
    EXPECT_EQ(drawn, expected);
}

}  // namespace
