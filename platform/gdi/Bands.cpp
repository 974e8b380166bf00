/*
 * Builds and queries pixel sets stored as a list of row bands, whose left and right edges lie in
 * one shared array, xs_. Sets are assembled from top to bottom through append, which drops empty
 * rows and merges equal neighbours, and the queries and the equality test rely on that normal
 * form. Set operations cut both operands at every band edge, combine one pair of run lists per
 * slice and pass the outcome back through append.
 */
#include "platform/gdi/Bands.h"

#include "platform/gdi/EllipseShape.h"

#include <algorithm>

namespace gdi {

// Callers must add bands in ascending order without overlap, since only the last band is
// considered for merging and contains uses binary search. Rows 0..1 followed by rows 1..2 with the
// same runs become one band 0..2, while a gap or a different run list starts a new band.
void Bands::append(std::int64_t top, std::int64_t bottom, const std::vector<std::int64_t>& runs) {
    if (runs.empty() || top >= bottom)
        return;
    if (!bands_.empty()) {
        Band& last = bands_.back();
        if (last.bottom == top && last.count * 2 == runs.size() &&
            std::equal(runs.begin(), runs.end(), xs_.begin() + std::ptrdiff_t(2 * last.first))) {
            last.bottom = bottom;
            return;
        }
    }
    // The band must be built before xs_ grows, because the old size gives the index of its first
    // run: with 6 values stored, first is 3.
    bands_.push_back(Band{top, bottom, xs_.size() / 2, runs.size() / 2});
    xs_.insert(xs_.end(), runs.begin(), runs.end());
}

Bands Bands::rectangle(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    Bands result;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // append rejects empty row ranges but does not look at run widths, so a box without width has
    // to be stopped here.
    if (left < right)
        result.append(top, bottom, {left, right});
    return result;
}

Bands Bands::ellipse(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, bool& ok) {
    Bands result;
    const EllipseShape shape(left, top, right, bottom);
    // Each row may need a band of its own, so the height is checked before any row is computed.
    ok = std::uint64_t(shape.bottom() - shape.top()) <= maxBands;
    if (!ok || shape.empty())
        return result;
    std::vector<std::int64_t> runs(2);
    for (std::int64_t y = shape.top(); y < shape.bottom(); ++y) {
        std::int64_t first, last;
        if (shape.row(y, first, last)) {
            runs[0] = first;
            // The shape reports its last pixel inclusively, whereas runs end one past it.
            runs[1] = last + 1;
            result.append(y, y + 1, runs);
        }
    }
    return result;
}

namespace {

// Runs of one row of each operand combined by op, by sweeping their edges left to right.
void combineRuns(const std::int64_t* a, std::size_t na, const std::int64_t* b, std::size_t nb, int op,
                 std::vector<std::int64_t>& out) {
    out.clear();
    std::size_t i = 0, j = 0; // edge indexes (2 per run)
    bool inA = false, inB = false, in = false;
    const auto keep = [op](bool x, bool y) {
        switch (op) {
        case 1:
            return x && y;
        case 2:
            return x || y;
        case 3:
            return x != y;
        default:
            return x && !y;
        }
    };
    // Each step handles the smallest edge not yet consumed. For a = {0, 10}, b = {5, 15} and op 3,
    // the state flips at 0, 5, 10 and 15, giving the runs 0..5 and 10..15.
    while (i < 2 * na || j < 2 * nb) {
        std::int64_t x;
        if (j >= 2 * nb || (i < 2 * na && a[i] <= b[j]))
            x = a[i];
        else
            x = b[j];
        // Both operands consume their edges at x before the decision is made, so touching runs
        // join: {0, 5} or {5, 9} yields {0, 9} with no break at 5.
        while (i < 2 * na && a[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < 2 * nb && b[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool now = keep(inA, inB);
        if (now != in) {
            if (now) {
                out.push_back(x);
            } else if (!out.empty() && out.back() == x) {
                out.pop_back(); // an empty run
            } else {
                out.push_back(x);
            }
            in = now;
        }
    }
}

} // namespace

Bands Bands::combine(const Bands& first, const Bands& second, int op) {
    std::vector<std::int64_t> edges;
    edges.reserve(2 * (first.bands_.size() + second.bands_.size()));
    for (const Band& band : first.bands_) {
        edges.push_back(band.top);
        edges.push_back(band.bottom);
    }
    for (const Band& band : second.bands_) {
        edges.push_back(band.top);
        edges.push_back(band.bottom);
    }
    // Sorted distinct edges cut the rows into slices that no band boundary crosses. Rows 0..10 and
    // 5..15 give the slices 0..5, 5..10 and 10..15, in each of which an operand has one fixed run
    // list or none.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    Bands result;
    std::vector<std::int64_t> runs;
    std::size_t ia = 0, ib = 0;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const std::int64_t top = edges[e], bottom = edges[e + 1];
        // Slices and bands both ascend, so the two indexes only move forward and the bands are
        // walked once.
        while (ia < first.bands_.size() && first.bands_[ia].bottom <= top)
            ++ia;
        while (ib < second.bands_.size() && second.bands_[ib].bottom <= top)
            ++ib;
        const bool hasA = ia < first.bands_.size() && first.bands_[ia].top <= top;
        const bool hasB = ib < second.bands_.size() && second.bands_[ib].top <= top;
        const std::int64_t* a = hasA ? first.xs_.data() + 2 * first.bands_[ia].first : nullptr;
        const std::int64_t* b = hasB ? second.xs_.data() + 2 * second.bands_[ib].first : nullptr;
        combineRuns(a, hasA ? first.bands_[ia].count : 0, b, hasB ? second.bands_[ib].count : 0, op, runs);
        result.append(top, bottom, runs);
    }
    return result;
}

bool Bands::contains(std::int64_t x, std::int64_t y) const {
    // Finds the first band that ends below row y. That band may still start further down when y
    // falls in a gap, hence the check of its top.
    const auto band = std::upper_bound(bands_.begin(), bands_.end(), y,
                                       [](std::int64_t v, const Band& b) { return v < b.bottom; });
    if (band == bands_.end() || band->top > y)
        return false;
    const std::int64_t* runs = xs_.data() + 2 * band->first;
    for (std::size_t r = 0; r < band->count; ++r)
        if (x >= runs[2 * r] && x < runs[2 * r + 1])
            return true;
    return false;
}

void Bands::box(std::int64_t& left, std::int64_t& top, std::int64_t& right, std::int64_t& bottom) const {
    left = top = right = bottom = 0;
    if (bands_.empty())
        return;
    top = bands_.front().top;
    bottom = bands_.back().bottom;
    left = xs_[2 * bands_.front().first];
    right = xs_[2 * bands_.front().first + 1];
    for (const Band& band : bands_) {
        // Runs are sorted within a band, so its first left edge and its last right edge are
        // enough.
        left = std::min(left, xs_[2 * band.first]);
        right = std::max(right, xs_[2 * (band.first + band.count) - 1]);
    }
}

void Bands::forEachRun(std::int64_t top, std::int64_t bottom,
                       const std::function<void(std::int64_t, std::int64_t, std::int64_t)>& run) const {
    for (const Band& band : bands_) {
        const std::int64_t from = std::max(top, band.top), to = std::min(bottom, band.bottom);
        for (std::int64_t y = from; y < to; ++y)
            for (std::size_t r = 0; r < band.count; ++r)
                run(y, xs_[2 * (band.first + r)], xs_[2 * (band.first + r) + 1]);
    }
}

// Band::first need not be compared: append packs the runs without gaps, so it equals the sum of
// the preceding counts.
bool Bands::operator==(const Bands& other) const {
    if (bands_.size() != other.bands_.size() || xs_ != other.xs_)
        return false;
    for (std::size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].top != other.bands_[i].top || bands_[i].bottom != other.bands_[i].bottom ||
            bands_[i].count != other.bands_[i].count)
            return false;
    return true;
}

} // namespace gdi
