// What the benchmarks share: the median they report, and on Windows the
// clock they read (the performance counter, which Wine maps onto the host's
// monotonic clock).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

inline double NowSeconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}
#endif

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
