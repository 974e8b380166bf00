/*
 * Paints by cutting each picture to the canvas and copying what is left, pixel by pixel, into one
 * row-major array.
 */
#include "platform/canvas/MemoryCanvasSurface.h"

#include <algorithm>

MemoryCanvasSurface::MemoryCanvasSurface(int width, int height, std::uint32_t fill)
    : itsPixels(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), fill) {
    itsBounds.width = std::max(width, 0);
    itsBounds.height = std::max(height, 0);
}

bool MemoryCanvasSurface::putImage(const CanvasImage& image, int x, int y) {
    ++itsPutCount;
    const int left = std::max(x, 0), top = std::max(y, 0);
    // With x = -2, a picture 5 wide and a canvas 10 wide, columns 0 to 2 take picture columns 2 to
    // 4.
    const int right = std::min(x + image.width, itsBounds.width);
    const int bottom = std::min(y + image.height, itsBounds.height);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            itsPixels[static_cast<std::size_t>(row) * itsBounds.width + column] = image.colorAt(column - x, row - y);
    return true;
}
