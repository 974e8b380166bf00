#pragma once

#include <cstdint>

namespace gdi {

// The pixels of an ellipse inscribed in a box: (x, y) belongs to it when the pixel centre
// (x + 0.5, y + 0.5) lies inside or on the ellipse that touches the box's four sides. Right and bottom
// are therefore exclusive. Computed exactly in integers, so that every box, however large, gives the same
// answer row by row and point by point.
class EllipseShape {
public:
    // The box is ordered first; an empty box has no pixels.
    EllipseShape(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

    bool empty() const { return empty_; }
    std::int64_t left() const { return left_; }
    std::int64_t top() const { return top_; }
    std::int64_t right() const { return right_; }
    std::int64_t bottom() const { return bottom_; }

    // The pixels of row y, first to last (inclusive); false when the row has none.
    bool row(std::int64_t y, std::int64_t& first, std::int64_t& last) const;
    bool contains(std::int64_t x, std::int64_t y) const;

private:
    std::int64_t left_, top_, right_, bottom_;
    bool empty_;
};

} // namespace gdi
