// Timing summary for --stats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct PassTimes {
    std::size_t passes = 0;
    // Milliseconds; all 0 when no pass ran.
    double min = 0, median = 0, p99 = 0, max = 0;
};

// Pass durations kept in fixed memory (about 0.6 MB) however many passes run: a histogram of whole
// microseconds, exact below 131 ms and within 0.1 % above. Min and max are exact.
// Nearest-rank statistics: the q-quantile is the value at rank ceil(q * n) of the sorted
// durations (the median of an even count is the lower middle value).
class PassHistogram {
public:
    PassHistogram();
    void Add(double millis);
    PassTimes Summary() const;

private:
    double Quantile(double q) const;
    std::vector<std::uint32_t> counts_;
    std::size_t passes_ = 0;
    double min_ = 0, max_ = 0;
};

// The summary of a list of durations.
PassTimes Summarize(const std::vector<double>& millis);

// The lines --stats prints.
std::string FormatStats(const PassTimes& times, double wallSeconds);

}  // namespace demo
