/*
 * Overwrites narrow bands along the image border with the image's smallest value, in place, for
 * manufacturers whose profile asks for it. RemoveShutter runs BandPass from three sides: the one
 * opposite the chest wall, the top and the bottom. The passes share the pixels and one minimum
 * taken beforehand, so what one pass clears counts as background for the next.
 */
#include "tergum/anatomy/ShutterRemoval.h"

#include <vector>

#include "tergum/anatomy/HistogramThresholds.h"
#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/PictureDump.h"
#include "tergum/settings/ManufacturerProfile.h"

namespace tergum {

namespace {

// The band's mean must lie within these factors of the reference, taken as single-precision values and
// multiplied in double precision.
constexpr double kLowFactor = static_cast<double>(0.7f);
constexpr double kHighFactor = static_cast<double>(1.3f);

} // namespace

void ShutterRemoval::BandPass(std::uint16_t* origin, std::ptrdiff_t lineStep, std::ptrdiff_t positionStep, int lines,
                              int length, int longest, int minimum) {
    if (lines <= 0 || length < 2)
        return;
    // The two steps let one routine serve any side: position 0 lies on the border and positionStep
    // leads inward, so it is -1 when starting from the last column.
    auto at = [&](int line, int position) -> std::uint16_t& { return origin[line * lineStep + position * positionStep]; };
    const int background = minimum + 1; // samples below it are background
    std::vector<int> band(static_cast<std::size_t>(lines), 0);
    std::vector<long long> mean(static_cast<std::size_t>(lines), 0);
    int reference = -1;
    for (int line = 0; line < lines; ++line) {
        int t = 0;
        long long sum = 0;
        // Two background samples in a row end the band; a single one is counted in. With a minimum
        // of 0, the samples 9 9 0 9 0 0 give t = 4 and a mean of 27 / 4 = 6. Stopping at length -
        // 1 keeps position + 1 inside the line.
        for (int position = 0; position < length - 1; ++position) {
            if (at(line, position) < background && at(line, position + 1) < background)
                break;
            sum += at(line, position);
            ++t;
        }
        band[static_cast<std::size_t>(line)] = t;
        mean[static_cast<std::size_t>(line)] = t > 0 ? sum / t : 0;
        // The reference is the shortest band that is not empty, the first on ties.
        if (t > 0 && (reference < 0 || t < band[static_cast<std::size_t>(reference)]))
            reference = line;
    }
    if (reference < 0)
        return;
    long long r = mean[static_cast<std::size_t>(reference)];
    std::vector<char> marked(static_cast<std::size_t>(lines), 0);
    for (int line = 0; line < lines; ++line) {
        const int t = band[static_cast<std::size_t>(line)];
        const long long m = mean[static_cast<std::size_t>(line)];
        const double rd = static_cast<double>(r);
        if (t > 0 && t < 0.25 * length && t <= longest && kLowFactor * rd <= static_cast<double>(m) &&
            static_cast<double>(m) <= kHighFactor * rd) {
            marked[static_cast<std::size_t>(line)] = 1;
            // The reference drifts with the accepted lines, so the line order matters: r = 1000
            // accepts means of 700 to 1300, and after a mean of 1200 it is 1100.
            r = (m + r) / 2;
        }
    }
    for (int line = 0; line < lines; ++line) {
        if (!marked[static_cast<std::size_t>(line)])
            continue;
        for (int position = 0; position < band[static_cast<std::size_t>(line)]; ++position) {
            std::uint16_t& sample = at(line, position);
            if (sample <= minimum)
                break;
            sample = static_cast<std::uint16_t>(minimum);
        }
    }
}

bool ShutterRemoval::RemoveShutter(const TgmImage& image, Image16& working) {
    const ShutterBehaviour behaviour = ManufacturerProfile::ResolveShutter(image.manufacturer);
    const int code = static_cast<int>(behaviour);
    if (code > static_cast<int>(ShutterBehaviour::NotFound))
        Diagnostics::Log(0, "Shutter Protocol Search Caused a Crash -- This Should Never Happen!!!");
    const bool remove = behaviour == ShutterBehaviour::Remove;
    Diagnostics::Log(1, "TGMEngine::RemoveShutter(): shutterRemoval=%d", remove ? 1 : 0);
    if (!remove || working.Empty())
        return false;

    const int width = working.width;
    const int height = working.height;
    const int minimum = HistogramThresholds::Minimum(working);
    std::uint16_t* pixels = working.pixels;
    // A signed wide type, since the steps may be negative and (height - 1) * w may exceed int.
    const std::ptrdiff_t w = width;
    // Rows from the side opposite the chest wall.
    if (image.chestWallSide == TgmRight)
        BandPass(pixels, w, 1, height, width, width, minimum);
    else
        BandPass(pixels + (w - 1), w, -1, height, width, width, minimum);
    // Columns from the top, then from the bottom.
    BandPass(pixels, 1, w, width, height, height, minimum);
    BandPass(pixels + (height - 1) * w, 1, -w, width, height, height, minimum);
    PictureDump::Image("ShutterRemoved", working);
    // True means that the passes ran, not that a band was found.
    return true;
}

} // namespace tergum
