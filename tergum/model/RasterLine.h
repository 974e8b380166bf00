#pragma once

#include <cstdlib>

namespace tergum {

// The integer Bresenham line from (x0, y0) to (x1, y1), both ends included: plot(x, y) is called for
// each of the max(|dx|, |dy|) + 1 pixels, in order from the first end. Masks and diagnostic pictures
// draw their lines with it, so both set the same pixels.
template <class Plot> void RasterLine(int x0, int y0, int x1, int y1, Plot&& plot) {
    const int sx = x1 < x0 ? -1 : 1;
    const int sy = y1 < y0 ? -1 : 1;
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = std::llabs(static_cast<long long>(y1) - y0);
    const bool steep = dx < dy;
    const long long major = steep ? dy : dx;
    const long long minor = steep ? dx : dy;
    long long error = major / 2;
    long long x = x0; // wide, so that the step after the last pixel cannot overflow
    long long y = y0;
    for (long long step = 0; step <= major; ++step) {
        plot(static_cast<int>(x), static_cast<int>(y));
        error += minor;
        if (steep)
            y += sy;
        else
            x += sx;
        if (error >= major) {
            if (steep)
                x += sx;
            else
                y += sy;
            error -= major;
        }
    }
}

} // namespace tergum
