/*
 * Shrinks a 16-bit image by bilinear interpolation and shifts the result so that the lowest source
 * value becomes 0, or the highest does when inverted. DownSampleByPixelType picks the sample type
 * and padding mode from the image, and the four typed entry points forward to one template. That
 * template first scans the whole source for its value range, then interpolates each output pixel
 * from a 2 x 2 block. Padding pixels are kept out of the range and replaced while reading, so they
 * come out as 0 in either mode.
 */
#include "tergum/imaging/DownSampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tergum {

namespace {

// low <= v <= low + span, in one unsigned comparison.
inline bool InInterval(int v, int low, std::uint32_t span) {
    // A value below low wraps to a huge unsigned number and fails the same test: for 10 to 20 the
    // span is 10, 15 gives 5 and passes, 9 gives 4294967295 and fails.
    return static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(low) <= span;
}

template <class Sample, bool Padded>
void Sample2x2(int nx, int ny, const Sample* pixels, int padLow, int padHigh, bool invert, double scale,
               Image16& out) {
    // Every output pixel reads two columns and two rows, hence the minimum size of 2. NaN needs
    // the isfinite test, as it would pass scale < 1.0. Refused input leaves out empty, not
    // unchanged.
    if (nx < 2 || ny < 2 || pixels == nullptr || !std::isfinite(scale) || scale < 1.0) {
        Image16 empty;
        out.Swap(empty);
        return;
    }
    if (Padded && padLow > padHigh) {
        // An empty interval: no pixel is padding.
        Sample2x2<Sample, false>(nx, ny, pixels, 0, 0, invert, scale, out);
        return;
    }
    const std::uint32_t padSpan = static_cast<std::uint32_t>(padHigh) - static_cast<std::uint32_t>(padLow);
    // Sizes are truncated: 5 columns at scale 2 give 2, sampled at x = 0 and x = 2.
    Image16 result(static_cast<int>(nx / scale), static_cast<int>(ny / scale));
    const std::size_t count = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);

    int minimum;
    int maximum;
    if constexpr (!Padded) {
        // A plain loop over values, which the compiler turns into vector minimum and maximum.
        minimum = std::numeric_limits<Sample>::max();
        maximum = std::numeric_limits<Sample>::min();
        for (std::size_t i = 0; i < count; ++i) {
            const int v = pixels[i];
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    } else {
        // Only pixels outside the padding interval count; with none, the start values remain. A padding
        // pixel is read as the start value of each search, so the loop has no branch to vectorise around.
        constexpr int kHighest = std::numeric_limits<Sample>::max();
        constexpr int kLowest = std::numeric_limits<Sample>::min();
        minimum = kHighest;
        maximum = kLowest;
        for (std::size_t i = 0; i < count; ++i) {
            const int v = pixels[i];
            const int padding = -static_cast<int>(InInterval(v, padLow, padSpan)); // all ones, or 0
            // The mask picks one of two values without branching: all ones selects the start
            // value, which cannot change the minimum, and 0 selects the pixel.
            minimum = std::min(minimum, (v & ~padding) | (kHighest & padding));
            maximum = std::max(maximum, (v & ~padding) | (kLowest & padding));
        }
    }
    const int range = maximum - minimum;
    // Chosen so that padding ends at 0: minimum - minimum when not inverted, range - (maximum -
    // minimum) when inverted. If every pixel is padding, the untouched start values still cancel
    // and the output is all 0.
    const int padReplacement = invert ? maximum : minimum;
    auto read = [&](std::size_t at) -> int {
        const int v = pixels[at];
        if constexpr (Padded) {
            if (InInterval(v, padLow, padSpan))
                return padReplacement;
        }
        return v;
    };

    for (int i = 0; i < result.height; ++i) {
        double y = i * scale;
        // Row y0 + 1 is read below, so y0 may be at most ny - 2. With 5 rows at scale 1, the last
        // y of 4 moves to 3. The columns follow the same rule.
        if (static_cast<int>(y) >= ny - 1)
            y -= 1.0;
        const int y0 = static_cast<int>(y);
        const double fy = y - y0;
        const std::size_t row0 = static_cast<std::size_t>(y0) * static_cast<std::size_t>(nx);
        const std::size_t row1 = row0 + static_cast<std::size_t>(nx);
        std::uint16_t* target = result.rows[i];
        for (int j = 0; j < result.width; ++j) {
            double x = j * scale;
            if (static_cast<int>(x) >= nx - 1)
                x -= 1.0;
            const int x0 = static_cast<int>(x);
            const double fx = x - x0;
            const int p00 = read(row0 + x0);
            const int p10 = read(row0 + x0 + 1);
            const int p01 = read(row1 + x0);
            const int p11 = read(row1 + x0 + 1);
            const double left = p00 + fy * (p01 - p00);
            const double right = p10 + fy * (p11 - p10);
            // Interpolates down both columns, then across. The result lies between its four
            // inputs, so after the shift it stays within 0 to range, at most 65535 even for signed
            // samples. With minimum -100 and maximum 300, 50.75 becomes 150.75 and is stored as
            // 150, or as 249 when inverted.
            double v = left + fx * (right - left) - minimum;
            if (invert)
                v = range - v;
            target[j] = static_cast<std::uint16_t>(static_cast<long long>(v) & 0xFFFF);
        }
    }
    // Swapped in last, so out keeps its former image until the new one is complete.
    out.Swap(result);
}

} // namespace

void DownSampling::Unsigned(int nx, int ny, const std::uint16_t* pixels, bool invert, double scale, Image16& out) {
    Sample2x2<std::uint16_t, false>(nx, ny, pixels, 0, 0, invert, scale, out);
}

void DownSampling::UnsignedPadded(int nx, int ny, const std::uint16_t* pixels, int padLow, int padHigh, bool invert,
                                  double scale, Image16& out) {
    Sample2x2<std::uint16_t, true>(nx, ny, pixels, padLow, padHigh, invert, scale, out);
}

void DownSampling::Signed(int nx, int ny, const std::int16_t* pixels, bool invert, double scale, Image16& out) {
    Sample2x2<std::int16_t, false>(nx, ny, pixels, 0, 0, invert, scale, out);
}

void DownSampling::SignedPadded(int nx, int ny, const std::int16_t* pixels, int padLow, int padHigh, bool invert,
                                double scale, Image16& out) {
    Sample2x2<std::int16_t, true>(nx, ny, pixels, padLow, padHigh, invert, scale, out);
}

void DownSampling::DownSampleByPixelType(const TgmImage& image, double scale, Image16& out) {
    // Returns with out untouched, as does a pixel type other than the two handled below, so a
    // caller cannot take a filled out as proof of a conversion.
    if (image.pixelData == nullptr)
        return;
    const bool invert = image.photoInterpretation == TgmMonochrome1;
    // The two padding values may come in either order. Sorting them keeps the interval from being
    // empty, which the template would treat as no padding at all.
    const int padLow = std::min(image.pixelPaddingValue, image.pixelPaddingRange);
    const int padHigh = std::max(image.pixelPaddingValue, image.pixelPaddingRange);
    if (image.pixelType == TgmUnsigned16) {
        if (image.hasPixelPadding)
            UnsignedPadded(image.nx, image.ny, image.pixelData, padLow, padHigh, invert, scale, out);
        else
            Unsigned(image.nx, image.ny, image.pixelData, invert, scale, out);
    } else if (image.pixelType == TgmSigned16) {
        // Signed samples are the same 16-bit words read with their sign.
        const auto* signedPixels = reinterpret_cast<const std::int16_t*>(image.pixelData);
        if (image.hasPixelPadding)
            SignedPadded(image.nx, image.ny, signedPixels, padLow, padHigh, invert, scale, out);
        else
            Signed(image.nx, image.ny, signedPixels, invert, scale, out);
    }
}

} // namespace tergum
