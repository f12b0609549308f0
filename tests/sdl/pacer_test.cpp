// The frame pacer on a made-up clock: deadlines that never drift, sleeping short of them, and a
// fresh start after a stall instead of a burst of frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/pacer.h"

namespace {

using platform::sdl::FramePacer;

// A clock in nanoseconds; sleeping oversleeps by a fixed amount, yielding advances a little.
struct FakeClock {
    std::uint64_t t = 1'000'000'000;
    std::uint64_t oversleep = 300'000;
    std::vector<std::uint64_t> sleeps;
    auto Now() { return [this] { return t; }; }
    auto Sleep() { return [this](std::uint64_t ticks) { sleeps.push_back(ticks); t += ticks + oversleep; }; }
    auto Yield() { return [this] { t += 20'000; }; }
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

}  // namespace
