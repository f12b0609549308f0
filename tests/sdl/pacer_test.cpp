// The frame pacer on a made-up clock: deadlines that never drift, sleeping short of them, and a
// fresh start after a stall instead of a burst of frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/pacer.h"

namespace {

using platform::sdl::FramePacer;

// A clock in nanoseconds; sleeping oversleeps by a fixed amount, yielding advances a little.
struct FakeClock {
    std::uint64_t t = 1'000'000'000;
    std::uint64_t oversleep = 300'000;
    std::vector<std::uint64_t> sleeps;
    auto Now() {
        return [this] { return t; };
    }
    auto Sleep() {
        return [this](std::uint64_t ticks) {
            sleeps.push_back(ticks);
            t += ticks + oversleep;
        };
    }
    auto Yield() {
        return [this] { t += 20'000; };
    }
};

TEST(FramePacer, KeepsSixtyFramesASecondWithoutDrift) {
    FakeClock c;
    FramePacer p(1'000'000'000, 60);
    const std::uint64_t start = p.Wait(c.Now(), c.Sleep(), c.Yield());
    std::uint64_t last = start;
    for (int frame = 1; frame <= 3600; ++frame) {
        c.t += 3'000'000;  // 3 ms of work
        last = p.Wait(c.Now(), c.Sleep(), c.Yield());
        const std::uint64_t deadline = start + static_cast<std::uint64_t>(frame) * 1'000'000'000 / 60;
        ASSERT_GE(last, deadline) << frame;
        ASSERT_LT(last - deadline, 50'000u) << frame;  // within one yield step of the deadline
    }
    // One minute of frames takes one minute, to the microsecond.
    EXPECT_NEAR(static_cast<double>(last - start), 60e9, 50'000);
    // It slept, and always stopped short of the deadline.
    ASSERT_FALSE(c.sleeps.empty());
    for (std::uint64_t s : c.sleeps) EXPECT_LT(s, 16'666'667u - 3'000'000);
    EXPECT_EQ(p.Resyncs(), 0);
}

TEST(FramePacer, ALateFrameIsMadeUpButAStallStartsAgain) {
    FakeClock c;
    FramePacer p(1'000'000'000, 60);
    const std::uint64_t start = p.Wait(c.Now(), c.Sleep(), c.Yield());
    // Frame 1 runs 25 ms: less than two frames late, so frame 2 keeps the old schedule.
    c.t += 25'000'000;
    p.Wait(c.Now(), c.Sleep(), c.Yield());
    const std::uint64_t f2 = p.Wait(c.Now(), c.Sleep(), c.Yield());
    EXPECT_NEAR(static_cast<double>(f2 - start), 2 * 16'666'667.0, 50'000);
    EXPECT_EQ(p.Resyncs(), 0);
    // A 500 ms stall: the schedule starts again from the end of the stall, no burst of 30 frames.
    c.t += 500'000'000;
    const std::uint64_t afterStall = p.Wait(c.Now(), c.Sleep(), c.Yield());
    EXPECT_EQ(p.Resyncs(), 1);
    const std::uint64_t next = p.Wait(c.Now(), c.Sleep(), c.Yield());
    EXPECT_NEAR(static_cast<double>(next - afterStall), 16'666'667.0, 50'000);
}

// --- Choosing vsync or the deadline from measured presents (made-up clock, nanoseconds) ------

using platform::sdl::PaceMode;
using platform::sdl::VsyncJudge;

constexpr std::uint64_t kSecond = 1'000'000'000;

// Present return ticks at `hz`, with a little jitter, from the generator's interval rule.
std::vector<std::uint64_t> Presents(int count, const std::function<double(int i, std::mt19937& rng)>& intervalNs) {
    std::mt19937 rng(7);
    std::vector<std::uint64_t> out;
    double t = 5.0 * kSecond;
    for (int i = 0; i < count; ++i) {
        std::uniform_real_distribution<double> jitter(-300'000.0, 300'000.0);
        out.push_back(static_cast<std::uint64_t>(t + jitter(rng)));
        t += intervalNs(i, rng);
    }
    return out;
}

auto Steady(double hz) {
    return [hz](int, std::mt19937&) { return kSecond / hz; };
}

PaceMode ProbeMode(const std::vector<std::uint64_t>& ticks, VsyncJudge* judge) {
    for (std::uint64_t t : ticks)
        if (judge->Probe(t)) break;
    return judge->Mode();
}

TEST(VsyncJudge, ChoosesTheModeFromTheMeasuredRefresh) {
    struct Case {
        const char* name;
        std::function<double(int, std::mt19937&)> interval;
        PaceMode want;
    };
    const Case cases[] = {
        {"60 Hz", Steady(60.0), PaceMode::Vsync},
        {"59.94 Hz", Steady(59.94), PaceMode::Vsync},
        {"60 Hz with two missed blanks",
         [](int i, std::mt19937&) { return (i == 7 || i == 20 ? 2.0 : 1.0) * kSecond / 60.0; }, PaceMode::Vsync},
        {"62.5 Hz (a virtual display's vsync)", Steady(62.5), PaceMode::Deadline},
        {"59 Hz", Steady(59.0), PaceMode::Deadline},
        {"75 Hz", Steady(75.0), PaceMode::Deadline},
        {"120 Hz", Steady(120.0), PaceMode::DeadlineOnVsync},
        {"144 Hz", Steady(144.0), PaceMode::Deadline},
        {"240 Hz", Steady(239.96), PaceMode::DeadlineOnVsync},
        {"vsync ignored", [](int, std::mt19937&) { return 400'000.0; }, PaceMode::Deadline},
        {"variable refresh",
         [](int, std::mt19937& rng) { return std::uniform_real_distribution<double>(7e6, 25e6)(rng); },
         PaceMode::Deadline},
    };
    for (const Case& c : cases) {
        VsyncJudge judge(kSecond, 60);
        EXPECT_EQ(ProbeMode(Presents(VsyncJudge::kProbeIntervals + 1, c.interval), &judge), c.want)
            << c.name << ": " << judge.Describe();
        EXPECT_TRUE(judge.Decided()) << c.name;
    }
    VsyncJudge judge(kSecond, 60);
    ProbeMode(Presents(VsyncJudge::kProbeIntervals + 1, Steady(60.0)), &judge);
    EXPECT_NEAR(judge.MeasuredHz(), 60.0, 0.05);
    EXPECT_NE(judge.Describe().find("vsync paced"), std::string::npos) << judge.Describe();
}

TEST(VsyncJudge, AnAbandonedProbeIsDeadlinePaced) {
    VsyncJudge judge(kSecond, 60);
    judge.Probe(kSecond);
    judge.Abandon("vsync cannot be turned on");
    EXPECT_EQ(judge.Mode(), PaceMode::Deadline);
    EXPECT_NE(judge.Describe().find("vsync cannot be turned on"), std::string::npos);
    EXPECT_TRUE(judge.Probe(2 * kSecond)) << "decided for good";
    EXPECT_EQ(judge.Mode(), PaceMode::Deadline);
}

// Plays `seconds` of presents through Watch after a 60 Hz probe; returns the present at which it
// fell back, or -1.
int WatchUntilFallBack(VsyncJudge& judge, int presents,
                       const std::function<void(int i, std::uint64_t& start, std::uint64_t& end)>& present) {
    ProbeMode(Presents(VsyncJudge::kProbeIntervals + 1, Steady(60.0)), &judge);
    if (judge.Mode() != PaceMode::Vsync) return -2;
    for (int i = 0; i < presents; ++i) {
        std::uint64_t start = 0, end = 0;
        present(i, start, end);
        if (judge.Watch(start, end)) return i;
    }
    return -1;
}

TEST(VsyncJudge, WatchesAVsyncDisplayAndFallsBack) {
    const double frame = kSecond / 60.0;
    auto at = [](double hz, int i) { return 10.0 * kSecond + i * (kSecond / hz); };
    {
        // Ten seconds of a steady 60 Hz, a missed blank now and then: stays on vsync.
        VsyncJudge judge(kSecond, 60);
        double t = 10.0 * kSecond;
        EXPECT_EQ(WatchUntilFallBack(judge, 600,
                                     [&](int i, std::uint64_t& s, std::uint64_t& e) {
                                         t += (i % 97 == 50 ? 2 : 1) * frame;
                                         s = static_cast<std::uint64_t>(t - 4e6);
                                         e = static_cast<std::uint64_t>(t);
                                     }),
                  -1);
        EXPECT_EQ(judge.Mode(), PaceMode::Vsync);
    }
    {
        // The display slips to 61 Hz: caught at the end of a two-second window.
        VsyncJudge judge(kSecond, 60);
        const int at61 = WatchUntilFallBack(judge, 600, [&](int i, std::uint64_t& s, std::uint64_t& e) {
            e = static_cast<std::uint64_t>(at(61.0, i));
            s = e - 2'000'000;
        });
        EXPECT_GT(at61, 100);
        EXPECT_LE(at61, 130);
        EXPECT_EQ(judge.Mode(), PaceMode::Deadline);
        EXPECT_NE(judge.Describe().find("drifted"), std::string::npos) << judge.Describe();
    }
    {
        // A present that blocks for 200 ms: a stalled vsync.
        VsyncJudge judge(kSecond, 60);
        EXPECT_EQ(WatchUntilFallBack(judge, 600,
                                     [&](int i, std::uint64_t& s, std::uint64_t& e) {
                                         e = static_cast<std::uint64_t>(at(60.0, i)) + (i >= 40 ? 200'000'000 : 0);
                                         s = i == 40 ? e - 200'000'000 : e - 1'000'000;
                                     }),
                  40);
        EXPECT_NE(judge.Describe().find("stalled"), std::string::npos) << judge.Describe();
    }
    {
        // The driver stops waiting (a window moved to a display without vsync): three quick
        // presents in a row fall back, before the game has run ahead by a tenth of a second.
        VsyncJudge judge(kSecond, 60);
        double t = 10.0 * kSecond;
        EXPECT_EQ(WatchUntilFallBack(judge, 600,
                                     [&](int i, std::uint64_t& s, std::uint64_t& e) {
                                         t += i < 30 ? frame : 1'000'000;
                                         e = static_cast<std::uint64_t>(t);
                                         s = e - 500'000;
                                     }),
                  32);
    }
    {
        // A pause in between: the first present after it is not an interval.
        VsyncJudge judge(kSecond, 60);
        EXPECT_EQ(
            WatchUntilFallBack(judge, 400,
                               [&](int i, std::uint64_t& s, std::uint64_t& e) {
                                   e = static_cast<std::uint64_t>(at(60.0, i) + (i >= 100 ? 30.0 * kSecond : 0.0));
                                   s = e - 1'000'000;
                                   if (i == 100) judge.Rebase();
                               }),
            -1);
    }
}

}  // namespace
