#include "demo_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {
namespace {

double Rank(const std::vector<double>& sorted, double q) {
    auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

}  // namespace

PassTimes Summarize(std::vector<double> millis) {
    PassTimes t;
    t.passes = millis.size();
    if (millis.empty()) return t;
    std::sort(millis.begin(), millis.end());
    t.min = millis.front();
    t.median = Rank(millis, 0.5);
    t.p99 = Rank(millis, 0.99);
    t.max = millis.back();
    return t;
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
