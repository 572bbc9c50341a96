#pragma once

// How the benchmarks time: medians, after a few calls that warm the caches
// and are not counted, so that one slow call on a shared machine does not
// move a figure.

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <ratio>
#include <vector>

using BenchClock = std::chrono::steady_clock;

inline double median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + qsizetype(times.size() / 2), times.end());
    return times[times.size() / 2];
}

// The median time of `runs` calls of f(i), in `Unit` (std::milli: ms,
// std::micro: µs), after three calls not counted.
template <typename Unit, typename F>
double medianTime(int runs, F &&f)
{
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < 3; ++i)
        f(i);
    for (int i = 0; i < runs; ++i) {
        const auto t0 = BenchClock::now();
        f(i);
        times.push_back(std::chrono::duration<double, Unit>(BenchClock::now() - t0).count());
    }
    return median(std::move(times));
}
