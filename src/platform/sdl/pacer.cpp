/*
 * FramePacer derives its period and margins from the counter rate. VsyncJudge collects present
 * ticks during a probe and decides a PaceMode from their median interval. In Vsync mode it then
 * watches each present for stalls, quick returns and rate drift, and falls back to Deadline, after
 * which Watch does nothing. Decide runs once, when Probe holds kProbeIntervals + 1 ticks; later
 * Probe calls just return true.
 */
#include "platform/sdl/pacer.h"

namespace platform::sdl {

// Zero or negative inputs become 1 tick a second and 60 Hz, so no division is by zero. With a
// 1,000,000 Hz counter the period is 16666 ticks, the margin 2000 and the stall limit 33332.
FramePacer::FramePacer(std::uint64_t ticksPerSecond, int hz)
    : freq_(ticksPerSecond == 0 ? 1 : ticksPerSecond),
      hz_(hz <= 0 ? 60 : hz),
      period_(freq_ / static_cast<std::uint64_t>(hz_)),
      sleepMargin_(freq_ / 500),   // 2 ms: the usual oversleep of a loaded machine
      stallLimit_(period_ * 2) {}  // two whole frames late

}  // namespace platform::sdl

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::sdl {

VsyncJudge::VsyncJudge(std::uint64_t ticksPerSecond, int hz)
    : freq_(ticksPerSecond == 0 ? 1 : ticksPerSecond),
      hz_(hz <= 0 ? 60 : hz),
      nominal_(static_cast<double>(freq_) / hz_) {
    ticks_.reserve(kProbeIntervals + 1);
}

bool VsyncJudge::Probe(std::uint64_t tick) {
    if (mode_ != PaceMode::Probing) return true;
    ticks_.push_back(tick);
    if (ticks_.size() < static_cast<std::size_t>(kProbeIntervals) + 1) return false;
    Decide();
    return true;
}

void VsyncJudge::Abandon(const char* why) {
    if (mode_ != PaceMode::Probing) return;
    mode_ = PaceMode::Deadline;
    why_ = why;
}

void VsyncJudge::Decide() {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < ticks_.size(); ++i)
        intervals.push_back(ticks_[i] > ticks_[i - 1] ? static_cast<double>(ticks_[i] - ticks_[i - 1]) : 0.0);
    std::vector<double> sorted = intervals;
    // Selects the middle element (index 15 of 30) without a full sort.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    mode_ = PaceMode::Deadline;
    if (median < static_cast<double>(freq_) / 500.0) {
        why_ = "presents do not wait for vsync";
        return;
    }
    // Count the blanks each interval spans; an interval far from a whole number of them is erratic.
    double span = 0;
    long long blanks = 0;
    int erratic = 0;
    for (double d : intervals) {
        // With a 16.67 ms median, 33.3 ms gives k = 2 and lies within 4.17 ms of 33.34, so it
        // counts two blanks. 25 ms gives k = 1 and is 8.3 ms off, so it is erratic.
        const long long k = std::max(1LL, std::llround(d / median));
        if (std::fabs(d - static_cast<double>(k) * median) > 0.25 * median) ++erratic;
        span += d;
        blanks += k;
    }
    period_ = span / static_cast<double>(blanks);
    measuredHz_ = static_cast<double>(freq_) / period_;
    // More than a fifth must be erratic: 6 of 30 passes (30 is not over 30), while 7 gives 35 and
    // Deadline.
    if (erratic * 5 > static_cast<int>(intervals.size())) {
        why_ = "the present interval is irregular (variable refresh?)";
        return;
    }
    const double ratio = measuredHz_ / hz_;
    const long long multiple = std::llround(ratio);
    // At 120 Hz the ratio 2.0 gives DeadlineOnVsync. At 144 Hz the ratio 2.4 rounds to 2, but 1.2
    // is far off 1, so the mode is Deadline.
    if (multiple == 1 && std::fabs(ratio - 1.0) <= kTolerance) {
        mode_ = PaceMode::Vsync;
        why_ = "the display refreshes at 60 Hz";
    } else if (multiple >= 2 && std::fabs(ratio / static_cast<double>(multiple) - 1.0) <= kTolerance) {
        mode_ = PaceMode::DeadlineOnVsync;
        why_ = "the display refreshes at a multiple of 60 Hz";
    } else {
        why_ = "the display does not refresh at 60 Hz or a multiple of it";
    }
}

void VsyncJudge::FallBack(const char* why) {
    mode_ = PaceMode::Deadline;
    why_ = why;
}

bool VsyncJudge::Watch(std::uint64_t presentStart, std::uint64_t presentEnd) {
    if (mode_ != PaceMode::Vsync) return false;
    if (presentEnd > presentStart && static_cast<double>(presentEnd - presentStart) > 3 * nominal_) {
        FallBack("vsync stalled");
        return true;
    }
    // The first present after construction or Rebase only records its end; no interval is counted.
    if (lastEnd_ == 0 || presentEnd <= lastEnd_) {
        lastEnd_ = presentEnd;
        return false;
    }
    const double d = static_cast<double>(presentEnd - lastEnd_);
    lastEnd_ = presentEnd;
    // Presents that keep coming back at once are not waiting for any blank.
    quick_ = d < 0.5 * period_ ? quick_ + 1 : 0;
    if (quick_ >= 3) {
        FallBack("presents stopped waiting for vsync");
        return true;
    }
    spanTicks_ += d;
    blanks_ += std::max(1LL, std::llround(d / period_));
    // Checks once per 2 * hz_ blanks (120 at 60 Hz) and then restarts both accumulators.
    if (blanks_ >= 2LL * hz_) {
        const double period = spanTicks_ / static_cast<double>(blanks_);
        measuredHz_ = static_cast<double>(freq_) / period;
        spanTicks_ = 0;
        blanks_ = 0;
        if (std::fabs(measuredHz_ / hz_ - 1.0) > kTolerance) {
            FallBack("the vsync rate drifted away from 60 Hz");
            return true;
        }
    }
    return false;
}

std::string VsyncJudge::Describe() const {
    const char* mode = mode_ == PaceMode::Vsync             ? "vsync paced"
                       : mode_ == PaceMode::DeadlineOnVsync ? "deadline paced, presented on vsync"
                       : mode_ == PaceMode::Deadline        ? "deadline paced, no vsync"
                                                            : "not decided";
    char hz[64] = "unknown";
    if (measuredHz_ > 0) std::snprintf(hz, sizeof hz, "%.2f Hz", measuredHz_);
    return std::string("pacing: ") + mode + " (display " + hz + (why_.empty() ? "" : ": " + why_) + ")";
}

}  // namespace platform::sdl
