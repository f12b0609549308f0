// Drawing the party in the battle lanes and in the opening line-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/party.h"
#include "game/party_display.h"
#include "platform/dxlib.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using Lines = std::vector<std::string>;

std::string S(int v) { return std::to_string(v); }

// A party with distinct, recognisable handles: pose images 100 + 10 * i + pose, balloons
// 200 + 10 * i + slot (made-up handles draw nothing and return -1).
void FakeParty() {
    // Members 0, 1 and 2 get personas 1, 2, 0 and kinds 2, 0, 1. A handle can then be read back
    // from a call line, e.g. 122 is member 2's pose image 2 and 213 is member 1's balloon 3.
    for (int i = 0; i < 3; ++i) {
        PartyMember& m = Party[i];
        // Resetting the whole member first makes every test start from frameCount 0, so one draw
        // leaves the untouched members at exactly 1.
        m = PartyMember{};
        m.lane = i;
        m.persona = (i + 1) % 3;
        m.kind = (i + 2) % 3;
        // A timer of -1 runs no pose and a balloon of -1 draws none, so a member set up this way
        // is drawn standing and without a balloon.
        m.poseTimer = -1;
        m.balloon = -1;
        for (int k = 0; k < 3; ++k) m.poseImages[k] = 100 + 10 * i + k;
        for (int s = 0; s < 5; ++s) m.balloonImages[s] = 200 + 10 * i + s;
    }
}

// Each member is drawn completely before the next: a translucent shadow oval, the restored blend
// mode, the pose image at half scale, then the balloon if there is one. Lane i puts the shadow at
// y 130 + 160i, the image at 80 + 160i and the balloon at 120 + 160i. Handle 101 is member 0 in
// PoseSpeaking, 122 is member 2 in PoseReacting, and 223 is member 2's balloon 3.
TEST(PartyDisplay, LanesDrawEachMemberCompletelyInTurn) {
    KitHarness h;
    FakeParty();
    Party[0].pose = PoseSpeaking;
    // A timer of 5 steps to 6, still under 80, so the speaking pose stays for this draw.
    Party[0].poseTimer = 5;
    Party[0].balloon = 0;
    Party[2].pose = PoseReacting;
    // A timer of -2 is held, so the reacting pose is never stepped away.
    Party[2].poseTimer = -2;
    Party[2].balloon = 3;
    h.ClearLines();
    DrawPartyInLanes();
    const Lines expected = {
        // member 0, lane 0: speaking, balloon 0
        "SetDrawBlendMode(1, 130) -> 0",
        "GetColor(0, 0, 0) -> 0",
        "DrawOval(60, 130, 50, 15, 0, 1) -> 0",
        "SetDrawBlendMode(0, 255) -> 0",
        "DrawRotaGraph(60, 80, 0.5, 0, 101, 1, 0) -> -1",
        "DrawGraph(100, 120, 200, 1) -> -1",
        // member 1, lane 1: standing, no balloon
        "SetDrawBlendMode(1, 130) -> 0",
        "GetColor(0, 0, 0) -> 0",
        "DrawOval(60, 290, 50, 15, 0, 1) -> 0",
        "SetDrawBlendMode(0, 255) -> 0",
        "DrawRotaGraph(60, 240, 0.5, 0, 110, 1, 0) -> -1",
        // member 2, lane 2: shadow at (60, 450), image at (60, 400), balloon at (100, 440)
        "SetDrawBlendMode(1, 130) -> 0",
        "GetColor(0, 0, 0) -> 0",
        "DrawOval(60, 450, 50, 15, 0, 1) -> 0",
        "SetDrawBlendMode(0, 255) -> 0",
        "DrawRotaGraph(60, 400, 0.5, 0, 122, 1, 0) -> -1",
        "DrawGraph(100, 440, 223, 1) -> -1",
    };
    EXPECT_EQ(h.Calls(), expected);
    // The last member leaves the blend mode at no-blend, so drawing done afterwards is not
    // translucent.
    EXPECT_EQ(h.kit().BlendMode(), DX_BLENDMODE_NOBLEND);
}

// Only member 1 is varied. Its timer steps by one per draw when at 0 to 79, and at 80 the pose
// ends before drawing. Its frame count always rises by one, from 299 to 300.
TEST(PartyDisplay, LanesStepTimersAndCountFrames) {
    struct Case {
        int timer, pose, balloon;
        int timerAfter, poseAfter, balloonAfter;
        bool balloonDrawn;
    };
    const Case cases[] = {
        {0, PoseReacting, 1, 1, PoseReacting, 1, true},
        {79, PoseSpeaking, 0, 80, PoseSpeaking, 0, true},
        // A pose whose timer has reached 80 ends before the member is drawn.
        {80, PoseSpeaking, 0, -1, PoseStanding, -1, false},
        {-1, PoseStanding, -1, -1, PoseStanding, -1, false},
        {-2, PoseReacting, 4, -2, PoseReacting, 4, true},
    };
    KitHarness h;
    for (const Case& c : cases) {
        FakeParty();
        Party[1].poseTimer = c.timer;
        Party[1].pose = c.pose;
        Party[1].balloon = c.balloon;
        Party[1].frameCount = 299;
        h.ClearLines();
        DrawPartyInLanes();
        EXPECT_EQ(Party[1].poseTimer, c.timerAfter) << c.timer;
        EXPECT_EQ(Party[1].pose, c.poseAfter) << c.timer;
        EXPECT_EQ(Party[1].balloon, c.balloonAfter) << c.timer;
        EXPECT_EQ(Party[1].frameCount, 300) << c.timer;
        EXPECT_EQ(Party[0].frameCount, 1);
        EXPECT_EQ(Party[2].frameCount, 1);
        const Lines rota = h.CallsOf("DrawRotaGraph");
        ASSERT_EQ(rota.size(), 3u);
        // The handle expected is 110 plus the pose after stepping, which shows the step comes
        // before the draw: timer 80 with PoseSpeaking gives 110, not 111.
        EXPECT_EQ(rota[1], "DrawRotaGraph(60, 240, 0.5, 0, " + S(110 + c.poseAfter) + ", 1, 0) -> -1") << c.timer;
        const Lines balloons = h.CallsOf("DrawGraph");
        if (c.balloonDrawn)
            EXPECT_EQ(balloons, Lines{"DrawGraph(100, 280, " + S(210 + c.balloonAfter) + ", 1) -> -1"}) << c.timer;
        else EXPECT_TRUE(balloons.empty()) << c.timer;
    }
}

// Over 500 draws a held timer never steps, while frameCount still counts every call.
TEST(PartyDisplay, HeldPoseSurvivesManyCalls) {
    KitHarness h;
    FakeParty();
    Party[0].pose = PoseReacting;
    Party[0].poseTimer = -2;
    Party[0].balloon = 2;
    for (int i = 0; i < 500; ++i) DrawPartyInLanes();
    EXPECT_EQ(Party[0].pose, PoseReacting);
    EXPECT_EQ(Party[0].poseTimer, -2);
    EXPECT_EQ(Party[0].balloon, 2);
    EXPECT_EQ(Party[0].frameCount, 500);
}

// The argument 2 matches member 0's kind. Member 0 alone is drawn at (170, 375) with pose image
// 101 at full brightness, and the others are drawn standing at y 360, each between a dim and a
// restore.
TEST(PartyDisplay, LineupFocusBringsOneKindForward) {
    KitHarness h;
    FakeParty();
    // Member i has persona (i + 1) % 3 and kind (i + 2) % 3: the member with persona 1 is
    // member 0, of kind 2.
    std::vector<PartyMember> before(Party, Party + 3);
    h.ClearLines();
    DrawLineupFocus(2);
    const Lines expected = {
        "DrawRotaGraph(170, 375, 0.5, 0, 101, 1, 0) -> -1",
        "SetDrawBright(100, 100, 100) -> 0",
        "DrawRotaGraph(260, 360, 0.5, 0, 110, 1, 0) -> -1",
        "SetDrawBright(255, 255, 255) -> 0",
        "SetDrawBright(100, 100, 100) -> 0",
        "DrawRotaGraph(80, 360, 0.5, 0, 120, 1, 0) -> -1",
        "SetDrawBright(255, 255, 255) -> 0",
    };
    EXPECT_EQ(h.Calls(), expected);
    EXPECT_EQ(h.kit().Bright(), (std::array<int, 3>{255, 255, 255}));
    // Unlike the lane drawing, the line-up changes no field at all, frame counts and timers
    // included.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&before[static_cast<std::size_t>(i)], &Party[i], sizeof(PartyMember)), 0);
}

TEST(PartyDisplay, LineupDimmedAndNoStateChange) {
    KitHarness h;
    FakeParty();
    Party[0].pose = PoseReacting;
    // Timer 80 would end the pose in the lanes, but here it must survive. So must the 50 further
    // alternating calls below.
    Party[0].poseTimer = 80;
    Party[0].balloon = 1;
    Party[1].frameCount = 42;
    std::vector<PartyMember> before(Party, Party + 3);
    h.ClearLines();
    DrawLineupDimmed();
    const Lines expected = {
        "SetDrawBright(100, 100, 100) -> 0",
        "DrawRotaGraph(170, 360, 0.5, 0, 100, 1, 0) -> -1",
        "SetDrawBright(255, 255, 255) -> 0",
        "SetDrawBright(100, 100, 100) -> 0",
        "DrawRotaGraph(260, 360, 0.5, 0, 110, 1, 0) -> -1",
        "SetDrawBright(255, 255, 255) -> 0",
        "SetDrawBright(100, 100, 100) -> 0",
        "DrawRotaGraph(80, 360, 0.5, 0, 120, 1, 0) -> -1",
        "SetDrawBright(255, 255, 255) -> 0",
    };
    EXPECT_EQ(h.Calls(), expected);
    for (int n = 0; n < 50; ++n) {
        DrawLineupDimmed();
        DrawLineupFocus(n % 3);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&before[static_cast<std::size_t>(i)], &Party[i], sizeof(PartyMember)), 0);
}

}  // namespace
