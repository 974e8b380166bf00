#include "tergum/anatomy/ConsistencyChecker.h"

#include <algorithm>
#include <cmath>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/settings/Settings.h"

namespace tergum {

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
    if (!(std::max(std::min(p0.x, p1.x), std::min(p2.x, p3.x)) < std::min(std::max(p0.x, p1.x), std::max(p2.x, p3.x))))
        return false;
    if (!(std::max(std::min(p0.y, p1.y), std::min(p2.y, p3.y)) < std::min(std::max(p0.y, p1.y), std::max(p2.y, p3.y))))
        return false;
    PointD at;
    return ContourOps::SegmentIntersection(p0, p1, p2, p3, at);
}

bool ConsistencyChecker::SelfIntersects(const Contour& line) {
    const std::size_t n = line.size();
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t k = i + 1; k + 1 < n; ++k) {
            if (SegmentsCross(line[i - 1], line[i], line[k], line[k + 1])) {
                Diagnostics::Log(1, "Intersection on the skin line detected.");
                return true;
            }
        }
    }
    return false;
}

std::vector<StraightSegment> ConsistencyChecker::StraightSegments(const Contour& line) {
    std::vector<StraightSegment> segments;
    const std::size_t n = line.size();
    std::size_t runStart = 0;
    int grown = 0;
    PointD previous{0.0, 0.0};
    for (std::size_t i = 1; i < n; ++i) {
        const PointD step{line[i - 1].x - line[i].x, line[i - 1].y - line[i].y};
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

ConsistencyChecker::ConsistencyChecker(const TgmImage& image, const Contour& skinLine, const BinaryMask& componentsMask)
    : image_(image), skinLine_(skinLine), componentsMask_(componentsMask), segments_(StraightSegments(skinLine)) {
    for (const PointD& p : skinLine) {
        touchesFirstColumn_ = touchesFirstColumn_ || p.x < 1.0;
        touchesLastColumn_ = touchesLastColumn_ || p.x > image.nx - 2.0;
    }
}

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
    BinaryMask empty(componentsMask_);
    empty.Invert();
    std::vector<int> areas;
    std::vector<Rect> rects;
    empty.Components(areas, rects, true, 0);
    const double limit = std::trunc(factor * componentsMask_.Width() * componentsMask_.Height());
    const auto large = std::count_if(areas.begin(), areas.end(), [limit](int area) { return area > limit; });
    return large > 1;
}

bool ConsistencyChecker::BorderCheck() const {
    if (Inconsistent())
        return false;
    if (SegmentsAlongFarBorder() > 0) {
        Diagnostics::Log(1, "Hardware Detected in CheckHardware2");
        return true;
    }
    const double factor = Settings::Get(DoubleSetting::LargeBreastBtmClipFactor);
    const double shortest = std::trunc(factor * image_.nx);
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
