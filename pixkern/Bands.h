#pragma once

// Bands of rows worked side by side. The passes over a full-field mammogram (tens of millions of samples)
// are bound by memory and table loads; cut into a few bands of rows they run on several cores at once.
// Each band writes only its own rows, so the result is the one the plain pass gives. Not exported.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <thread>

namespace pixkern {

// Up to this many bands: past it the memory bus is full.
constexpr unsigned kMostBands = 4;
// Samples a band should at least have, for its thread to pay for itself.
constexpr int64_t kBandSamples = int64_t{1} << 21;

// How many bands a pass of `samples` samples over `rows` rows is cut into (1: run as it is).
inline unsigned bandCount(int64_t samples, int rows) {
    if (samples < 2 * kBandSamples || rows < 2)
        return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::min<int64_t>({samples / kBandSamples, static_cast<int64_t>(cores), kMostBands, rows}));
}

// Calls work(k, first, last) for the `bands` consecutive parts k = 0, 1, ... [first, last) of the rows 0 ..
// rows - 1, the first part on the calling thread and the others on threads of their own; a part whose thread
// cannot be started runs on the calling thread. Returns when every part is done. work must not throw.
template <class Work> void runBands(unsigned bands, int rows, Work&& work) {
    bands = std::clamp(bands, 1u, kMostBands);
    auto part = [&](unsigned k) {
        const int first = static_cast<int>(static_cast<int64_t>(rows) * k / bands);
        const int last = static_cast<int>(static_cast<int64_t>(rows) * (k + 1) / bands);
        work(k, first, last);
    };
    std::array<std::thread, kMostBands> helpers;
    for (unsigned k = 1; k < bands; ++k) {
        try {
            helpers[k] = std::thread(part, k);
        } catch (const std::exception&) {
            part(k);
        }
    }
    part(0);
    for (std::thread& helper : helpers)
        if (helper.joinable())
            helper.join();
}

} // namespace pixkern
