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

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tarvenor::bench
