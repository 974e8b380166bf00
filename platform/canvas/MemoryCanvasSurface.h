#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/CanvasSurface.h"

// A canvas surface in memory: the pixels (0x00RRGGBB) of a canvas of the bounds' size, which the tests of
// the renderer read back, and a count of the pictures put.
class MemoryCanvasSurface : public CanvasSurface {
public:
    // A canvas of the size, every pixel the fill colour.
    MemoryCanvasSurface(int width, int height, std::uint32_t fill);

    CanvasBounds bounds() const override { return itsBounds; }
    bool putImage(const CanvasImage& image, int x, int y) override;

    std::uint32_t pixel(int x, int y) const {
        return itsPixels[static_cast<std::size_t>(y) * itsBounds.width + x];
    }
    const std::vector<std::uint32_t>& pixels() const { return itsPixels; }
    int putCount() const { return itsPutCount; }

private:
    CanvasBounds itsBounds;
    std::vector<std::uint32_t> itsPixels;
    int itsPutCount = 0;
};
