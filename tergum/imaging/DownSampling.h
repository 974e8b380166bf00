#pragma once

#include <cstdint>

#include "tergum/interface/Tergum.h"
#include "tergum/model/Image16.h"

namespace tergum {

// Reduction of the caller's image to the detector's working image by bilinear sampling.
//
// The output is trunc(nx / scale) x trunc(ny / scale). Output sample (j, i) interpolates the source at
// (j x scale, i x scale), moved back by one pixel in a direction where its whole part reaches the last
// row or column, so that the 2 x 2 neighbourhood stays inside the image; the image's minimum is
// subtracted, so the result spans 0 .. maximum - minimum, and with invert the result is mirrored
// (maximum minus the interpolated value). The padded variants leave pixels inside the padding interval
// [padLow, padHigh] out of the minimum and maximum and read them as the minimum (as the maximum when
// inverting), so that padding becomes 0. The sample is truncated toward zero and stored as its low 16
// bits.
//
// Images narrower or lower than 2 pixels, and scales below 1 or not finite, give the empty image.
class DownSampling {
public:
    static void Unsigned(int nx, int ny, const std::uint16_t* pixels, bool invert, double scale, Image16& out);
    static void UnsignedPadded(int nx, int ny, const std::uint16_t* pixels, int padLow, int padHigh, bool invert,
                               double scale, Image16& out);
    static void Signed(int nx, int ny, const std::int16_t* pixels, bool invert, double scale, Image16& out);
    static void SignedPadded(int nx, int ny, const std::int16_t* pixels, int padLow, int padHigh, bool invert,
                             double scale, Image16& out);

    // Chooses the variant by the image's pixel type and padding flag, inverting MONOCHROME1 images; the
    // padding interval runs between the padding value and range in either order. Another pixel type, or
    // no pixels, leaves out untouched.
    static void DownSampleByPixelType(const TgmImage& image, double scale, Image16& out);
};

} // namespace tergum
