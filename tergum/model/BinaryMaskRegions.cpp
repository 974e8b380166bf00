// Flood fills, connected components and morphology of BinaryMask.

#include <algorithm>
#include <new>
#include <utility>

#include "tergum/model/BinaryMask.h"

namespace tergum {

namespace {

struct Seed {
    int x;
    int y;
};

} // namespace

// A scanline fill: each popped seed fills the maximal run of equal pixels through it, and pushes one
// seed for every stretch of fillable pixels next to the run in the rows above and below (reaching one
// pixel beyond the run's ends for 8-connectivity). The seeds live in a vector on the heap.
template <bool Eight> int BinaryMask::ScanlineFill(int x, int y, BinaryMask& fillMask, Rect& bounds) const {
    bounds = Rect();
    if (!Inside(x, y))
        return 0;
    const std::uint8_t value = At(x, y);
    int area = 0;
    int left = x;
    int right = x;
    int top = y;
    int bottom = y;
    std::vector<Seed> seeds;
    seeds.push_back({x, y});
    while (!seeds.empty()) {
        const Seed seed = seeds.back();
        seeds.pop_back();
        std::uint8_t* filled = fillMask.Row(seed.y);
        if (filled[seed.x] == 1)
            continue;
        const std::uint8_t* source = Row(seed.y);
        int runStart = seed.x;
        int runEnd = seed.x;
        while (runStart > 0 && source[runStart - 1] == value)
            --runStart;
        while (runEnd < width_ - 1 && source[runEnd + 1] == value)
            ++runEnd;
        std::fill(filled + runStart, filled + runEnd + 1, 1);
        area += runEnd - runStart + 1;
        left = std::min(left, runStart);
        right = std::max(right, runEnd);
        top = std::min(top, seed.y);
        bottom = std::max(bottom, seed.y);

        const int from = Eight ? std::max(runStart - 1, 0) : runStart;
        const int to = Eight ? std::min(runEnd + 1, width_ - 1) : runEnd;
        for (int next : {seed.y + 1, seed.y - 1}) {
            if (next < 0 || next >= height_)
                continue;
            const std::uint8_t* nextSource = Row(next);
            const std::uint8_t* nextFilled = fillMask.Row(next);
            bool inStretch = false;
            for (int i = from; i <= to; ++i) {
                const bool fillable = nextSource[i] == value && nextFilled[i] != 1;
                if (fillable && !inStretch)
                    seeds.push_back({i, next});
                inStretch = fillable;
            }
        }
    }
    bounds = Rect(left, top, right - left + 1, bottom - top + 1);
    return area;
}

int BinaryMask::FloodFill4(int x, int y, BinaryMask& fillMask, Rect& bounds, bool clearFirst) const {
    if (!SameSize(fillMask))
        fillMask.Allocate(width_, height_);
    else if (clearFirst)
        std::fill(fillMask.buffer_.begin(), fillMask.buffer_.end(), 0);
    return ScanlineFill<false>(x, y, fillMask, bounds);
}

int BinaryMask::FloodFill8(int x, int y, BinaryMask& fillMask, Rect& bounds, bool clearFirst) const {
    if (!SameSize(fillMask))
        fillMask.Allocate(width_, height_);
    else if (clearFirst)
        std::fill(fillMask.buffer_.begin(), fillMask.buffer_.end(), 0);
    return ScanlineFill<true>(x, y, fillMask, bounds);
}

void BinaryMask::Components(std::vector<BinaryMask>& masks, std::vector<int>& areas, std::vector<Rect>& rects,
                            bool eightConnected, int minimumArea) const {
    Label(&masks, areas, rects, nullptr, eightConnected, minimumArea);
}

void BinaryMask::Components(std::vector<int>& areas, std::vector<Rect>& rects, bool eightConnected,
                            int minimumArea) const {
    Label(nullptr, areas, rects, nullptr, eightConnected, minimumArea);
}

void BinaryMask::Components(std::vector<int>& areas, std::vector<Rect>& rects, std::vector<PointD>& seeds,
                            bool eightConnected, int minimumArea) const {
    Label(nullptr, areas, rects, &seeds, eightConnected, minimumArea);
}

// Fills each component from its first pixel in raster order into a mask of its own (kept when masks
// are asked for and the component is large enough, otherwise cleared again within its rectangle and
// used for the next one), and takes it out of a working copy.
void BinaryMask::Label(std::vector<BinaryMask>* masks, std::vector<int>& areas, std::vector<Rect>& rects,
                       std::vector<PointD>* seeds, bool eightConnected, int minimumArea) const {
    if (masks != nullptr)
        masks->clear();
    if (seeds != nullptr)
        seeds->clear();
    areas.clear();
    rects.clear();
    BinaryMask work(*this);
    BinaryMask component;
    const std::size_t maskBytes = buffer_.size();
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (work.At(x, y) != 1)
                continue;
            if (component.Empty()) {
                if (masks != nullptr && (masks->size() + 1) * maskBytes > kMaxComponentBytes)
                    throw std::bad_alloc();
                component.Allocate(width_, height_);
            }
            Rect rect;
            const int area = eightConnected ? work.ScanlineFill<true>(x, y, component, rect)
                                            : work.ScanlineFill<false>(x, y, component, rect);
            // The component lies inside its rectangle: take it out of the work there.
            for (int row = rect.y; row < rect.Bottom(); ++row) {
                std::uint8_t* target = work.Row(row);
                const std::uint8_t* filled = component.Row(row);
                for (int column = rect.x; column < rect.Right(); ++column)
                    target[column] = (target[column] != 0 && filled[column] == 0) ? 1 : 0;
            }
            if (area >= minimumArea) {
                areas.push_back(area);
                rects.push_back(rect);
                if (seeds != nullptr)
                    seeds->push_back({static_cast<double>(x), static_cast<double>(y)});
                if (masks != nullptr) {
                    masks->push_back(std::move(component));
                    component = BinaryMask();
                    continue;
                }
            }
            for (int row = rect.y; row < rect.Bottom(); ++row)
                std::fill(component.Row(row) + rect.x, component.Row(row) + rect.Right(), 0);
        }
    }
}

void BinaryMask::Erode3x3() {
    BinaryMask eroded(*this);
    for (int y = 1; y <= height_ - 3; ++y) {
        const std::uint8_t* row = Row(y);
        bool previousCleared = false;
        for (int x = 1; x <= width_ - 3; ++x) {
            if (row[x] != 0) {
                previousCleared = false;
                continue;
            }
            // After a cleared centre only the new right-hand column remains.
            const int first = previousCleared ? x + 1 : x - 1;
            for (int dy = -1; dy <= 1; ++dy)
                std::fill(eroded.Row(y + dy) + first, eroded.Row(y + dy) + x + 2, 0);
            previousCleared = true;
        }
    }
    Swap(eroded);
}

namespace {

// One line of a square dilation: out[i] = 1 when some centre c with centreFrom <= c <= centreTo and
// |c - i| <= r has in[c] set. A running count of set centres in the window makes it linear.
void DilateLine(const std::uint8_t* in, std::ptrdiff_t inStep, std::uint8_t* out, std::ptrdiff_t outStep, int n,
                int r, int centreFrom, int centreTo) {
    auto centre = [&](long long c) {
        return c >= centreFrom && c <= centreTo && in[static_cast<std::ptrdiff_t>(c) * inStep] != 0 ? 1 : 0;
    };
    long long count = 0;
    for (long long c = -r; c < r && c < n; ++c)
        count += centre(c);
    for (int i = 0; i < n; ++i) {
        count += centre(static_cast<long long>(i) + r);
        out[static_cast<std::ptrdiff_t>(i) * outStep] = count > 0 ? 1 : 0;
        count -= centre(static_cast<long long>(i) - r);
    }
}

} // namespace

void BinaryMask::DilateSquareInterior(int r) {
    if (r < 0 || Empty())
        return;
    BinaryMask result(width_, height_);
    if (r < height_ - r - 1 && r < width_ - r - 1) {
        // Across: the squares' rows, from the centres of the allowed range.
        BinaryMask across(width_, height_);
        for (int y = r; y <= height_ - r - 2; ++y)
            DilateLine(Row(y), 1, across.Row(y), 1, width_, r, r, width_ - r - 2);
        // Down: every centre row spreads to the r rows on either side.
        for (int x = 0; x < width_; ++x)
            DilateLine(across.buffer_.data() + x, width_, result.buffer_.data() + x, width_, height_, r, r,
                       height_ - r - 2);
    }
    Swap(result);
}

void BinaryMask::DilateSquare(int r) {
    if (r < 0 || Empty())
        return;
    r = std::min(r, std::max(width_, height_));
    BinaryMask across(width_, height_);
    for (int y = 0; y < height_; ++y)
        DilateLine(Row(y), 1, across.Row(y), 1, width_, r, 0, width_ - 1);
    BinaryMask result(width_, height_);
    for (int x = 0; x < width_; ++x)
        DilateLine(across.buffer_.data() + x, width_, result.buffer_.data() + x, width_, height_, r, 0, height_ - 1);
    Swap(result);
}

void BinaryMask::FillHoles(BinaryMask& target) const {
    Rect bounds;
    FloodFill4(0, 0, target, bounds, true);
    target.Invert();
}

template int BinaryMask::ScanlineFill<true>(int, int, BinaryMask&, Rect&) const;
template int BinaryMask::ScanlineFill<false>(int, int, BinaryMask&, Rect&) const;

} // namespace tergum
