// Keeps the frame loop at a fixed rate on a deadline counted in performance-counter ticks: sleep
// until shortly before the deadline, then yield until it passes. The deadlines are anchored, so
// rounding never accumulates; after a long stall the anchor moves to now instead of racing
// through the missed frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

namespace platform::sdl {

// How ScreenFlip paces the loop and presents.
enum class PaceMode {
    Probing,          // not decided yet
    Vsync,            // a 60 Hz display: present on vsync and let it pace
    DeadlineOnVsync,  // a whole multiple of 60 Hz: the deadline paces, presents wait for vsync
    Deadline,         // anything else: the deadline paces, presents do not wait
};

// Chooses the pace mode from the display's measured present interval, and watches a vsync-paced
// display for drift and stalls. Pure arithmetic on counter ticks, so a made-up clock tests it.
//
// Probe: present with vsync on and nothing else to wait for, and hand each present's return tick
// to Probe until Decided. The refresh is the time spanned over the vertical blanks counted
// (an interval about twice the median counts two), so a missed blank does not bend it. Too few
// intervals near a whole number of the median (a variable or erratic refresh), an interval under
// 2 ms (vsync ignored), or a rate that is neither 60 Hz nor a multiple of it gives Deadline.
class VsyncJudge {
public:
    static constexpr int kProbeIntervals = 30;
    static constexpr double kTolerance = 0.003;  // 0.3 %: 59.82 to 60.18 Hz counts as 60

    VsyncJudge(std::uint64_t ticksPerSecond, int hz);

    // One present's return tick during the probe; returns true once the mode is decided.
    bool Probe(std::uint64_t tick);
    // Gives up the probe (vsync cannot be turned on, or the probe ran too long): Deadline.
    void Abandon(const char* why);

    // In Vsync mode, once per present: the tick the present began and the tick it returned.
    // Falls back to Deadline (and returns true) when the present stalled (blocked more than three
    // frames), kept returning without waiting, or the refresh drifted out of tolerance over the
    // last two seconds of blanks.
    bool Watch(std::uint64_t presentStart, std::uint64_t presentEnd);
    // Forget the last present (after a pause): the next Watch starts a fresh interval.
    void Rebase() { lastEnd_ = 0; }

    PaceMode Mode() const { return mode_; }
    bool Decided() const { return mode_ != PaceMode::Probing; }
    // Measured refresh in Hz (0 when unknown).
    double MeasuredHz() const { return measuredHz_; }
    // One line saying what was chosen and why, for --stats and LANEGUARD_DEBUG.
    std::string Describe() const;

private:
    void Decide();
    void FallBack(const char* why);

    std::uint64_t freq_;
    int hz_;
    double nominal_;  // ticks per frame at hz_
    PaceMode mode_ = PaceMode::Probing;
    double measuredHz_ = 0;
    std::string why_;
    std::vector<std::uint64_t> ticks_;
    // Watching
    double period_ = 0;  // ticks per blank as measured
    std::uint64_t lastEnd_ = 0;
    double spanTicks_ = 0;
    long long blanks_ = 0;
    int quick_ = 0;
};

}  // namespace platform::sdl
