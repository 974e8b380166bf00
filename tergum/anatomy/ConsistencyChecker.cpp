/*
 * Judges a skin line by its geometry and by the mask it came from. The static tests stand alone:
 * box filling, self-crossing, which goes through a grid so that long lines need not compare every
 * pair of segments, and the search for straight runs. A ConsistencyChecker object runs that search
 * once on construction and notes which side columns the line touches; ShapeCheck and BorderCheck
 * then read these results. Both first ask whether the line reaches the chest-wall side and return
 * false if it does not, so false can also mean that nothing was judged.
 */
#include "tergum/anatomy/ConsistencyChecker.h"

#include <algorithm>
#include <cmath>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/settings/Settings.h"

namespace tergum {

// The area test comes first so that an empty box never reaches the division. A 100 x 50 box needs
// more than 4800 set pixels.
bool ConsistencyChecker::BoxFill(const BinaryMask& mask) {
    const Rect box = mask.TightBounds();
    const double area = static_cast<double>(box.width) * static_cast<double>(box.height);
    return area > 0.0 && mask.CountSet() / area > 0.96;
}

bool ConsistencyChecker::SegmentsCross(const PointD& p0, const PointD& p1, const PointD& p2, const PointD& p3) {
    // Segments of equal extents are taken as not crossing; the second extent is compared with p2, as the
    // check has always done.
    if (std::fabs(p1.x - p0.x) == std::fabs(p3.x - p2.x) && std::fabs(p3.y - p2.y) == std::fabs(p1.y - p2.y))
        return false;
    // The overlap must have a width: x ranges 0..2 and 2..5 give 2 < 2 and are rejected, so boxes
    // that merely touch do not count. The y test below works the same way. AnyPairCrossesInGrid
    // relies on both when it skips pairs.
    if (!(std::max(std::min(p0.x, p1.x), std::min(p2.x, p3.x)) < std::min(std::max(p0.x, p1.x), std::max(p2.x, p3.x))))
        return false;
    if (!(std::max(std::min(p0.y, p1.y), std::min(p2.y, p3.y)) < std::min(std::max(p0.y, p1.y), std::max(p2.y, p3.y))))
        return false;
    PointD at;
    return ContourOps::SegmentIntersection(p0, p1, p2, p3, at);
}

namespace {

// A segment of the line by its index (points index and index + 1) and its bounding box.
struct SegmentBox {
    std::size_t index;
    double x0, y0, x1, y1;
};

// The first pair of segments, at least two apart along the line, that cross; checks every pair.
bool AnyPairCrosses(const Contour& line) {
    // i is the end point of the first segment and k the start point of the second, so k = i + 1
    // leaves one segment between them. Four points give a single pair, segments 0 and 2.
    const std::size_t n = line.size();
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t k = i + 1; k + 1 < n; ++k) {
            if (ConsistencyChecker::SegmentsCross(line[i - 1], line[i], line[k], line[k + 1]))
                return true;
        }
    }
    return false;
}

// The same answer through a uniform grid over the line's extent: two segments can only cross when their
// bounding boxes overlap with an area (the crossing test demands that), so only segments sharing a cell
// are compared, and each pair only in the cell that holds the low corner of the boxes' overlap. A line
// whose segments are long against the grid falls back to fewer, larger cells, down to one cell, which is
// the check of every pair.
bool AnyPairCrossesInGrid(const Contour& line) {
    std::vector<SegmentBox> boxes;
    boxes.reserve(line.size());
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const PointD& a = line[i];
        const PointD& b = line[i + 1];
        // A coordinate that is not finite has no place in the grid, so the whole line goes to the
        // pairwise check.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return AnyPairCrosses(line);
        // A segment without extent in x or in y never overlaps another with an area.
        if (a.x == b.x || a.y == b.y)
            continue;
        const SegmentBox box{i, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        // The first box seeds the extent; otherwise the zero starting values would stretch it to
        // the origin.
        if (boxes.empty()) {
            minX = box.x0;
            minY = box.y0;
            maxX = box.x1;
            maxY = box.y1;
        }
        minX = std::min(minX, box.x0);
        minY = std::min(minY, box.y0);
        maxX = std::max(maxX, box.x1);
        maxY = std::max(maxY, box.y1);
        boxes.push_back(box);
    }
    const std::size_t m = boxes.size();
    if (m < 2)
        return false;
    // Two finite coordinates can still differ by more than a double holds. Past this point both
    // extents are finite and above zero, since each stored box has width and height, so the scales
    // never divide by zero.
    if (!std::isfinite(maxX - minX) || !std::isfinite(maxY - minY))
        return AnyPairCrosses(line);

    // Cells per side: about one cell per segment, halved while the boxes would fill more than 16 cells
    // per segment on average.
    std::size_t side = static_cast<std::size_t>(std::sqrt(static_cast<double>(m))) + 1;
    double scaleX = 0.0;
    double scaleY = 0.0;
    // The lambdas hold side and the scales by reference, so they follow each change of the grid in
    // the loop below.
    const auto cellOf = [&side](double v, double origin, double scale) {
        const double c = std::floor((v - origin) * scale);
        // Written as a negation so that a value that is not a number also lands in cell 0 instead
        // of reaching the cast. The upper clamp is needed because the maximum coordinate itself
        // scales to side, one past the last cell.
        if (!(c > 0.0))
            return std::size_t{0};
        return c >= static_cast<double>(side - 1) ? side - 1 : static_cast<std::size_t>(c);
    };
    struct Cells {
        std::size_t x0, x1, y0, y1;
    };
    const auto cellsOf = [&](const SegmentBox& b) {
        return Cells{cellOf(b.x0, minX, scaleX), cellOf(b.x1, minX, scaleX), cellOf(b.y0, minY, scaleY),
                     cellOf(b.y1, minY, scaleY)};
    };
    for (;;) {
        scaleX = static_cast<double>(side) / (maxX - minX);
        scaleY = static_cast<double>(side) / (maxY - minY);
        std::size_t filled = 0;
        for (const SegmentBox& b : boxes) {
            const Cells c = cellsOf(b);
            filled += (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
        }
        // The limit also bounds the size of members. For 100 segments side starts at 11 and may
        // shrink through 6, 3 and 2 to 1, where each box fills one cell and the loop must end.
        if (side == 1 || filled <= 16 * m)
            break;
        side = (side + 1) / 2;
    }

    // The segments of each cell, cell after cell: members[start[cell]] up to members[start[cell + 1]].
    std::vector<std::size_t> start(side * side + 1, 0);
    for (const SegmentBox& b : boxes) {
        const Cells c = cellsOf(b);
        for (std::size_t cy = c.y0; cy <= c.y1; ++cy) {
            // Counts are stored one place ahead, so the running sum turns them into start
            // positions: cells with 2, 0 and 3 segments give 0, 2, 2, 5.
            for (std::size_t cx = c.x0; cx <= c.x1; ++cx)
                ++start[cy * side + cx + 1];
        }
    }
    for (std::size_t cell = 1; cell < start.size(); ++cell)
        start[cell] += start[cell - 1];
    // A copy of the starts serves as write positions, because start itself is still needed to
    // delimit the cells.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    std::vector<std::size_t> members(start.back());
    for (std::size_t s = 0; s < m; ++s) {
        const Cells c = cellsOf(boxes[s]);
        for (std::size_t cy = c.y0; cy <= c.y1; ++cy) {
            for (std::size_t cx = c.x0; cx <= c.x1; ++cx)
                members[next[cy * side + cx]++] = s;
        }
    }

    for (std::size_t cell = 0; cell + 1 < start.size(); ++cell) {
        for (std::size_t p = start[cell]; p < start[cell + 1]; ++p) {
            const SegmentBox& a = boxes[members[p]];
            for (std::size_t q = p + 1; q < start[cell + 1]; ++q) {
                const SegmentBox& b = boxes[members[q]];
                // The larger index comes first because the type is unsigned. Neighbours share a
                // point and are left out, as in AnyPairCrosses.
                const std::size_t gap = a.index > b.index ? a.index - b.index : b.index - a.index;
                if (gap < 2)
                    continue;
                const double lowX = std::max(a.x0, b.x0);
                const double lowY = std::max(a.y0, b.y0);
                if (!(lowX < std::min(a.x1, b.x1)) || !(lowY < std::min(a.y1, b.y1)))
                    continue;
                // A pair may share several cells but is tested in one. cellOf never decreases as
                // the coordinate grows, so the low corner's cell lies within the cell ranges of
                // both boxes and the pair is sure to meet there.
                if (cellOf(lowY, minY, scaleY) * side + cellOf(lowX, minX, scaleX) != cell)
                    continue;
                // The earlier segment goes first, as in AnyPairCrosses: SegmentsCross treats p2
                // specially and may answer differently for a swapped pair.
                const SegmentBox& first = a.index < b.index ? a : b;
                const SegmentBox& second = a.index < b.index ? b : a;
                if (ConsistencyChecker::SegmentsCross(line[first.index], line[first.index + 1], line[second.index],
                                                      line[second.index + 1]))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

bool ConsistencyChecker::SelfIntersects(const Contour& line) {
    if (!AnyPairCrossesInGrid(line))
        return false;
    Diagnostics::Log(1, "Intersection on the skin line detected.");
    return true;
}

// Compares each step with the one before it, not with the first of the run, so a line bending by
// less than 0.01 per step stays one run. grown counts the repeats, hence more than 1 means three
// equal steps.
std::vector<StraightSegment> ConsistencyChecker::StraightSegments(const Contour& line) {
    std::vector<StraightSegment> segments;
    const std::size_t n = line.size();
    std::size_t runStart = 0;
    int grown = 0;
    PointD previous{0.0, 0.0};
    for (std::size_t i = 1; i < n; ++i) {
        const PointD step{line[i - 1].x - line[i].x, line[i - 1].y - line[i].y};
        // The last step closes the run even if it matches, so that a run reaching the end of the
        // line is still stored, up to the point before the last.
        if (std::fabs(step.x - previous.x) < 0.01 && std::fabs(step.y - previous.y) < 0.01 && i != n - 1) {
            ++grown;
        } else {
            if (grown > 1) {
                const PointD& a = line[runStart];
                const PointD& b = line[i - 1];
                segments.push_back(
                    {a.x, a.y, b.x, b.y, static_cast<std::int32_t>(std::trunc(std::hypot(b.x - a.x, b.y - a.y) + 0.5))});
            }
            runStart = i;
            grown = 0;
        }
        previous = step;
    }
    return segments;
}

// The image, line and mask are kept by reference and must outlive the checker, while the segments
// and touch flags are computed here once and would not follow a later change of the line.
ConsistencyChecker::ConsistencyChecker(const TgmImage& image, const Contour& skinLine, const BinaryMask& componentsMask)
    : image_(image), skinLine_(skinLine), componentsMask_(componentsMask), segments_(StraightSegments(skinLine)) {
    for (const PointD& p : skinLine) {
        touchesFirstColumn_ = touchesFirstColumn_ || p.x < 1.0;
        touchesLastColumn_ = touchesLastColumn_ || p.x > image.nx - 2.0;
    }
}

// An empty line touches neither column and so is inconsistent for a left or right chest wall; any
// other side value never is.
bool ConsistencyChecker::Inconsistent() const {
    const bool inconsistent = (image_.chestWallSide == TgmLeft && !touchesFirstColumn_) ||
                              (image_.chestWallSide == TgmRight && !touchesLastColumn_);
    if (inconsistent)
        Diagnostics::Log(1, "Detected Incosistent image : the border doesn't match the position of the contour");
    return inconsistent;
}

int ConsistencyChecker::SegmentsAlongFirstColumn() const {
    return static_cast<int>(std::count_if(segments_.begin(), segments_.end(),
                                          [](const StraightSegment& s) { return s.x0 < 1.0 && s.x1 < 1.0; }));
}

int ConsistencyChecker::SegmentsAlongLastColumn() const {
    // With nx = 1000 the edge is 998: a segment at x = 999 counts, one at exactly 998 does not.
    const double edge = image_.nx - 2.0;
    return static_cast<int>(std::count_if(segments_.begin(), segments_.end(),
                                          [edge](const StraightSegment& s) { return s.x0 > edge && s.x1 > edge; }));
}

int ConsistencyChecker::SegmentsAlongFarBorder() const {
    if (image_.chestWallSide == TgmRight)
        return SegmentsAlongFirstColumn();
    return image_.chestWallSide == TgmLeft ? SegmentsAlongLastColumn() : 0;
}

bool ConsistencyChecker::ShapeCheck() const {
    if (Inconsistent())
        return false;
    if (SegmentsAlongFarBorder() >= 2) {
        Diagnostics::Log(1, "Hardware Detected in CheckHardware1");
        return true;
    }
    const double factor = Settings::Get(DoubleSetting::LargeEmptyAreaFactor);
    // Inverting happens on a copy, since the checker only refers to the caller's mask.
    BinaryMask empty(componentsMask_);
    empty.Invert();
    std::vector<int> areas;
    std::vector<Rect> rects;
    empty.Components(areas, rects, true, 0);
    const double limit = std::trunc(factor * componentsMask_.Width() * componentsMask_.Height());
    const auto large = std::count_if(areas.begin(), areas.end(), [limit](int area) { return area > limit; });
    // One large empty area is accepted whatever its size; it takes a second one to fail the shape.
    return large > 1;
}

bool ConsistencyChecker::BorderCheck() const {
    if (Inconsistent())
        return false;
    // A single segment is enough here, while ShapeCheck asks for two.
    if (SegmentsAlongFarBorder() > 0) {
        Diagnostics::Log(1, "Hardware Detected in CheckHardware2");
        return true;
    }
    const double factor = Settings::Get(DoubleSetting::LargeBreastBtmClipFactor);
    const double shortest = std::trunc(factor * image_.nx);
    // Unlike the column tests this one includes its limit: with ny = 800, y = 798 and 799 both
    // count as the bottom.
    const double bottom = image_.ny - 2.0;
    for (const StraightSegment& s : segments_) {
        if (s.y0 >= bottom && s.y1 >= bottom && s.length >= shortest) {
            Diagnostics::Log(1, "Breast Clipped at the bottom of the image");
            return true;
        }
    }
    return false;
}

} // namespace tergum
