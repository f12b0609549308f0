// Keeps the frame loop at a fixed rate on a deadline counted in performance-counter ticks: sleep
// until shortly before the deadline, then yield until it passes. The deadlines are anchored, so
// rounding never accumulates; after a long stall the anchor moves to now instead of racing
// through the missed frames.
#pragma once

#include <cstdint>

namespace platform::sdl {

class FramePacer {
public:
    // `ticksPerSecond` of the counter that `now` reads; `hz` frames a second.
    FramePacer(std::uint64_t ticksPerSecond, int hz);

    // Waits for the next deadline; the first call only sets the anchor. Returns the tick at which
    // the wait ended. `now` reads the counter; `sleepTicks` sleeps about that many ticks.
    template <typename Now, typename Sleep, typename Yield>
    std::uint64_t Wait(Now&& now, Sleep&& sleepTicks, Yield&& yield);

    // Drops the anchor: the next Wait starts a fresh schedule.
    void Reset() { started_ = false; }
    std::uint64_t Period() const { return period_; }
    int Resyncs() const { return resyncs_; }

private:
    std::uint64_t Deadline(std::uint64_t n) const { return anchor_ + n * freq_ / static_cast<std::uint64_t>(hz_); }

    std::uint64_t freq_;
    int hz_;
    std::uint64_t period_;
    std::uint64_t sleepMargin_;  // stop sleeping this long before the deadline
    std::uint64_t stallLimit_;   // later than this past a deadline counts as a stall
    bool started_ = false;
    std::uint64_t anchor_ = 0;
    std::uint64_t frame_ = 0;
    int resyncs_ = 0;
};

template <typename Now, typename Sleep, typename Yield>
std::uint64_t FramePacer::Wait(Now&& now, Sleep&& sleepTicks, Yield&& yield) {
    std::uint64_t t = now();
    if (!started_) {
        started_ = true;
        anchor_ = t;
        frame_ = 0;
        return t;
    }
    ++frame_;
    const std::uint64_t deadline = Deadline(frame_);
    if (t > deadline) {
        if (t - deadline > stallLimit_) {
            // A long stall (a load, a dragged window, a suspended process): start again from now.
            anchor_ = t;
            frame_ = 0;
            ++resyncs_;
        }
        return t;
    }
    while (deadline - t > sleepMargin_) {
        sleepTicks(deadline - t - sleepMargin_);
        t = now();
        if (t >= deadline) return t;
    }
    while (t < deadline) {
        yield();
        t = now();
    }
    return t;
}

}  // namespace platform::sdl
