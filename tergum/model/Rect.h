#pragma once

namespace tergum {

// An integer rectangle: left column, top row and, stored in this order, height and width. Right and
// bottom (x + width, y + height) are exclusive. A cleared rectangle is all zeros.
struct Rect {
    int x = 0;
    int y = 0;
    int height = 0;
    int width = 0;

    Rect() = default;
    Rect(int left, int top, int w, int h) : x(left), y(top), height(h), width(w) {}

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Rect& other) const {
        return x == other.x && y == other.y && height == other.height && width == other.width;
    }

    // The common part: (larger x, larger y, smaller right - larger x, smaller bottom - larger y) when
    // it is not negative in either direction (rectangles that only touch give a zero-sized result on
    // the touching line); all zeros otherwise.
    Rect Intersect(const Rect& other) const;
};

} // namespace tergum
