#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/EllipseShape.h"

#include <cstdint>
#include <vector>

namespace gdi {

// Paints pixel runs, lines and ellipses into a bitmap, clipped to a rectangle inside it. Every pixel a
// primitive covers is painted exactly once, so that an exclusive-or mix drawn twice restores the bitmap.
// Coordinates are 64-bit: shapes far outside the bitmap cost only the rows and columns that are visible.
class Painter {
public:
    // A device value and the mix mode (R2_*) that combines it with the pixels below.
    struct Ink {
        std::uint32_t value;
        int mix;
    };
    // The part of an ellipse outline an arc keeps: the counter-clockwise sweep from `start` over `extent`
    // radians (angles measured with y upwards, from the ellipse centre).
    struct Sweep {
        double centreX, centreY, start, extent;
        bool full;
        bool keeps(std::int64_t x, std::int64_t y) const;
    };

    Painter(Bitmap& bitmap, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
    explicit Painter(Bitmap& bitmap) : Painter(bitmap, 0, 0, bitmap.width(), bitmap.height()) {}

    bool nothingVisible() const { return left_ >= right_ || top_ >= bottom_; }
    std::int64_t clipTop() const { return top_; }
    std::int64_t clipBottom() const { return bottom_; }

    // Pixels left <= x < right of row y.
    void run(std::int64_t y, std::int64_t left, std::int64_t right, const Ink& ink);
    // A one-pixel line without its end pixel. `dashes` (on, off, on, off ... lengths) or null for solid;
    // `phase` counts the pixels drawn since the pattern started and is advanced by the line's length; gaps
    // are painted with `gap` when it is not null.
    void thinLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const Ink& ink,
                  const std::vector<int>* dashes, std::int64_t& phase, const Ink* gap);
    // A line of the given width with round ends, end pixel included.
    void wideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int width, const Ink& ink);
    // Ellipse in a box: the outline with `pen` (thin when width <= 1, else a band of that width, inside
    // the box for an inside-frame pen), the inside with `brush`; either may be null. `sweep` limits the
    // outline to an arc.
    void ellipse(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, const Ink* pen,
                 int penWidth, bool insideFrame, const Ink* brush, const Sweep* sweep);

private:
    void outlineRuns(std::int64_t y, std::int64_t left, std::int64_t right, const Ink& ink, const Sweep* sweep);

    Bitmap& bitmap_;
    std::int64_t left_, top_, right_, bottom_;
};

} // namespace gdi
