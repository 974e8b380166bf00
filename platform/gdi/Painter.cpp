/*
 * Draws lines and ellipses by reducing them to horizontal pixel runs, which run() clips and mixes
 * into the bitmap's 24-bit, 8-bit or 1-bit rows. Thin lines step along their longer axis, while
 * wide lines and ellipses work out intervals row by row; outline pieces of an arc are tested pixel
 * by pixel. The constructor cuts the clip rectangle to the bitmap, and the row access in run()
 * relies on that. The shapes also limit their loops to this rectangle, so that far-off coordinates
 * cost little. The bitmap is held by reference and must outlive the painter.
 */
#include "platform/gdi/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdi {

namespace {

// With the pen byte p fixed, mix mode m (its truth table in bits 0..3, bit index 2p + d) turns a
// destination byte d into (d & x) | (~d & y) = y ^ (d & (x ^ y)).
struct ByteMix {
    BYTE x, y;
    ByteMix(int mode, BYTE p) {
        // The R2_* modes count from 1. R2_XORPEN is 7, so its table is 6, binary 0110: x becomes
        // ~p and y becomes p, and the mix gives p ^ d.
        const int table = mode - 1;
        const auto all = [table](int bit) { return BYTE((table >> bit) & 1 ? 0xFF : 0x00); };
        x = BYTE((p & all(3)) | (~p & all(1)));
        y = BYTE((p & all(2)) | (~p & all(0)));
    }
    BYTE operator()(BYTE d) const { return BYTE(y ^ (d & (x ^ y))); }
};

constexpr double twoPi = 6.283185307179586476925286766559;

} // namespace

bool Painter::Sweep::keeps(std::int64_t x, std::int64_t y) const {
    if (full)
        return true;
    // The test point is the pixel's centre, and y is negated because rows count downwards while
    // the angles run upwards.
    double angle = std::atan2(-(double(y) + 0.5 - centreY), double(x) + 0.5 - centreX) - start;
    angle = std::fmod(angle, twoPi);
    // fmod keeps the sign of its first argument, so a negative angle needs one more turn. With
    // start at 3/2 pi, a pixel at angle 0 gives -3/2 pi, which becomes 1/2 pi and is kept if
    // extent is at least that.
    if (angle < 0)
        angle += twoPi;
    return angle <= extent;
}

// A rectangle that misses the bitmap leaves left_ >= right_ or top_ >= bottom_; nothingVisible()
// reports this and run() then paints nothing.
Painter::Painter(Bitmap& bitmap, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
    : bitmap_(bitmap), left_(std::max<std::int64_t>(left, 0)), top_(std::max<std::int64_t>(top, 0)),
      right_(std::min<std::int64_t>(right, bitmap.width())), bottom_(std::min<std::int64_t>(bottom, bitmap.height())) {}

void Painter::run(std::int64_t y, std::int64_t left, std::int64_t right, const Ink& ink) {
    if (y < top_ || y >= bottom_)
        return;
    left = std::max(left, left_);
    right = std::min(right, right_);
    if (left >= right)
        return;
    BYTE* row = bitmap_.row(int(y));
    // After clipping, both ends lie within the bitmap's width, so the narrowing loses nothing.
    const int x0 = int(left), x1 = int(right);
    switch (bitmap_.bitsPerPixel()) {
    case 24: {
        const BYTE b = BYTE(ink.value), g = BYTE(ink.value >> 8), r = BYTE(ink.value >> 16);
        BYTE* p = row + 3 * x0;
        BYTE* end = row + 3 * x1;
        if (ink.mix == R2_COPYPEN) {
            // Four pixels at a time as three 32-bit words, then the rest.
            const std::uint32_t w0 = b | (g << 8) | (r << 16) | (std::uint32_t(b) << 24);
            const std::uint32_t w1 = g | (r << 8) | (b << 16) | (std::uint32_t(g) << 24);
            const std::uint32_t w2 = r | (b << 8) | (g << 16) | (std::uint32_t(r) << 24);
            // Stored low byte first, the words read b g r b, g r b g, r b g r, a pattern that
            // repeats every 12 bytes. memcpy is used because a pixel may start at an address that
            // is not a multiple of four.
            for (; end - p >= 12; p += 12) {
                std::memcpy(p, &w0, 4);
                std::memcpy(p + 4, &w1, 4);
                std::memcpy(p + 8, &w2, 4);
            }
            for (; p < end; p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        } else {
            const ByteMix mb(ink.mix, b), mg(ink.mix, g), mr(ink.mix, r);
            for (; p < end; p += 3) {
                p[0] = mb(p[0]);
                p[1] = mg(p[1]);
                p[2] = mr(p[2]);
            }
        }
        break;
    }
    case 8: {
        if (ink.mix == R2_COPYPEN) {
            std::fill(row + x0, row + x1, BYTE(ink.value));
        } else {
            const ByteMix m(ink.mix, BYTE(ink.value));
            for (BYTE* p = row + x0; p < row + x1; ++p)
                *p = m(*p);
        }
        break;
    }
    default: {
        // The ink's low bit is spread over a whole byte, so that one mix handles up to eight
        // pixels.
        const ByteMix m(ink.mix, ink.value & 1 ? 0xFF : 0x00);
        for (int x = x0; x < x1;) {
            const int byte = x >> 3;
            const int last = std::min(x1, (byte + 1) * 8); // exclusive, within this byte
            // The leftmost pixel is the top bit. For x = 3 and last = 6 in byte 0 the mask is 0x1F
            // & 0xFC = 0x1C, which is pixels 3, 4 and 5; the bits outside it keep their old
            // values.
            const BYTE mask = BYTE((0xFFu >> (x & 7)) & ~(0xFFu >> (last - byte * 8)));
            row[byte] = BYTE((m(row[byte]) & mask) | (row[byte] & ~mask));
            x = last;
        }
    }
    }
}

void Painter::thinLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const Ink& ink,
                       const std::vector<int>* dashes, std::int64_t& phase, const Ink* gap) {
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const std::int64_t steps = xMajor ? adx : ady; // pixels drawn: the end is left out
    const std::int64_t startPhase = phase;
    // Advanced before any return, so that a dash pattern runs on correctly into the next line even
    // when this one is out of sight.
    phase += steps;
    if (steps == 0 || nothingVisible())
        return;
    const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t minorDelta = xMajor ? ady : adx;
    const std::int64_t lo = xMajor ? left_ : top_, hi = xMajor ? right_ : bottom_;
    const std::int64_t minorLo = xMajor ? top_ : left_, minorHi = xMajor ? bottom_ : right_;

    // Steps whose major coordinate is visible.
    std::int64_t first, end;
    if (majorStep > 0) {
        first = lo - major0;
        end = hi - major0;
    } else {
        // Here step i lies at major0 - i. From major0 = 10 with lo = 2 and hi = 8, first is 3 and
        // end is 9, which are the coordinates 7 down to 2.
        first = major0 - hi + 1;
        end = major0 - lo + 1;
    }
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, steps);
    if (first >= end)
        return;

    // Minor offset of step i: the nearest pixel to i * minorDelta / steps, halves going to the smaller
    // coordinate: floor((2 i minorDelta + c) / (2 steps)) with c = steps - 1 going up, steps going down.
    const std::int64_t twice = 2 * steps;
    // The product can exceed 64 bits for distant coordinates. From (0, 0) to (4, 2), step 1 gives
    // (4 + 3) / 8 = 0 and stays on row 0; towards (4, -2) it gives (4 + 4) / 8 = 1 and moves to
    // row -1. Both halves thus go to the smaller coordinate.
    const __int128 numerator = __int128(2) * first * minorDelta + (minorStep > 0 ? steps - 1 : steps);
    std::int64_t offset = std::int64_t(numerator / twice);
    std::int64_t rest = std::int64_t(numerator % twice);

    // A period of 0, from no dashes or an empty list, means a solid line and keeps the modulo
    // below from dividing by zero.
    std::int64_t period = 0;
    if (dashes)
        for (int length : *dashes)
            period += length;

    for (std::int64_t i = first; i < end; ++i) {
        const std::int64_t minor = minor0 + minorStep * offset;
        if (minor >= minorLo && minor < minorHi) {
            const Ink* use = &ink;
            if (period > 0) {
                // With dashes {3, 1} position 3 passes the first length, leaving at = 0 and on =
                // false, so it falls in the gap. A null gap ink leaves the pixel unpainted.
                std::int64_t at = (startPhase + i) % period;
                bool on = true;
                for (int length : *dashes) {
                    if (at < length)
                        break;
                    at -= length;
                    on = !on;
                }
                use = on ? &ink : gap;
            }
            if (use) {
                const std::int64_t major = major0 + majorStep * i;
                if (xMajor)
                    run(minor, major, major + 1, *use);
                else
                    run(major, minor, minor + 1, *use);
            }
        }
        // minorDelta is at most steps, so rest grows by at most twice and one subtraction is
        // enough.
        rest += 2 * minorDelta;
        if (rest >= twice) {
            rest -= twice;
            ++offset;
        }
    }
}

void Painter::wideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int width,
                       const Ink& ink) {
    // A pixel is painted when its point (x + e, y + e) lies within r of the segment: the union of the two
    // end discs and the band along the segment, which is convex, so each row gives one interval.
    constexpr double e = 1.0 / 256;
    const double r = width / 2.0;
    const double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy, length = std::sqrt(length2);
    const std::int64_t firstRow = std::max(top_, std::int64_t(std::floor(std::min(ay, by) - r - e)));
    const std::int64_t endRow = std::min(bottom_, std::int64_t(std::ceil(std::max(ay, by) + r)) + 1);
    for (std::int64_t y = firstRow; y < endRow; ++y) {
        const double py = double(y) + e;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        const auto disc = [&](double cx, double cy) {
            // A row that misses the disc has a negative h2 and leaves the interval as it was.
            const double h2 = r * r - (py - cy) * (py - cy);
            if (h2 >= 0) {
                const double h = std::sqrt(h2);
                lo = std::min(lo, cx - h);
                hi = std::max(hi, cx + h);
            }
        };
        disc(ax, ay);
        disc(bx, by);
        if (length2 > 0) {
            // 0 <= (px - ax) dx + (py - ay) dy <= length², |(px - ax) dy - (py - ay) dx| <= r length.
            double from = -HUGE_VAL, to = HUGE_VAL;
            const auto limit = [&](double coefficient, double constant, double low, double high) {
                // low <= coefficient * px + constant <= high
                if (coefficient == 0) {
                    // For a horizontal or vertical segment one condition does not depend on px: it
                    // either holds along the whole row or, through an infinite from, rules the
                    // band out.
                    if (constant < low || constant > high)
                        from = HUGE_VAL;
                    return;
                }
                double a = (low - constant) / coefficient, b = (high - constant) / coefficient;
                if (a > b)
                    std::swap(a, b);
                from = std::max(from, a);
                to = std::min(to, b);
            };
            // The first limit keeps the point between the two ends, the second within r to either
            // side. Both are scaled by the length, which avoids normalising the direction.
            limit(dx, -ax * dx + (py - ay) * dy, 0, length2);
            limit(dy, -ax * dy - (py - ay) * dx, -r * length, r * length);
            if (from <= to) {
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
        }
        if (lo > hi)
            continue;
        // Subtracting e settles ties. With width 2 and both ends at (0, 0), row 0 reaches from
        // about -1.004 to 0.996, so pixels -1 and 0 are painted, two and not three. The clamp
        // precedes the conversion because a double outside the 64-bit range cannot be converted;
        // run() does the exact clipping.
        const double left = std::max(std::ceil(lo - e), double(left_) - 1);
        const double right = std::min(std::floor(hi - e), double(right_));
        if (left <= right)
            run(y, std::int64_t(left), std::int64_t(right) + 1, ink);
    }
}

void Painter::outlineRuns(std::int64_t y, std::int64_t left, std::int64_t right, const Ink& ink,
                          const Sweep* sweep) {
    if (!sweep || sweep->full) {
        run(y, left, right, ink);
        return;
    }
    // Clipping comes before the loop, so that only visible columns pay for the angle test.
    left = std::max(left, left_);
    right = std::min(right, right_);
    for (std::int64_t x = left; x < right; ++x)
        if (sweep->keeps(x, y))
            run(y, x, x + 1, ink);
}

void Painter::ellipse(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, const Ink* pen,
                      int penWidth, bool insideFrame, const Ink* brush, const Sweep* sweep) {
    const EllipseShape box(left, top, right, bottom);
    if (box.empty() || nothingVisible())
        return;
    if (!pen || penWidth <= 1) {
        // The outline is the pixels of the set with a 4-neighbour outside it; the brush takes the rest.
        const std::int64_t from = std::max(box.top(), top_), to = std::min(box.bottom(), bottom_);
        // Rows y - 1, y and y + 1, each computed once.
        struct Row {
            bool has;
            std::int64_t first, last;
        };
        const auto rowAt = [&box](std::int64_t y) {
            Row r{};
            r.has = box.row(y, r.first, r.last);
            return r;
        };
        // The rows just outside the clip are computed too; otherwise the clip edge would be taken
        // for the ellipse's edge and get an outline.
        Row above = rowAt(from - 1), here = rowAt(from);
        for (std::int64_t y = from; y < to; ++y) {
            const Row below = rowAt(y + 1);
            const Row current = here, previous = above;
            above = here;
            here = below;
            if (!current.has)
                continue;
            const std::int64_t a = current.first, b = current.last;
            // If this row covers 1 .. 6, the one above 2 .. 5 and the one below 0 .. 7, the inside
            // is 2 .. 5 and the outline is pixels 1 and 6.
            std::int64_t inner0 = a + 1, inner1 = b - 1;
            if (previous.has) {
                inner0 = std::max(inner0, previous.first);
                inner1 = std::min(inner1, previous.last);
            } else {
                // Without a row above, every pixel here is outline. The steps that follow can only
                // shrink the inside, so it stays empty.
                inner1 = inner0 - 1;
            }
            if (below.has) {
                inner0 = std::max(inner0, below.first);
                inner1 = std::min(inner1, below.last);
            } else {
                inner1 = inner0 - 1;
            }
            if (inner0 > inner1) {
                // The whole row goes out as one run, since separate left and right pieces could
                // overlap and paint a pixel twice.
                if (pen)
                    outlineRuns(y, a, b + 1, *pen, sweep);
                continue;
            }
            if (brush)
                run(y, inner0, inner1 + 1, *brush);
            if (pen) {
                outlineRuns(y, a, inner0, *pen, sweep);
                outlineRuns(y, inner1 + 1, b + 1, *pen, sweep);
            }
        }
        return;
    }
    // A wide pen paints the band between two ellipses; the brush fills the inner one.
    const std::int64_t grow = insideFrame ? 0 : penWidth / 2, shrink = penWidth - grow;
    const EllipseShape outer(box.left() - grow, box.top() - grow, box.right() + grow, box.bottom() + grow);
    // When the band leaves no room for an inner ellipse, inner is never asked for a row and the
    // pen fills the outer one.
    const bool hasInner = box.right() - box.left() > 2 * shrink && box.bottom() - box.top() > 2 * shrink;
    const EllipseShape inner(box.left() + shrink, box.top() + shrink, box.right() - shrink, box.bottom() - shrink);
    const std::int64_t from = std::max(outer.top(), top_), to = std::min(outer.bottom(), bottom_);
    for (std::int64_t y = from; y < to; ++y) {
        std::int64_t a, b, c, d;
        if (!outer.row(y, a, b))
            continue;
        if (hasInner && inner.row(y, c, d)) {
            if (brush)
                run(y, c, d + 1, *brush);
            outlineRuns(y, a, c, *pen, sweep);
            outlineRuns(y, d + 1, b + 1, *pen, sweep);
        } else {
            outlineRuns(y, a, b + 1, *pen, sweep);
        }
    }
}

} // namespace gdi
