#pragma once

// Test images for the primitives: a plane of samples with a row step that may exceed the row, whose
// padding holds a sentinel so that a test can see that nothing beyond the region was written.

#include "pixkern/Pixkern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pixtest {

template <class T> class Plane {
public:
    static constexpr T kSentinel = static_cast<T>(0x5A);

    Plane(int width, int height, int channels = 1, int padSamples = 0)
        : itsWidth(width), itsHeight(height), itsChannels(channels),
          itsStepSamples(width * channels + padSamples),
          itsData(static_cast<size_t>(itsStepSamples) * height, kSentinel) {}

    int width() const { return itsWidth; }
    int height() const { return itsHeight; }
    int channels() const { return itsChannels; }
    int step() const { return itsStepSamples * static_cast<int>(sizeof(T)); }
    PixSize size() const { return {itsWidth, itsHeight}; }
    PixRect rect() const { return {0, 0, itsWidth, itsHeight}; }
    T* data() { return itsData.data(); }
    const T* data() const { return itsData.data(); }
    // Address of pixel (x, y).
    T* ptr(int x, int y) { return itsData.data() + static_cast<size_t>(y) * itsStepSamples + x * itsChannels; }

    T& at(int x, int y, int c = 0) { return itsData[static_cast<size_t>(y) * itsStepSamples + x * itsChannels + c]; }
    T at(int x, int y, int c = 0) const {
        return itsData[static_cast<size_t>(y) * itsStepSamples + x * itsChannels + c];
    }

    // Random samples over [lo, hi]; the padding keeps the sentinel.
    void randomize(std::mt19937& rng, int lo = std::numeric_limits<T>::min(), int hi = std::numeric_limits<T>::max()) {
        std::uniform_int_distribution<int> dist(lo, hi);
        for (int y = 0; y < itsHeight; ++y)
            for (int x = 0; x < itsWidth * itsChannels; ++x)
                itsData[static_cast<size_t>(y) * itsStepSamples + x] = static_cast<T>(dist(rng));
    }

    void fill(T v) {
        for (int y = 0; y < itsHeight; ++y)
            for (int x = 0; x < itsWidth * itsChannels; ++x)
                itsData[static_cast<size_t>(y) * itsStepSamples + x] = v;
    }

    // True when every padding sample still holds the sentinel.
    bool paddingIntact() const {
        for (int y = 0; y < itsHeight; ++y)
            for (int x = itsWidth * itsChannels; x < itsStepSamples; ++x)
                if (itsData[static_cast<size_t>(y) * itsStepSamples + x] != kSentinel)
                    return false;
        return true;
    }

    // The region's samples, row by row, without padding.
    std::vector<int> samples() const {
        std::vector<int> out;
        for (int y = 0; y < itsHeight; ++y)
            for (int x = 0; x < itsWidth * itsChannels; ++x)
                out.push_back(itsData[static_cast<size_t>(y) * itsStepSamples + x]);
        return out;
    }

private:
    int itsWidth, itsHeight, itsChannels, itsStepSamples;
    std::vector<T> itsData;
};

// Region sizes every primitive is run over: width 1, odd widths, one row, one column, larger.
struct Shape {
    int width, height, pad;
};
inline const std::vector<Shape>& shapes() {
    static const std::vector<Shape> s = {{1, 1, 0}, {1, 7, 3}, {7, 1, 0}, {5, 3, 2}, {17, 9, 5}, {33, 20, 0}, {64, 11, 7}};
    return s;
}

inline std::string describe(const Shape& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " pad " + std::to_string(s.pad);
}

} // namespace pixtest
