// Timing summary for --stats.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace demo {

struct PassTimes {
    std::size_t passes = 0;
    // Milliseconds; all 0 when no pass ran.
    double min = 0, median = 0, p99 = 0, max = 0;
};

// Nearest-rank statistics: the q-quantile is the value at rank ceil(q * n) of the sorted
// durations (the median of an even count is the lower middle value).
PassTimes Summarize(std::vector<double> millis);

// The lines --stats prints.
std::string FormatStats(const PassTimes& times, double wallSeconds);

}  // namespace demo
