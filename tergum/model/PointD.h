#pragma once

namespace tergum {

// A point of a contour: x is the column and y the row, as doubles. Points are equal when both
// coordinates are exactly equal.
struct PointD {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const PointD& other) const { return x == other.x && y == other.y; }
    bool operator!=(const PointD& other) const { return !(*this == other); }
};

} // namespace tergum
