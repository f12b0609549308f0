// Start-up order, the frame loop's exits and the input counters, through the recorded calls.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/input.h"
#include "platform/backend.h"
#include "platform/dxlib.h"
#include "support/harness.h"

namespace {

using testsupport::HoldKeys;
using testsupport::KitHarness;

// The loop's own calls at the start of a pass with no input.
const std::vector<std::string> kIdlePassHead = {
    "ScreenFlip() -> 0",          "ProcessMessage() -> 0",    "ClearDrawScreen(null) -> 0",
    "GetHitKeyStateAll([]) -> 0", "GetMousePoint(0, 0) -> 0", "GetMouseInput() -> 0",
    "GetMouseInput() -> 0",       "GetMouseInput() -> 0",     "GetMouseWheelRotVol(1) -> 0",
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
    EXPECT_EQ(h.Calls(4),
              (std::vector<std::string>{"ScreenFlip() -> 0", "ProcessMessage() -> -1", "DxLib_End() -> 0"}));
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
        {"ProcessMessage",
         &platform::HeadlessBackend::failProcessMessageAtPass,
         {"ScreenFlip() -> 0", "ProcessMessage() -> -1", "DxLib_End() -> 0"}},
        {"ClearDrawScreen",
         &platform::HeadlessBackend::failClearDrawScreenAtPass,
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
    const auto log =
        RunWithKeys({{KEY_INPUT_Z, 1, 3}, {KEY_INPUT_SPACE, 3, 5}, {KEY_INPUT_Z, 7, 8}, {KEY_INPUT_SPACE, 7, 8}}, 8);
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
    // Pad bits set on the backend before each pass; Z held in passes 3 and 4.
    const int pad[] = {PAD_INPUT_1 | PAD_INPUT_UP, PAD_INPUT_1, PAD_INPUT_1, 0, 0, PAD_INPUT_DOWN, PAD_INPUT_LEFT};
    KitHarness h;
    CounterLog log;
    std::vector<int> padDecide;
    h.RunGame(7, [&](platform::HeadlessBackend& b, int pass) {
        if (pass > 1) {
            log.up.push_back(UpFrames);
            log.down.push_back(DownFrames);
            log.decide.push_back(DecideFrames);
            padDecide.push_back(PadFrames[4]);
        }
        if (pass <= 7) b.SetPad(pad[pass - 1]);
        b.SetKey(KEY_INPUT_Z, pass == 3 || pass == 4);
    });
    EXPECT_EQ(log.up, (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log.down, (std::vector<int>{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(log.decide, (std::vector<int>{1, 2, 3, 4, 0, 0, 0})) << "pad and key are one hold";
    EXPECT_EQ(padDecide, (std::vector<int>{1, 2, 3, 0, 0, 0, 0})) << "PadFrames[4] carries PAD_INPUT_1";
    EXPECT_EQ(PadFrames[1], 1) << "PAD_INPUT_LEFT counts in its own entry (pass 7)";
}

// Image, sound and file handles of a trace: the results of its loads and opens.
std::set<long long> LoadedHandles(const std::vector<std::string>& trace) {
    static const std::regex load(R"(^\d+ (LoadGraph|LoadSoundMem|FileRead_open)\(.*\) -> (\d+)$)");
    static const std::regex cells(R"(^\d+ LoadDivGraph\(.*\[([0-9 -]*)\].*$)");
    std::set<long long> handles;
    for (const auto& line : trace) {
        std::smatch m;
        if (std::regex_match(line, m, load)) handles.insert(std::stoll(m[2]));
        if (std::regex_match(line, m, cells)) {
            std::istringstream list(m[1]);
            for (long long h; list >> h;) handles.insert(h);
        }
    }
    return handles;
}

// Whether two traces of games run one after the other record the same calls: handles go on
// counting from one run to the next, so a handle of the second run may be the first run's plus a
// constant offset; every other number and every other character must be equal.
testing::AssertionResult SameCalls(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const auto handlesA = LoadedHandles(a);
    const auto handlesB = LoadedHandles(b);
    if (handlesA.empty() || handlesA.size() != handlesB.size())
        return testing::AssertionFailure() << "the runs load different numbers of handles";
    const long long offset = *handlesB.begin() - *handlesA.begin();
    if (a.size() != b.size()) return testing::AssertionFailure() << a.size() << " calls against " << b.size();
    static const std::regex number(R"(-?\d+)");
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fail = [&] { return testing::AssertionFailure() << "call " << i << ":\n  " << a[i] << "\n  " << b[i]; };
        if (std::regex_replace(a[i], number, "#") != std::regex_replace(b[i], number, "#")) return fail();
        std::sregex_iterator na(a[i].begin(), a[i].end(), number), nb(b[i].begin(), b[i].end(), number), end;
        for (; na != end && nb != end; ++na, ++nb) {
            const long long x = std::stoll(na->str());
            const long long y = std::stoll(nb->str());
            if (x != y && !(handlesA.count(x) != 0 && y == x + offset)) return fail();
        }
    }
    return testing::AssertionSuccess();
}

// A game played on the pad records exactly the calls of the same game played on the keys, but for
// the keyboard reads and the joypad reads (made only while a pad button is held or just let go).
TEST(InputCounters, APadGameTracesLikeTheKeyboardGame) {
    // Leave the title, turn the five pages, then move and swing in the battle.
    struct Hold {
        int from, to, key, pad;
    };
    std::vector<Hold> holds;
    for (int i = 0; i < 6; ++i) holds.push_back({10 + 12 * i, 12 + 12 * i, KEY_INPUT_Z, PAD_INPUT_1});
    holds.push_back({140, 150, KEY_INPUT_DOWN, PAD_INPUT_DOWN});
    holds.push_back({170, 171, KEY_INPUT_SPACE, PAD_INPUT_1});
    holds.push_back({180, 200, KEY_INPUT_UP, PAD_INPUT_UP});
    std::vector<int> joypadReads;
    auto run = [&](bool onPad, bool withInput) {
        KitHarness h;
        h.RunGame(230, [&](platform::HeadlessBackend& b, int pass) {
            b.ReleaseAllKeys();
            int bits = 0;
            for (const Hold& hold : holds) {
                if (!withInput || pass < hold.from || pass > hold.to) continue;
                if (onPad) bits |= hold.pad;
                else b.SetKey(hold.key, true);
            }
            b.SetPad(bits);
        });
        std::vector<std::string> calls;
        for (const auto& line : h.lines())
            if (line.find(" GetHitKeyStateAll(") == std::string::npos &&
                line.find(" GetJoypadInputState(") == std::string::npos)
                calls.push_back(line);
        joypadReads.push_back(0);
        for (const auto& line : h.lines())
            joypadReads.back() += line.find(" GetJoypadInputState(1) ->") != std::string::npos;
        return calls;
    };
    const auto onKeys = run(false, true);
    const auto onPad = run(true, true);
    EXPECT_TRUE(SameCalls(onKeys, onPad));
    EXPECT_FALSE(SameCalls(onKeys, run(false, false))) << "the input changes the game";
    // Held passes: 6 x 3 + 11 + 2 + 21, each with the pass after its release.
    EXPECT_EQ(joypadReads, (std::vector<int>{0, 6 * 3 + 6 + 11 + 1 + 2 + 1 + 21 + 1, 0}))
        << "the pad is read through the kit while held, and never without a pad";
}

}  // namespace
