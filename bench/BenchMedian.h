#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// The median wall time of runs of the body, in milliseconds: the figure the comparisons with independent
// tools print.
template <class Body> double Median(int runs, Body body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
