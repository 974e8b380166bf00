/*
 * Holds a mask as one block of bytes plus a table of pointers to its rows, and provides its
 * storage handling, pixel logic, measurements, region copies and drawing. The row table points
 * into the block, so each path that obtains a new block rebuilds the table, while swaps move both
 * together. Assignments and region copies prepare their result in a separate mask and swap it in.
 * Logic, thresholds and drawing write only 0 and 1, though several readers accept any non-zero
 * byte as set.
 */
#include "tergum/model/BinaryMask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "tergum/model/RasterLine.h"

namespace tergum {

// Must run after each change of buffer_'s storage or of the sizes; otherwise Row, At and Set would
// go through stale pointers.
void BinaryMask::FixRows() {
    maskRows_.resize(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        maskRows_[static_cast<std::size_t>(y)] =
            buffer_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

void BinaryMask::Allocate(int width, int height) {
    // Tested first because the overflow check below divides by height.
    if (width == 0 || height == 0) {
        Release();
        return;
    }
    if (width < 0 || height < 0 ||
        static_cast<std::size_t>(width) > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(height))
        throw std::bad_alloc();
    buffer_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    width_ = width;
    height_ = height;
    FixRows();
}

// Swapping with empty temporaries gives the memory back, whereas clear() would keep the capacity.
void BinaryMask::Release() {
    std::vector<std::uint8_t>().swap(buffer_);
    std::vector<std::uint8_t*>().swap(maskRows_);
    width_ = 0;
    height_ = 0;
}

BinaryMask::BinaryMask(int width, int height) { Allocate(width, height); }

BinaryMask::BinaryMask(const Image16& image, int threshold) : BinaryMask(image, threshold, Rect(0, 0, image.width, image.height)) {}

BinaryMask::BinaryMask(const Image16& image, int threshold, const Rect& rect) {
    Allocate(image.width, image.height);
    // Clipping lets rect reach beyond the image without reading or writing outside the rows.
    const Rect r = rect.Intersect(Rect(0, 0, image.width, image.height));
    for (int y = r.y; y < r.Bottom(); ++y) {
        const std::uint16_t* samples = image.rows[y];
        std::uint8_t* row = Row(y);
        // The comparison is made in int, so a threshold of 0 or less sets every tested pixel and
        // one above 65535 sets none.
        for (int x = r.x; x < r.Right(); ++x)
            row[x] = samples[x] >= threshold ? 1 : 0;
    }
}

BinaryMask::BinaryMask(const BinaryMask& other)
    : buffer_(other.buffer_), width_(other.width_), height_(other.height_) {
    // The table is rebuilt and not copied, since copied pointers would lead into the other mask's
    // buffer.
    FixRows();
}

BinaryMask::BinaryMask(BinaryMask&& other) noexcept { Swap(other); }

BinaryMask& BinaryMask::operator=(const BinaryMask& other) {
    if (this != &other) {
        // The copy is complete before this mask changes, so a failed allocation leaves the old
        // contents in place.
        BinaryMask copy(other);
        Swap(copy);
    }
    return *this;
}

BinaryMask& BinaryMask::operator=(BinaryMask&& other) noexcept {
    if (this != &other) {
        // Takes over the old contents and frees them at the end of the block, so other is left
        // empty and does not keep them.
        BinaryMask gone;
        Swap(gone);
        Swap(other);
    }
    return *this;
}

void BinaryMask::Swap(BinaryMask& other) noexcept {
    // Swapping vectors exchanges their heap blocks without moving elements, so the row pointers
    // stay valid beside their buffer.
    buffer_.swap(other.buffer_);
    maskRows_.swap(other.maskRows_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
}

int BinaryMask::CountSet() const {
    // Zeros are counted and subtracted, so bytes other than 1 count as set too.
    return static_cast<int>(buffer_.size() - static_cast<std::size_t>(std::count(buffer_.begin(), buffer_.end(), 0)));
}

void BinaryMask::Invert() {
    for (auto& p : buffer_)
        p = p == 0 ? 1 : 0;
}

void BinaryMask::OrWith(const BinaryMask& other) {
    if (!SameSize(other))
        return;
    for (std::size_t i = 0; i < buffer_.size(); ++i)
        buffer_[i] = (buffer_[i] != 0 || other.buffer_[i] != 0) ? 1 : 0;
}

void BinaryMask::AndWith(const BinaryMask& other) {
    if (!SameSize(other))
        return;
    for (std::size_t i = 0; i < buffer_.size(); ++i)
        buffer_[i] = (buffer_[i] != 0 && other.buffer_[i] != 0) ? 1 : 0;
}

void BinaryMask::AndNot(const BinaryMask& other) {
    if (!SameSize(other))
        return;
    for (std::size_t i = 0; i < buffer_.size(); ++i)
        buffer_[i] = (buffer_[i] != 0 && other.buffer_[i] == 0) ? 1 : 0;
}

PointD BinaryMask::CentreOfMass() const {
    const int count = CountSet();
    if (count == 0)
        return {};
    double sumX = 0.0;
    double sumY = 0.0;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = Row(y);
        long long rowCount = 0;
        for (int x = 0; x < width_; ++x) {
            if (row[x] == 1) {
                sumX += x;
                ++rowCount;
            }
        }
        // Every pixel of a row shares the same y, so it is added once per row. Set pixels (1, 0),
        // (3, 0) and (2, 3) give sums 6 and 3, hence the centre (2, 1).
        sumY += static_cast<double>(rowCount) * y;
    }
    return {sumX / count, sumY / count};
}

Rect BinaryMask::TightBounds(const Rect& rect) const {
    const Rect r = rect.Intersect(Bounds());
    int left = std::numeric_limits<int>::max();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = r.y; y < r.Bottom(); ++y) {
        const std::uint8_t* row = Row(y);
        for (int x = r.x; x < r.Right(); ++x) {
            if (row[x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                // Rows are visited downwards, so the first hit fixes top and the latest hit is
                // bottom. A top still at -1 after the loops means that nothing was set.
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
    }
    if (top < 0)
        return Rect();
    return Rect(left, top, right - left + 1, bottom - top + 1);
}

void BinaryMask::CopyRegion(const Rect& rect, int margin, BinaryMask& target) const {
    const Rect r = rect.Intersect(Bounds());
    if (r.width <= 0 || r.height <= 0 || margin < 0)
        return;
    // Computed in 64 bits because twice the margin can exceed an int. A 10 x 6 region with margin
    // 1 needs 12 x 8.
    const long long width = r.width + 2LL * margin;
    const long long height = r.height + 2LL * margin;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        throw std::bad_alloc();
    BinaryMask region;
    // A target that already has the right size lends its buffer, which saves an allocation. This
    // mask itself is excluded, because its pixels are still to be read.
    if (&target != this && target.width_ == width && target.height_ == height) {
        std::fill(target.buffer_.begin(), target.buffer_.end(), 0);
        region.Swap(target);
    } else {
        region.Allocate(static_cast<int>(width), static_cast<int>(height));
    }
    for (int y = 0; y < r.height; ++y)
        std::copy_n(Row(r.y + y) + r.x, r.width, region.Row(y + margin) + margin);
    target.Swap(region);
}

void BinaryMask::ClearBorder(int band) {
    if (band <= 0 || Empty())
        return;
    // Capped at the mask's size so that the fills stay inside the row; a band of 3 on 4 columns
    // clears overlapping stretches, and so the whole row.
    const int columns = std::min(band, width_);
    const int rows = std::min(band, height_);
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = Row(y);
        if (y < rows || y >= height_ - rows) {
            std::fill(row, row + width_, 0);
        } else {
            std::fill(row, row + columns, 0);
            std::fill(row + width_ - columns, row + width_, 0);
        }
    }
}

void BinaryMask::DrawLine(int x0, int y0, int x1, int y1) {
    RasterLineInBox(x0, y0, x1, y1, width_, height_, [this](int x, int y) { Set(x, y, 1); });
}

namespace {

// The coordinate truncated toward zero, when it is finite and within the int range.
bool Truncate(double v, int& out) {
    // The bounds are open and one beyond the int limits, so 2147483647.9 still passes and becomes
    // 2147483647. The test comes before the cast, which is undefined for values out of range.
    if (!std::isfinite(v) || v <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        v >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

void BinaryMask::DrawClosedPolyline(const Contour& points) {
    auto join = [this](const PointD& p, const PointD& q, bool nearPairsAsPixels) {
        int px;
        int py;
        int qx;
        int qy;
        // A point that fails drops both pairs it belongs to; the other pairs are still drawn.
        if (!Truncate(p.x, px) || !Truncate(p.y, py) || !Truncate(q.x, qx) || !Truncate(q.y, qy))
            return;
        // The distance uses the coordinates before truncation: (3.2, 5) and (4.1, 5) are 0.9 apart
        // and set pixels (3, 5) and (4, 5).
        if (nearPairsAsPixels && std::hypot(q.x - p.x, q.y - p.y) < 1.5) {
            // Set does not check its range, so points outside the mask must be skipped here.
            if (Inside(px, py))
                Set(px, py, 1);
            if (Inside(qx, qy))
                Set(qx, qy, 1);
        } else {
            DrawLine(px, py, qx, qy);
        }
    };
    for (std::size_t i = 1; i < points.size(); ++i)
        join(points[i - 1], points[i], true);
    // A single point has no pair and draws nothing. The closing pair is passed with false, so it
    // is drawn as a line even when its ends are close.
    if (points.size() >= 2)
        join(points.back(), points.front(), false);
}

} // namespace tergum
