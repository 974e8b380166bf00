#pragma once

#include <algorithm>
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

// The pixels of RasterLine that lie inside [0, width) x [0, height), in the same order, found without
// walking the parts of the line outside: after k steps along the major axis the line has made
// (major / 2 + k x minor) / major steps along the minor one. The cost is bounded by the box.
template <class Plot> void RasterLineInBox(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot) {
    if (width <= 0 || height <= 0)
        return;
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = std::llabs(static_cast<long long>(y1) - y0);
    const bool steep = dx < dy;
    const long long major = steep ? dy : dx;
    const long long minor = steep ? dx : dy;
    const long long a0 = steep ? y0 : x0; // along the major axis
    const long long b0 = steep ? x0 : y0;
    const int sa = (steep ? y1 < y0 : x1 < x0) ? -1 : 1;
    const int sb = (steep ? x1 < x0 : y1 < y0) ? -1 : 1;
    const long long aSize = steep ? height : width;
    const long long bSize = steep ? width : height;
    // Steps k whose major coordinate a0 + sa k lies in [0, aSize).
    long long kLow = sa > 0 ? -a0 : a0 - (aSize - 1);
    long long kHigh = sa > 0 ? aSize - 1 - a0 : a0;
    kLow = std::max(kLow, 0LL);
    kHigh = std::min(kHigh, major);
    for (long long k = kLow; k <= kHigh; ++k) {
        const long long along = major == 0 ? 0
                                           : static_cast<long long>((static_cast<unsigned __int128>(major / 2) +
                                                                     static_cast<unsigned __int128>(k) *
                                                                         static_cast<unsigned __int128>(minor)) /
                                                                    static_cast<unsigned __int128>(major));
        const long long b = b0 + sb * along;
        if (b < 0 || b >= bSize)
            continue;
        const long long a = a0 + sa * k;
        if (steep)
            plot(static_cast<int>(b), static_cast<int>(a));
        else
            plot(static_cast<int>(a), static_cast<int>(b));
    }
}

} // namespace tergum
