#include "platform/gdi/EllipseShape.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

// Box sides reach 2^32 - 1, so the products below need all of 128 unsigned bits.
using Wide = unsigned __int128;

// Largest v >= 0 with v * v * scale <= limit (scale > 0).
std::int64_t largestRoot(Wide limit, Wide scale) {
    const Wide bound = limit / scale;
    auto v = std::int64_t(std::sqrt(double(bound)));
    while (v > 0 && Wide(v) * Wide(v) > bound)
        --v;
    while (Wide(v + 1) * Wide(v + 1) <= bound)
        ++v;
    return v;
}

} // namespace

EllipseShape::EllipseShape(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
    : left_(std::min(left, right)), top_(std::min(top, bottom)), right_(std::max(left, right)),
      bottom_(std::max(top, bottom)), empty_(left == right || top == bottom) {}

// In doubled coordinates X = 2x + 1 - (left + right), Y = 2y + 1 - (top + bottom), A = right - left,
// B = bottom - top, the pixel belongs when X²B² + Y²A² <= A²B².
bool EllipseShape::row(std::int64_t y, std::int64_t& first, std::int64_t& last) const {
    if (empty_ || y < top_ || y >= bottom_)
        return false;
    const std::int64_t ySigned = 2 * y + 1 - (top_ + bottom_); // |ySigned| < b for rows inside the box
    const std::uint64_t yy = std::uint64_t(ySigned < 0 ? -ySigned : ySigned);
    const std::uint64_t a = std::uint64_t(right_ - left_), b = std::uint64_t(bottom_ - top_);
    // |X| <= xmax, and X has the parity of 1 - (left + right). Boxes under 2^15 pixels a side (all
    // real ones) stay within 64 bits.
    std::int64_t xmax;
    if (a < (1u << 15) && b < (1u << 15)) {
        const std::uint64_t bound = a * a * (b * b - yy * yy) / (b * b);
        xmax = std::int64_t(std::sqrt(double(bound)));
        while (xmax > 0 && std::uint64_t(xmax) * std::uint64_t(xmax) > bound)
            --xmax;
        while (std::uint64_t(xmax + 1) * std::uint64_t(xmax + 1) <= bound)
            ++xmax;
    } else {
        xmax = largestRoot(Wide(a) * Wide(a) * (Wide(b) * Wide(b) - Wide(yy) * Wide(yy)), Wide(b) * Wide(b));
    }
    const bool odd = ((1 - (left_ + right_)) & 1) != 0;
    if (((xmax & 1) != 0) != odd)
        --xmax;
    if (xmax < 0)
        return false;
    first = (-xmax + left_ + right_ - 1) / 2;
    last = (xmax + left_ + right_ - 1) / 2;
    return true;
}

bool EllipseShape::contains(std::int64_t x, std::int64_t y) const {
    std::int64_t first, last;
    return row(y, first, last) && x >= first && x <= last;
}

} // namespace gdi
