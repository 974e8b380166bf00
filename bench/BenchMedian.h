#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/resource.h>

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

// The median CPU time (user + system) of runs of the body, in milliseconds: of this process, or with
// `children`, of the processes it started and waited for.
template <class Body> double MedianCpu(int runs, bool children, Body body) {
    const auto cpu = [children] {
        rusage usage{};
        getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpu();
        body();
        times.push_back(cpu() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
