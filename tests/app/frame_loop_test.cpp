// Start-up order, the frame loop's exits and the input counters, through the recorded calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input.h"
#include "platform/dxlib.h"
#include "platform/backend.h"
#include "support/harness.h"

namespace {

using testsupport::HoldKeys;
using testsupport::KitHarness;

// The loop's own calls at the start of a pass with no input.
const std::vector<std::string> kIdlePassHead = {
    "ScreenFlip() -> 0",        "ProcessMessage() -> 0",  "ClearDrawScreen(null) -> 0",
    "GetHitKeyStateAll([]) -> 0", "GetMousePoint(0, 0) -> 0", "GetMouseInput() -> 0",
    "GetMouseInput() -> 0",     "GetMouseInput() -> 0",   "GetMouseWheelRotVol(1) -> 0",
};

TEST(FrameLoop, StartUpThenThreePassesReadLikeTheRules) {
    KitHarness h;
    platform::SetRandomConstant(0);
    EXPECT_EQ(h.RunGame(3), 0);

    const auto startup = h.Calls(0);
    const std::vector<std::string> kSetUp = {
        "SetMainWindowText(\"\") -> 0",
        "SetGraphMode(640, 480, 16, 60) -> 0",
        "ChangeWindowMode(1) -> 0",
        "DxLib_Init() -> 0",
        "SetDrawScreen(-2) -> 0",
        "ChangeFontType(2) -> 0",
        "ChangeFont(\"HGP\\x8ds\\x8f\\x91\\x91\\xcc\", -1) -> 0",
        "SetFontSize(20) -> 0",
        "LoadGraph(\"pic/chara/priest000.png\", 0) -> 1",
        "LoadGraph(\"pic/chara/priest001.png\", 0) -> 2",
        "LoadGraph(\"pic/chara/priest002.png\", 0) -> 3",
        "LoadGraph(\"pic/chara/archer000.png\", 0) -> 4",
        "LoadGraph(\"pic/chara/archer001.png\", 0) -> 5",
        "LoadGraph(\"pic/chara/archer002.png\", 0) -> 6",
        "LoadGraph(\"pic/chara/mage000.png\", 0) -> 7",
        "LoadGraph(\"pic/chara/mage001.png\", 0) -> 8",
        "LoadGraph(\"pic/chara/mage002.png\", 0) -> 9",
        "LoadDivGraph(\"pic/serihu.png\", 15, 3, 5, 250, 50, [10 11 12 13 14 15 16 17 18 19 20 21 22 23 24], 0) -> 0",
        "GetRand(2) -> 0",
        "GetRand(2) -> 0",
        "GetRand(1) -> 0",
        "GetRand(1) -> 0",
    };
    ASSERT_GE(startup.size(), kSetUp.size());
    EXPECT_EQ(std::vector<std::string>(startup.begin(), startup.begin() + static_cast<long>(kSetUp.size())), kSetUp);

    for (int pass = 1; pass <= 3; ++pass) {
        const auto calls = h.Calls(pass);
        ASSERT_GE(calls.size(), kIdlePassHead.size()) << "pass " << pass;
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 9), kIdlePassHead) << "pass " << pass;
    }
    EXPECT_EQ(h.Calls(4), (std::vector<std::string>{"ScreenFlip() -> 0", "ProcessMessage() -> -1", "DxLib_End() -> 0"}));
}

// Each of the loop's three checked calls ends the run in its pass; nothing after it runs.
TEST(FrameLoop, EachFailingLoopCallEndsTheRun) {
    struct Case {
        const char* name;
        int platform::HeadlessBackend::*fail;
        std::vector<std::string> lastPass;
    };
    const Case cases[] = {
        {"ScreenFlip", &platform::HeadlessBackend::failScreenFlipAtPass, {"ScreenFlip() -> -1", "DxLib_End() -> 0"}},
        {"ProcessMessage", &platform::HeadlessBackend::failProcessMessageAtPass,
         {"ScreenFlip() -> 0", "ProcessMessage() -> -1", "DxLib_End() -> 0"}},
        {"ClearDrawScreen", &platform::HeadlessBackend::failClearDrawScreenAtPass,
         {"ScreenFlip() -> 0", "ProcessMessage() -> 0", "ClearDrawScreen(null) -> -1", "DxLib_End() -> 0"}},
    };
    for (const Case& c : cases) {
        KitHarness h;
        h.backend().*(c.fail) = 2;
        EXPECT_EQ(h.RunGame(100), 0) << c.name;
        EXPECT_EQ(h.Calls(2), c.lastPass) << c.name;
        EXPECT_TRUE(h.Calls(3).empty()) << c.name;
    }
}

TEST(FrameLoop, FirstScreenFlipComesBeforeAnyDrawing) {
    KitHarness h;
    h.RunGame(1);
    for (const auto& c : h.Calls(0)) {
        EXPECT_EQ(c.rfind("Draw", 0), std::string::npos) << c;
        EXPECT_EQ(c.rfind("ScreenFlip", 0), std::string::npos) << c;
    }
}

// Counters observed after each pass, through a probe installed as the pass's input hook: the hook
// of pass n+1 sees the counters that pass n left.
struct CounterLog {
    std::vector<int> up, down, decide, z;
};

CounterLog RunWithKeys(std::vector<testsupport::KeyHold> holds, int passes) {
    KitHarness h;
    CounterLog log;
    auto keys = HoldKeys(holds);
    h.RunGame(passes, [&](platform::HeadlessBackend& b, int pass) {
        if (pass > 1) {
            log.up.push_back(UpFrames);
            log.down.push_back(DownFrames);
            log.decide.push_back(DecideFrames);
            log.z.push_back(KeyFrames[KEY_INPUT_Z]);
        }
        keys(b, pass);
    });
    return log;
}

TEST(InputCounters, HoldReleaseAndPressAgain) {
    const auto log = RunWithKeys({{KEY_INPUT_UP, 1, 3}, {KEY_INPUT_UP, 5, 5}, {KEY_INPUT_DOWN, 2, 2}}, 6);
    EXPECT_EQ(log.up, (std::vector<int>{1, 2, 3, 0, 1, 0})) << "a key held at start counts 1 in the first pass";
    EXPECT_EQ(log.down, (std::vector<int>{0, 1, 0, 0, 0, 0}));
}

TEST(InputCounters, ZAndSpaceAreOneDecideHold) {
    // Z in passes 1-3, SPACE in 3-5: one unbroken hold with a single press; then both together.
    const auto log = RunWithKeys({{KEY_INPUT_Z, 1, 3}, {KEY_INPUT_SPACE, 3, 5}, {KEY_INPUT_Z, 7, 8}, {KEY_INPUT_SPACE, 7, 8}}, 8);
    EXPECT_EQ(log.decide, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2}));
    EXPECT_EQ(log.z, (std::vector<int>{1, 2, 3, 0, 0, 0, 1, 2}));
}

TEST(InputCounters, MouseCountersAndWheel) {
    KitHarness h;
    std::vector<int> left, right, middle, wheelTotal, wheelLast;
    h.RunGame(4, [&](platform::HeadlessBackend& b, int pass) {
        if (pass > 1) {
            left.push_back(MouseLeftFrames);
            right.push_back(MouseRightFrames);
            middle.push_back(MouseMiddleFrames);
            wheelTotal.push_back(WheelTotal);
            wheelLast.push_back(WheelLast);
        }
        b.SetMouse(10 * pass, 20, pass <= 2 ? MOUSE_INPUT_LEFT | MOUSE_INPUT_MIDDLE : MOUSE_INPUT_RIGHT);
        if (pass == 1 || pass == 3) b.AddWheel(pass == 1 ? 2 : -3);
    });
    EXPECT_EQ(left, (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(middle, (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(right, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(wheelLast, (std::vector<int>{2, 0, -3, 0}));
    EXPECT_EQ(wheelTotal, (std::vector<int>{2, 2, -1, -1}));
    EXPECT_EQ(MouseX, 40);
}

TEST(InputCounters, PadButtonsCountWithTheKeys) {
    ResetInputState();
    UpdatePadFrames(PAD_INPUT_1 | PAD_INPUT_UP);
    UpdateActionFrames();
    EXPECT_EQ(DecideFrames, 1);
    EXPECT_EQ(UpFrames, 1);
    EXPECT_EQ(DownFrames, 0);
    UpdatePadFrames(PAD_INPUT_1);
    UpdateActionFrames();
    EXPECT_EQ(DecideFrames, 2);
    EXPECT_EQ(UpFrames, 0);
    ResetInputState();
}

}  // namespace
