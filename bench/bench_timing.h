#pragma once
// The clock and the median that the benchmarks share.

#include <algorithm>
#include <ctime>
#include <vector>

namespace tarvenor::bench {

/// The monotonic clock in nanoseconds: the stand-in emulator stamps the same clock.
inline long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

/// The value that share (0 to 1) of the values lie at or below: 0.5 the median, 0.95 the 95th
/// percentile.
inline double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tarvenor::bench
