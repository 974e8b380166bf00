#include "tergum/anatomy/AnatomicalLandmarks.h"

#include <algorithm>
#include <cmath>

#include "tergum/diagnostics/PictureDump.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/interface/Tergum.h"

namespace tergum {

namespace {

// One side of a scan from an end of a profile: it is seen at the first entry above the threshold and
// ended by the first negative entry after that; from its first entry until it ends, bound follows the
// scan (the index beyond the current one, toward the other end).
struct Flank {
    bool seen = false;
    bool ended = false;
    int first = -1;

    void Step(int value, int index, int threshold, int beyond, int& bound) {
        if (ended)
            return;
        if (!seen) {
            if (value > threshold) {
                seen = true;
                first = index;
                bound = beyond;
            }
        } else if (value < 0) {
            ended = true;
        } else {
            bound = beyond;
        }
    }
};

// One pass of the main-convex-region scan: the region's bounds, its level and what was seen of the
// concave flanks on either side.
struct RegionScan {
    int s = 0;
    int e = 0;
    int level = 0;
    Flank left;
    Flank right;
    bool tooNarrow = false; // both flanks close in on a region under a quarter of the profile
};

// Whether the steps first..last of the contour (its points first..last + 1) reach the contour's column
// furthest from the chest wall (the largest x, or the smallest for a right chest wall).
bool HoldsFurthestColumn(const Contour& contour, int chestWallSide, int first, int last) {
    if (contour.empty())
        return false;
    const bool right = chestWallSide == TgmRight;
    double furthest = contour.front().x;
    for (const PointD& p : contour)
        furthest = right ? std::min(furthest, p.x) : std::max(furthest, p.x);
    last = std::min(last + 1, static_cast<int>(contour.size()) - 1);
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (contour[static_cast<std::size_t>(i)].x == furthest)
            return true;
    }
    return false;
}

RegionScan ScanRegion(const AnatomicalLandmarks::Profile& o, const Contour& contour, int chestWallSide) {
    const int n = static_cast<int>(o.size());
    RegionScan r;
    r.s = 0;
    r.e = n - 1;
    int i = 0;
    int j = n - 1;
    for (; i < n - 1; ++i, --j) {
        r.left.Step(o[static_cast<std::size_t>(i)], i, 1, i + 1, r.s);
        r.right.Step(o[static_cast<std::size_t>(j)], j, 1, j - 1, r.e);
    }
    if (r.right.seen && j <= 0)
        r.right.ended = true;
    if (r.left.seen && i >= n - 1)
        r.left.ended = true;

    const bool bothSides = r.left.seen && r.left.ended && r.right.seen && r.right.ended;
    if (r.s > r.e) {
        if (bothSides) {
            // The two scans met at one bend: the longer side is the main convex region. But a bend in the
            // middle half of the contour (where a flank of two counts for nothing, below) with the point
            // furthest from the chest wall on its shorter side is one flank of the nipple, whose other
            // flank did not bend enough to count; cutting there would lose the nipple and put the furthest
            // point somewhere along the side, so the pass counts as one that found no flanks.
            const bool middle = r.left.first > n / 4 && r.right.first < 3 * n / 4;
            if (r.left.first < n - r.right.first) {
                r.e = n - 1;
                r.right.seen = false;
            } else {
                r.s = 0;
                r.left.seen = false;
            }
            r.level = 1;
            if (middle && !HoldsFurthestColumn(contour, chestWallSide, r.s, r.e)) {
                r.s = 0;
                r.e = n - 1;
                r.level = 0;
                r.left = Flank{};
                r.right = Flank{};
            }
        } else {
            r.level = 0;
        }
    } else if (bothSides) {
        r.level = 2;
        if (r.e - r.s < n / 4) {
            r.tooNarrow = true;
        } else {
            if (r.left.first > n / 4) {
                r.left.seen = false;
                r.s = 0;
                r.level = 1;
            }
            if (r.right.first < 3 * n / 4) {
                r.right.seen = false;
                r.e = n - 1;
                r.level -= 1;
            }
        }
    } else {
        r.level = 0;
    }
    return r;
}

// The end of a pass that did not retry with a smaller window, or whose retry did not do better.
int FinishRegion(const RegionScan& r, const Contour& contour, int window, int chestWallSide, int n, Contour& bottom,
                 Contour& skin, int& start, int& end) {
    start = r.s;
    end = r.e;
    if (r.s > r.e) {
        start = 0;
        end = n - 1;
        skin = contour;
        return 0;
    }
    Contour region;
    if (chestWallSide == TgmLeft && r.right.seen && r.right.ended)
        ContourOps::SubRange(contour, r.e, r.right.first, region);
    else if (chestWallSide == TgmRight && r.left.seen && r.left.ended)
        ContourOps::SubRange(contour, r.left.first, r.s, region);
    if (!region.empty())
        AnatomicalLandmarks::BottomPoint(contour, region, window, bottom);
    skin = contour;
    return r.level;
}

PointD Unit(double x, double y) {
    const double length = std::hypot(x, y);
    return length > 0.0 ? PointD{x / length, y / length} : PointD{0.0, 0.0};
}

} // namespace

int AnatomicalLandmarks::ChestWallGap(const BinaryMask& mask, int chestWallSide) {
    std::vector<int> areas;
    std::vector<Rect> rects;
    mask.Components(areas, rects, true, 0);
    if (areas.empty())
        return -1;
    std::size_t largest = 0;
    for (std::size_t i = 1; i < areas.size(); ++i) {
        if (areas[i] > areas[largest])
            largest = i;
    }
    const int top = rects[largest].y;
    const int bottom = rects[largest].y + rects[largest].height - 1;
    int b = -1;
    int r = -1;
    const int width = mask.Width();
    if (chestWallSide == TgmRight) {
        for (int d = 1; d < width && (b < 0 || r < 0); ++d) {
            if (b < 0 && mask.At(width - d, top) != 0)
                b = d;
            if (r < 0 && mask.At(width - d, bottom) != 0)
                r = d;
        }
    } else {
        for (int j = 0; j < width && (b < 0 || r < 0); ++j) {
            if (b < 0 && mask.At(j, top) != 0)
                b = j;
            if (r < 0 && mask.At(j, bottom) != 0)
                r = j;
        }
    }
    return std::max(b, r);
}

int AnatomicalLandmarks::IsolateMainConvexRegion(const Image16& working, const Contour& contour, const Profile& k,
                                                 int half, int window, int chestWallSide, Contour& bottom,
                                                 Contour& skin, Profile& o, int& start, int& end) {
    const int n = static_cast<int>(o.size());
    // Each pass that retries with a smaller window waits here for the retry's level: a better one is
    // returned as it is, otherwise the pass finishes with its own region. The passes are kept in a list
    // rather than on the call stack.
    std::vector<RegionScan> waiting;
    int level = 0;
    for (;;) {
        bottom.clear();
        skin.clear();
        const RegionScan scan = ScanRegion(o, contour, chestWallSide);
        if (scan.tooNarrow) {
            skin = contour;
            level = 0;
            break;
        }
        PictureDump::ImageWithCurvature("IsolateMainConvexRegion", working, contour, o, 0, n);
        const int smaller = half * 9 / 10;
        if (scan.level < 2 && smaller > n / 5) {
            waiting.push_back(scan);
            half = smaller;
            o = CurvatureProfile::Open(CurvatureProfile::Smooth(k, half), half / 8);
            continue;
        }
        level = FinishRegion(scan, contour, window, chestWallSide, n, bottom, skin, start, end);
        break;
    }
    while (!waiting.empty()) {
        const RegionScan scan = waiting.back();
        waiting.pop_back();
        if (level > scan.level)
            continue;
        level = FinishRegion(scan, contour, window, chestWallSide, n, bottom, skin, start, end);
    }
    return level;
}

void AnatomicalLandmarks::BottomPoint(const Contour& contour, const Contour& region, int window, Contour& bottom) {
    std::vector<int> codes;
    ContourOps::ChainCode(region, codes);
    Profile profile = CurvatureProfile::Curvature(codes);
    profile = CurvatureProfile::Smooth(profile, 2 * window / 3);
    profile = CurvatureProfile::Open(profile, window / 8);
    const Contour candidates = CurvatureProfile::CriticalPoints(profile, region, 1, window);
    if (candidates.empty())
        return;
    const int i = ContourOps::FindPointIndex(contour, candidates[0]);
    if (i < 0)
        return;
    const int n = static_cast<int>(contour.size());
    const int low = std::max(i - window / 2, 0);
    const int high = std::min(i + window / 2, n - 1);
    const PointD& p = contour[static_cast<std::size_t>(i)];
    const PointD a = Unit(contour[static_cast<std::size_t>(low)].x - p.x, contour[static_cast<std::size_t>(low)].y - p.y);
    const PointD b = Unit(contour[static_cast<std::size_t>(high)].x - p.x, contour[static_cast<std::size_t>(high)].y - p.y);
    if (a.x * b.x + a.y * b.y < -0.7)
        return; // the contour runs nearly straight through it
    bottom.push_back(candidates[0]);
}

void AnatomicalLandmarks::NippleFromCurvature(const Contour& skin, const Profile& k2, int start, int end, int window,
                                              int smallest, int largest, Profile& o2, Contour& nipple) {
    for (;;) {
        nipple.clear();
        const int n = static_cast<int>(o2.size());
        auto at = [&](int i) { return o2[static_cast<std::size_t>(i)]; };
        int s = std::max(start, 0);
        while (s < n && at(s) >= 0)
            ++s;
        int e = std::min(end, n - 1);
        while (e >= 0 && at(e) >= 0)
            --e;
        Flank left;
        Flank right;
        if (s < n - 1) {
            int i = s;
            int j = e;
            for (; j > 0 && i < n - 1; ++i, --j) {
                left.Step(at(i), i, 0, i + 1, s);
                right.Step(at(j), j, 0, j - 1, e);
            }
            if (right.seen && j <= 0)
                right.ended = true;
            if (left.seen && i >= n - 1)
                left.ended = true;
        }
        const bool failed = e < s || !(left.seen && left.ended) || !(right.seen && right.ended);

        // Between the flanks: a convex entry means no nipple at all.
        int minimum = 0;
        int negatives = 0;
        for (int i = std::max(s, 0); i <= e && i < n; ++i) {
            if (at(i) > 0)
                return;
            minimum = std::min(minimum, at(i));
            negatives += at(i) < 0;
        }
        int o = (s + e) / 2;
        if (!failed) {
            if (minimum < 0) {
                for (int i = s; i <= e; ++i) {
                    if (at(i) == minimum) {
                        o = i;
                        break;
                    }
                }
            }
            int later = 0;
            int earlier = 0;
            for (int i = s; i <= e; ++i) {
                if (at(i) == minimum) {
                    later += i > o;
                    earlier += i < o;
                }
            }
            o += later - earlier;
        }

        double slope = 0.0;
        double cosine = -1.0;
        if (!failed) {
            const PointD& ps = skin[static_cast<std::size_t>(s)];
            const PointD& pe = skin[static_cast<std::size_t>(e)];
            const PointD& po = skin[static_cast<std::size_t>(o)];
            const double d1x = ps.x - po.x;
            const double d1y = ps.y - po.y;
            const double d2x = pe.x - po.x;
            const double d2y = pe.y - po.y;
            const double l1 = std::hypot(d1x, d1y);
            const double l2 = std::hypot(d2x, d2y);
            cosine = l1 > 0.0 && l2 > 0.0 ? (d1x * d2x + d1y * d2y) / (l1 * l2) : -1.0;
            slope = pe.x != ps.x ? (pe.y - ps.y) / (pe.x - ps.x) : pe.y - ps.y;
        }
        const int size = e - s;
        const bool accepted = size > 0 && size >= smallest && size <= largest && (slope <= -1.0 || slope >= 1.0) &&
                              cosine >= -0.85 && static_cast<double>(negatives) / size >= 0.7;
        if (accepted && !failed) {
            nipple.push_back(skin[static_cast<std::size_t>(o)]);
            nipple.push_back(skin[static_cast<std::size_t>(s)]);
            nipple.push_back(skin[static_cast<std::size_t>(e)]);
            return;
        }
        window = 9 * window / 10;
        if (window < 3)
            return;
        o2 = CurvatureProfile::Open(CurvatureProfile::Smooth(k2, window), window / 8);
    }
}

void AnatomicalLandmarks::ExtremePoint(const Contour& skin, int start, int end, int chestWallSide, Contour& out) {
    out.clear();
    const int last = std::min(end, static_cast<int>(skin.size()) - 1);
    const int first = std::max(start, 0);
    int found = -1;
    for (int i = first; i <= last; ++i) {
        const double x = skin[static_cast<std::size_t>(i)].x;
        if (chestWallSide == TgmRight) {
            if (found < 0 || x < skin[static_cast<std::size_t>(found)].x)
                found = i;
        } else if (x > (found < 0 ? 0.0 : skin[static_cast<std::size_t>(found)].x)) {
            found = i;
        }
    }
    if (found < 0)
        return;
    const double x = skin[static_cast<std::size_t>(found)].x;
    int a = found;
    while (a - 1 >= first && skin[static_cast<std::size_t>(a - 1)].x == x)
        --a;
    int b = found;
    while (b + 1 <= last && skin[static_cast<std::size_t>(b + 1)].x == x)
        ++b;
    out.push_back(skin[static_cast<std::size_t>((a + b) / 2)]);
}

void AnatomicalLandmarks::SnapNipple(Contour& nipple, const BinaryMask& componentsMask,
                                     const BinaryMask& thresholdedMask) {
    const PointD centre = componentsMask.CentreOfMass();
    PictureDump::MaskWithPolyline("breastMaskCenterOfMass", componentsMask, Contour{centre}, true);
    bool towardCentroid = false;
    PointD centroid;
    if (nipple.size() == 3) {
        const PointD& tip = nipple[0];
        const double angle = std::atan2(std::fabs(centre.y - tip.y), std::fabs(centre.x - tip.x)) * 180.0 / 3.14159265;
        if (angle > 70.0) {
            towardCentroid = true;
            centroid = {(nipple[0].x + nipple[1].x + nipple[2].x) / 3.0, (nipple[0].y + nipple[1].y + nipple[2].y) / 3.0};
            PictureDump::MaskWithPolyline("nipplePointsCenterOfMass", componentsMask, Contour{centroid}, true);
        }
    }
    const PointD tip = nipple.empty() ? PointD{} : nipple[0];
    // A walk longer than this has left any mask of the components' size.
    const long long steps = static_cast<long long>(componentsMask.Width()) + componentsMask.Height() + 2;
    for (PointD& p : nipple) {
        const PointD direction = towardCentroid ? Unit(centroid.x - tip.x, centroid.y - tip.y)
                                                : Unit(centre.x - p.x, centre.y - p.y);
        if (direction.x != 0.0 || direction.y != 0.0) {
            for (long long k = 0; k <= steps; ++k) {
                const double qx = p.x + static_cast<double>(k) * direction.x;
                const double qy = p.y + static_cast<double>(k) * direction.y;
                const int column = static_cast<int>(std::trunc(qx));
                const int row = static_cast<int>(std::trunc(qy));
                if (!componentsMask.Inside(column, row))
                    break;
                if (thresholdedMask.Inside(column, row) && thresholdedMask.At(column, row) == 1) {
                    p = {static_cast<double>(column), static_cast<double>(row)};
                    break;
                }
            }
        }
        PictureDump::MaskWithPolyline("maskThresholdedAnatomicalPointsAfter", thresholdedMask, nipple, true);
    }
}

void AnatomicalLandmarks::NormaliseSkinLine(Contour& line, int mode, int nx) {
    const int base = nx <= 2200 ? 40 : (nx < 4000 ? 60 : 90);
    int step = base / (mode == 0 ? 1 : mode);
    if (step == 0)
        step = 1;
    int first;
    int last;
    Contour part;
    ContourOps::TrimTopBottom(line, first, last, part);
    if (part.empty())
        return;
    Contour resampled;
    ContourOps::SmoothContour(part, -1, step, resampled);
    Contour normalised(line.begin(), line.begin() + first);
    normalised.insert(normalised.end(), resampled.begin(), resampled.end());
    normalised.insert(normalised.end(), line.begin() + last + 1, line.end());
    line.swap(normalised);
}

} // namespace tergum
