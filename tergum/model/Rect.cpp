/*
 * Computes the overlap of two rectangles from their exclusive edges.
 */
#include "tergum/model/Rect.h"

#include <algorithm>

namespace tergum {

Rect Rect::Intersect(const Rect& other) const {
    // Computed wide, so that rectangles near the int range cannot overflow.
    const long long left = std::max(x, other.x);
    const long long top = std::max(y, other.y);
    const long long right = std::min(static_cast<long long>(x) + width, static_cast<long long>(other.x) + other.width);
    const long long bottom =
        std::min(static_cast<long long>(y) + height, static_cast<long long>(other.y) + other.height);
    // Equal edges count as an overlap: with widths of 10 at x = 0 and x = 10, left and right are
    // both 10, giving width 0 at column 10.
    if (right >= left && bottom >= top)
        return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top));
    return Rect();
}

} // namespace tergum
