/*
 * Keeps a small RGB picture in one byte array and draws outlines on it. A picture starts black or
 * as a contrast-stretched grey copy of a 16-bit image. Rectangles are drawn through DrawLine,
 * which clips and rasterises, while ellipses are sampled point by point; both end in Set, whose
 * bounds check keeps the drawing inside the array. A non-positive size leaves width and height at
 * 0, so reads give black and drawing changes nothing.
 */
#include "tergum/diagnostics/RgbRaster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tergum/model/RasterLine.h"

namespace tergum {

namespace {

// Liang-Barsky clipping of the segment to [xMin, xMax] x [yMin, yMax]; false when nothing is left.
bool Clip(double& x0, double& y0, double& x1, double& y1, double xMin, double yMin, double xMax, double yMax) {
    // The part kept is the parameter range t0 to t1 along the segment, which each of the four
    // edges may narrow. A negative p means the segment enters across that edge and raises t0, a
    // positive one that it leaves and lowers t1. From x0 = -5 to x1 = 5 with xMin = -1, t is -4 /
    // -10 = 0.4, so the line starts at x = -1.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xMin, xMax - x0, y0 - yMin, yMax - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge lies wholly on one side of it, and p cannot be divided
        // by.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The start is held aside because x1 and y1 are still computed from the old x0 and y0.
    const double startX = x0 + t0 * dx;
    const double startY = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = startX;
    y0 = startY;
    return true;
}

} // namespace

Rgb RgbRaster::Colour(int index) {
    switch (index) {
    case 0:
        return {255, 0, 0};
    case 1:
        return {255, 128, 0};
    case 2:
        return {255, 255, 0};
    case 3:
        return {0, 255, 0};
    case 5:
        return {128, 0, 128};
    default:
        return {0, 0, 255};
    }
}

RgbRaster::RgbRaster(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    width_ = width;
    height_ = height;
    bytes_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u, 0);
}

RgbRaster RgbRaster::FromGrey(const Image16& image) {
    RgbRaster raster(image.width, image.height);
    if (image.Empty())
        return raster;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const auto [low, high] = std::minmax_element(image.pixels, image.pixels + count);
    const int minimum = *low;
    const int range = *high - minimum;
    if (range == 0)
        return raster; // a flat image has no contrast to show
    const double factor = 255.0 / range;
    std::uint8_t* out = raster.bytes_.data();
    for (std::size_t i = 0; i < count; ++i) {
        // With samples from 100 to 610 the factor is 0.5, and a sample of 355 gives 127.5, stored
        // as 127.
        const auto grey = static_cast<std::uint8_t>((image.pixels[i] - minimum) * factor);
        out[3 * i] = grey;
        out[3 * i + 1] = grey;
        out[3 * i + 2] = grey;
    }
    return raster;
}

Rgb RgbRaster::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3u;
    return {bytes_[at], bytes_[at + 1], bytes_[at + 2]};
}

void RgbRaster::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3u;
    bytes_[at] = colour.red;
    bytes_[at + 1] = colour.green;
    bytes_[at + 2] = colour.blue;
}

void RgbRaster::DrawLine(double x0, double y0, double x1, double y1, Rgb colour) {
    // A NaN or infinity would pass through the clipping arithmetic to lround, which has no usable
    // value for it.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    // Clip just outside the picture, so that rounding keeps the pixels on its edges.
    if (!Clip(x0, y0, x1, y1, -1.0, -1.0, width_, height_))
        return;
    RasterLine(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
               static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)),
               [&](int x, int y) { Set(x, y, colour); });
}

void RgbRaster::DrawRectangle(double x, double y, double width, double height, Rgb colour) {
    const double left = x;
    const double top = y;
    const double right = x + width;
    const double bottom = y + height;
    DrawLine(left, top, right, top, colour);
    DrawLine(right, top, right, bottom, colour);
    DrawLine(right, bottom, left, bottom, colour);
    DrawLine(left, bottom, left, top, colour);
}

void RgbRaster::DrawEllipse(double left, double top, double width, double height, Rgb colour) {
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height))
        return;
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    const double cx = left + rx;
    const double cy = top + ry;
    if (cx + rx < -1.0 || cy + ry < -1.0 || cx - rx > width_ || cy - ry > height_)
        return;
    // Enough samples to leave no gap in the outline.
    const int steps = static_cast<int>(std::clamp(8.0 * (std::fabs(rx) + std::fabs(ry)), 16.0, 8192.0));
    // An ellipse with rx = ry = 5 gets 80 samples for an outline about 31 pixels long;
    // neighbouring samples often hit the same pixel, which does no harm.
    for (int i = 0; i < steps; ++i) {
        const double angle = 2.0 * M_PI * i / steps;
        Set(static_cast<int>(std::lround(cx + rx * std::cos(angle))),
            static_cast<int>(std::lround(cy + ry * std::sin(angle))), colour);
    }
}

} // namespace tergum
