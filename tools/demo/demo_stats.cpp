/*
 * Keeps pass durations in a fixed-size histogram and turns them into the min, median, p99 and max
 * summary and the text that --stats prints. Add rounds each duration to microseconds and counts it
 * in the bin that BinOf picks. Quantile walks the counts cumulatively and maps the chosen bin back
 * to its lower edge with BinFloor.
 */
#include "demo_stats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace demo {
namespace {

constexpr std::uint64_t kExact = 1u << 17;  // below 2^17 us (131 ms) every microsecond has its bin
constexpr int kSubBits = 10;                // above, 1024 bins an octave: within 0.1 %
constexpr std::uint64_t kSub = 1u << kSubBits;
constexpr int kOctaves = 25;  // up to 2^42 us: some 50 days a pass

// Example: 200000 us has bit width 18, giving octave 0 and shift 7; 200000 >> 7 = 1562, so the bin
// is 131072 + 538 = 131610.
std::size_t BinOf(std::uint64_t us) {
    if (us < kExact) return static_cast<std::size_t>(us);
    const int octave = std::bit_width(us) - std::bit_width(kExact);
    const int shift = std::bit_width(us) - (kSubBits + 1);  // us >> shift is in [kSub, 2 kSub)
    return static_cast<std::size_t>(kExact + static_cast<std::uint64_t>(octave) * kSub + ((us >> shift) - kSub));
}

// Inverse of BinOf on bin starts: bin 131610 gives (1024 + 538) << 7 = 199936 us.
std::uint64_t BinFloor(std::size_t bin) {
    if (bin < kExact) return bin;
    const std::uint64_t octave = (bin - kExact) / kSub;
    const std::uint64_t shift = octave + static_cast<std::uint64_t>(std::bit_width(kExact) - (kSubBits + 1));
    return (kSub + (bin - kExact) % kSub) << shift;
}

}  // namespace

PassHistogram::PassHistogram() : counts_(kExact + kOctaves * kSub, 0) {}

void PassHistogram::Add(double millis) {
    if (!(millis >= 0)) millis = 0;  // a clock that stepped back, or NaN
    // Clamping to the last bin's floor keeps BinOf inside counts_; min_ and max_ still get the
    // unrounded value.
    const double us = std::min(std::round(millis * 1000.0), static_cast<double>(BinFloor(counts_.size() - 1)));
    ++counts_[BinOf(static_cast<std::uint64_t>(us))];
    min_ = passes_ == 0 ? millis : std::min(min_, millis);
    max_ = passes_ == 0 ? millis : std::max(max_, millis);
    ++passes_;
}

double PassHistogram::Quantile(double q) const {
    // Example: 3 passes and q = 0.5 give rank ceil(1.5) = 2.
    auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(passes_)));
    rank = std::clamp<std::size_t>(rank, 1, passes_);
    // The end ranks return the exact min and max instead of a bin edge.
    if (rank == 1) return min_;
    if (rank == passes_) return max_;
    std::size_t seen = 0;
    for (std::size_t bin = 0; bin < counts_.size(); ++bin) {
        seen += counts_[bin];
        if (seen >= rank) return std::clamp(static_cast<double>(BinFloor(bin)) / 1000.0, min_, max_);
    }
    return max_;
}

PassTimes PassHistogram::Summary() const {
    PassTimes t;
    t.passes = passes_;
    // Quantile needs at least one pass, so the empty case returns the all-zero summary here.
    if (passes_ == 0) return t;
    t.min = min_;
    t.median = Quantile(0.5);
    t.p99 = Quantile(0.99);
    t.max = max_;
    return t;
}

PassTimes Summarize(const std::vector<double>& millis) {
    PassHistogram h;
    for (double m : millis) h.Add(m);
    return h.Summary();
}

std::string FormatStats(const PassTimes& t, double wallSeconds) {
    char buf[256];
    std::string out;
    std::snprintf(buf, sizeof buf, "passes run: %zu\nwall time: %.4f s\n", t.passes, wallSeconds);
    out += buf;
    if (t.passes == 0) {
        out += "time per pass: no pass ran\n";
    } else {
        std::snprintf(buf, sizeof buf, "time per pass: min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n", t.min,
                      t.median, t.p99, t.max);
        out += buf;
    }
    return out;
}

}  // namespace demo
