/*
 * Turns binary masks into ordered point lists and reshapes such lists by thinning, cutting,
 * densifying, scaling and resampling. The functions keep no state between calls, so the order of
 * points in a contour is what one step hands to the next. Tracing yields whole pixel coordinates,
 * while resampling and scaling yield fractional ones. DilatedSkinLine combines several steps: it
 * draws a line into a mask, grows and fills it, reads the edge back through BoundaryChain and cuts
 * it open with NearestCornerIndex. SmoothContour works through ResampleContour, once for each side
 * of a split. Several functions clear their output before reading the input, so the two must be
 * different objects.
 */
#include "tergum/geometry/ContourOps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "tergum/diagnostics/PictureDump.h"
#include "tergum/settings/Settings.h"

namespace tergum {

namespace {

struct Step {
    int dx;
    int dy;
};

// Neighbouring entries are neighbouring directions, so the tracer turns by adding to an index
// modulo the table's size. Clockwise is as seen on the screen, with y growing downward: (1, 0) is
// followed by (1, 1), which is right and down.
constexpr Step kEightClockwise[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr Step kEightCounterClockwise[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr Step kFourClockwise[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Step kFourCounterClockwise[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

double Distance(const PointD& a, const PointD& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A value that is not a number gives 0, since both comparisons fail.
int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The largest step Densify fills in; farther pairs are left as they are.
constexpr double kMaxDensifyStep = 16777216.0;

} // namespace

// Walks the outline by trying neighbours in rotating order from a direction that depends on the
// last step, and taking the first set one. The raster scan finds a start with nothing set above it
// or to its left in its row, and the starting directions below rely on that. An empty mask gives
// an empty contour.
void ContourOps::TraceContour(const BinaryMask& mask, bool eightConnected, bool clockwise, Contour& out) {
    out.clear();
    int x = -1;
    int y = -1;
    for (int row = 0; row < mask.Height() && x < 0; ++row) {
        const std::uint8_t* pixels = mask.Row(row);
        for (int column = 0; column < mask.Width(); ++column) {
            if (pixels[column] != 0) {
                x = column;
                y = row;
                break;
            }
        }
    }
    if (x < 0)
        return;
    const Step* steps = eightConnected ? (clockwise ? kEightClockwise : kEightCounterClockwise)
                                       : (clockwise ? kFourClockwise : kFourCounterClockwise);
    const int directions = eightConnected ? 8 : 4;
    // These values make the first search begin beside a neighbour known to be clear.
    // Eight-connected and clockwise, d = 0 begins at direction 7, up and right, and the one
    // direction left untried is straight up; counter-clockwise, d = 7 begins at 5, down and left,
    // and leaves out straight left.
    int d = eightConnected ? (clockwise ? 0 : 7) : (clockwise ? 0 : 3);
    // A boundary visits each pixel a bounded number of times; the limit only guards the loop.
    const std::size_t limit = 4u * static_cast<std::size_t>(mask.Width()) * static_cast<std::size_t>(mask.Height()) + 8u;
    out.push_back({static_cast<double>(x), static_cast<double>(y)});
    while (out.size() < limit) {
        // The search starts one turn back from an even (straight) direction and two back from an
        // odd (diagonal) one: d = 2 and d = 3 both begin at 1. The seven tries include the way
        // back, d + 4, so the walk can return along a part one pixel wide. With four directions it
        // starts one turn back and tries them all.
        const int begin = eightConnected ? ((d % 2 == 0) ? (d + 7) % 8 : (d + 6) % 8) : (d + 3) % 4;
        const int tries = eightConnected ? 7 : 4;
        bool found = false;
        for (int t = 0; t < tries; ++t) {
            const int direction = (begin + t) % directions;
            const int nx = x + steps[direction].dx;
            const int ny = y + steps[direction].dy;
            if (mask.Inside(nx, ny) && mask.At(nx, ny) == 1) {
                x = nx;
                y = ny;
                d = direction;
                found = true;
                break;
            }
        }
        if (!found)
            return; // an isolated pixel
        out.push_back({static_cast<double>(x), static_cast<double>(y)});
        const std::size_t n = out.size();
        // Meeting the start again is not enough to stop, because an outline can pass through one
        // pixel more than once; the first two points must recur in order. Two pixels A and B give
        // A, B, A, B, and cutting the repeated pair leaves A, B.
        if (n >= 4 && out[0] == out[n - 2] && out[1] == out[n - 1]) {
            out.resize(n - 2);
            return;
        }
    }
}

// Each pixel is cleared from the ring as it is visited, so it appears at most once in the chain
// and the walk must end. The ring is what erosion takes away from the mask, which is why the chain
// lies on the object and not around it.
void ContourOps::BoundaryChain(const BinaryMask& mask, Contour& out) {
    out.clear();
    out.reserve(static_cast<std::size_t>(mask.Width()) + static_cast<std::size_t>(mask.Height()));
    if (mask.CountSet() == 0)
        return;
    BinaryMask eroded(mask);
    eroded.Erode3x3();
    BinaryMask ring(mask);
    ring.AndNot(eroded);
    int x = -1;
    int y = -1;
    // The margin restricts the starting pixel, not the walk, which may enter it later. A mask with
    // fewer than 9 rows or columns has no possible start and gives an empty chain.
    for (int row = 4; row <= mask.Height() - 5 && x < 0; ++row) {
        for (int column = 4; column <= mask.Width() - 5; ++column) {
            if (ring.At(column, row) != 0) {
                x = column;
                y = row;
                break;
            }
        }
    }
    if (x < 0)
        return;
    ring.Set(x, y, 0);
    out.push_back({static_cast<double>(x), static_cast<double>(y)});
    constexpr Step kPass[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    bool moved = true;
    while (moved) {
        moved = false;
        // The position changes inside the pass, so one pass can take up to four steps, and after a
        // step left the next direction tried is right, then up, then down. The order decides which
        // branch is followed where the ring forks. The chain ends at the first pixel without an
        // unvisited 4-neighbour, even if ring pixels remain elsewhere.
        for (const Step& step : kPass) {
            const int nx = x + step.dx;
            const int ny = y + step.dy;
            if (ring.Inside(nx, ny) && ring.At(nx, ny) != 0) {
                x = nx;
                y = ny;
                ring.Set(x, y, 0);
                out.push_back({static_cast<double>(x), static_cast<double>(y)});
                moved = true;
            }
        }
    }
}

// The signs of a step are used and its length is ignored, so points need not be neighbours. A step
// of (5, -1) has signs 1 and -1, giving index 2 * 3 + 0 = 6 and code 1.
void ContourOps::ChainCode(const Contour& contour, std::vector<int>& codes) {
    // Indexed by (sign dx + 1) * 3 + (sign dy + 1); y grows downward in the image, up in the codes.
    static constexpr int kCodes[9] = {3, 4, 5, 2, 0, 6, 1, 0, 7};
    codes.clear();
    for (std::size_t i = 1; i < contour.size(); ++i) {
        const int sx = Sign(contour[i].x - contour[i - 1].x);
        const int sy = Sign(contour[i].y - contour[i - 1].y);
        codes.push_back(kCodes[(sx + 1) * 3 + (sy + 1)]);
    }
}

// Looks two points ahead and leaves out the middle one when the far one already touches the
// current point. For (0,0), (1,0), (1,1), (2,1) the point (1,0) goes and the other three stay. A
// contour of two points keeps its first alone, as the point two ahead is then point 0 itself.
void ContourOps::EightConnect(Contour& contour) {
    const std::size_t n = contour.size();
    if (n == 0)
        return;
    Contour out;
    out.reserve(n);
    out.push_back(contour[0]);
    std::size_t i = 0;
    while (i + 1 < n) {
        const std::size_t k = i + 2; // k = n stands for point 0: the chain is closed
        const PointD& candidate = k == n ? contour[0] : contour[k];
        if (std::fabs(candidate.x - contour[i].x) <= 1.0 && std::fabs(candidate.y - contour[i].y) <= 1.0) {
            // With k = n the last point is the corner being dropped, and point 0 is already in the
            // output, so nothing is added and the loop ends.
            if (k < n)
                out.push_back(contour[k]);
            i = k;
        } else {
            out.push_back(contour[i + 1]);
            i = i + 1;
        }
    }
    contour.swap(out);
}

// The limit and the running maximum are one variable compared with a strict test, so a step of
// exactly 70 does not count and the first of equal gaps is kept.
void ContourOps::ReorderAtGap(Contour& contour) {
    double largest = 70.0;
    std::size_t after = 0; // index of the point after the gap; 0 for none
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
        const double gap = Distance(contour[i], contour[i + 1]);
        if (gap > largest) {
            largest = gap;
            after = i + 1;
        }
    }
    // After the rotation the gap lies between the last point and the first, so the points read
    // from start to end no longer jump across it. No point is lost.
    if (after != 0)
        std::rotate(contour.begin(), contour.begin() + static_cast<std::ptrdiff_t>(after), contour.end());
}

// The test is negated as a whole so that a point with a coordinate that is not a number is removed
// too. Points on either side of a removed stretch become neighbours.
void ContourOps::ClipToBox(Contour& contour, double xMin, double yMin, double xEnd, double yEnd) {
    contour.erase(std::remove_if(contour.begin(), contour.end(),
                                 [&](const PointD& p) { return !(xMin <= p.x && p.x < xEnd && yMin <= p.y && p.y < yEnd); }),
                  contour.end());
}

// The limits are compared as 64-bit signed values, so an empty contour gives an upper limit of -1
// and leaves by the early return.
void ContourOps::SubRange(const Contour& contour, int first, int last, Contour& out) {
    out.clear();
    const long long from = std::max(first, 0);
    const long long to = std::min<long long>(last, static_cast<long long>(contour.size()) - 1);
    if (from > to)
        return;
    out.assign(contour.begin() + from, contour.begin() + to + 1);
}

// Steps are counted between truncated coordinates and then added to the untruncated start. From
// (0.5, 0) to (4.2, 2) the counts are 4 and 2, and the inserted points are (1.5, 1), (2.5, 1) and
// (3.5, 2).
void ContourOps::Densify(const Contour& contour, Contour& out) {
    out.clear();
    if (contour.empty())
        return;
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
        const PointD& p = contour[i];
        const PointD& q = contour[i + 1];
        if (p == q)
            continue;
        out.push_back(p);
        const double fx = std::trunc(q.x) - std::trunc(p.x);
        const double fy = std::trunc(q.y) - std::trunc(p.y);
        // This test must come before the conversions below, because converting a value out of
        // range to an integer is undefined. It also bounds how many points one pair can add. The
        // start point of the pair has already been stored.
        if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > kMaxDensifyStep ||
            std::fabs(fy) > kMaxDensifyStep)
            continue;
        const long long dx = static_cast<long long>(fx);
        const long long dy = static_cast<long long>(fy);
        const long long adx = std::llabs(dx);
        const long long ady = std::llabs(dy);
        if (adx <= 1 && ady <= 1)
            continue;
        // Bresenham steps along the major axis; the minor one follows its error term.
        const bool xMajor = ady < adx;
        const long long major = xMajor ? adx : ady;
        const long long minor = xMajor ? ady : adx;
        const int majorSign = (xMajor ? dx : dy) >= 0 ? 1 : -1;
        const int minorSign = (xMajor ? dy : dx) >= 0 ? 1 : -1;
        long long sum = 0;
        long long majorOffset = 0;
        long long minorOffset = 0;
        // The loop stops one step short of q, which is added as the start of the next pair or by
        // the closing lines of the function.
        for (long long s = 1; s < major; ++s) {
            sum += 2 * minor;
            if (sum >= major) {
                minorOffset += minorSign;
                sum -= 2 * major;
            }
            majorOffset += majorSign;
            const double xOffset = static_cast<double>(xMajor ? majorOffset : minorOffset);
            const double yOffset = static_cast<double>(xMajor ? minorOffset : majorOffset);
            out.push_back({p.x + xOffset, p.y + yOffset});
        }
    }
    // The loop stores the starts of pairs, so the end point is still due. When all points are
    // equal the loop stores nothing and this gives the one point.
    if (out.empty() || out.back() != contour.back())
        out.push_back(contour.back());
}

// An empty contour leaves the minima above the maxima, so callers should check for points before
// using the box.
void ContourOps::ContourBounds(const Contour& contour, double& minX, double& minY, double& maxX, double& maxY) {
    minX = DBL_MAX;
    minY = DBL_MAX;
    maxX = DBL_MIN;
    maxY = DBL_MIN;
    for (const PointD& p : contour) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
}

// The first half is searched to its end and the second up to its first match, which cuts flat runs
// along the top and bottom to one point each. For y = 0, 0, 1, 2, 3, 3 this gives first = 1 and
// last = 4. As the halves do not overlap, first never exceeds last.
void ContourOps::TrimTopBottom(const Contour& contour, int& first, int& last, Contour& out) {
    out.clear();
    first = 0;
    last = 0;
    const int n = static_cast<int>(contour.size());
    if (n == 0)
        return;
    double minX;
    double minY;
    double maxX;
    double maxY;
    ContourBounds(contour, minX, minY, maxX, maxY);
    last = n - 1;
    for (int i = 0; i < n / 2; ++i) {
        if (std::fabs(contour[static_cast<std::size_t>(i)].y - minY) <= 0.0001)
            first = i;
    }
    for (int i = n / 2; i < n; ++i) {
        if (std::fabs(contour[static_cast<std::size_t>(i)].y - maxY) <= 0.0001) {
            last = i;
            break;
        }
    }
    out.assign(contour.begin() + first, contour.begin() + last + 1);
}

// The lower bound is applied last, so a negative limit gives 0 and not a negative coordinate.
void ContourOps::ClampContour(Contour& contour, double maxX, double maxY) {
    for (PointD& p : contour) {
        p.x = std::max(std::min(p.x, maxX), 0.0);
        p.y = std::max(std::min(p.y, maxY), 0.0);
    }
}

int ContourOps::NearestPointIndex(const Contour& contour, const PointD& p) {
    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const double distance = Distance(contour[i], p);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// For the corner (0, 0) the points (3, 0) and (0, 3) are equally far and (0, 3) is chosen. The
// exact comparison of distances suits the whole pixel coordinates that DilatedSkinLine passes in.
int ContourOps::NearestCornerIndex(const Contour& contour, const PointD& corner) {
    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const double distance = Distance(contour[i], corner);
        // Of equally near points the one on the corner's column wins, then the first: the band round a
        // breast that meets the top or bottom border passes the corner both above and beside it, and the
        // chain's order (reversed for a right chest wall) must not decide which of the two is taken.
        const bool better = best < 0 || distance < bestDistance ||
                            (distance == bestDistance && contour[i].x == corner.x &&
                             contour[static_cast<std::size_t>(best)].x != corner.x);
        if (better) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Equality is exact, so p should be a point copied from the contour and not one computed again.
int ContourOps::FindPointIndex(const Contour& contour, const PointD& p) {
    const auto found = std::find(contour.begin(), contour.end(), p);
    return found == contour.end() ? -1 : static_cast<int>(found - contour.begin());
}

// With a working width of 100 and a scale of 4, x = 10 becomes 9.5 * 4 = 38, while x = 99 stays
// whole and becomes 396. The half pixel must go before the scaling, as it is measured in working
// pixels.
void ContourOps::ScaleToInput(Contour& contour, double scaleX, double scaleY, int /*chestWallSide*/, int workingWidth) {
    for (PointD& p : contour) {
        // The last column stays the last column whichever side the chest wall is on, so that a line
        // along the far border of a left breast lands on the input's last column as well.
        if (p.x < workingWidth - 1 - 0.0001)
            p.x = std::max(p.x - 0.5, 0.0);
        p.x *= scaleX;
        p.y *= scaleY;
    }
}

bool ContourOps::SegmentIntersection(const PointD& a0, const PointD& a1, const PointD& b0, const PointD& b1,
                                     PointD& point) {
    const double rx = a1.x - a0.x;
    const double ry = a1.y - a0.y;
    const double sx = b1.x - b0.x;
    const double sy = b1.y - b0.y;
    const double wx = b0.x - a0.x;
    const double wy = b0.y - a0.y;
    const double m = sx * ry - rx * sy;
    // The square of m is the squared lengths' product times the squared sine of the angle between
    // the segments, so a sine of 0.01 or less, about 0.57 degrees, counts as parallel whatever the
    // lengths. A segment of no length fails the strict test as well, which keeps the divisions
    // below from dividing by 0.
    if (!(m * m > (sx * sx + sy * sy) * (rx * rx + ry * ry) * 0.0001))
        return false; // parallel, or nearly so
    // t and u are the fractions along a and b at which the lines meet; both must lie in 0..1, ends
    // included. For a from (0,0) to (4,0) and b from (1,-1) to (1,3), m is -16 and both are 0.25,
    // which gives (1, 0). Otherwise point is left untouched.
    const double t = (sx * wy - sy * wx) / m;
    const double u = (rx * wy - wx * ry) / m;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
        return false;
    point = {a0.x + t * rx, a0.y + t * ry};
    return true;
}

void ContourOps::ResampleContour(const Contour& contour, int window, int count, bool closed, Contour& out) {
    if (contour.empty() || window < 0 || count < 2) {
        std::cout << ".\\TGmContourOps" << 50 << "Wrong Args :" << std::endl;
        out.clear();
        if (count == 1 && !contour.empty())
            out.push_back(contour.front());
        return;
    }
    // Repeated neighbours would weigh more in the averages below merely for being repeated, so
    // each run is taken once.
    Contour distinct;
    distinct.reserve(contour.size());
    for (const PointD& p : contour) {
        if (distinct.empty() || distinct.back() != p)
            distinct.push_back(p);
    }
    const std::size_t m = distinct.size();
    if (m < 2) {
        // One distinct point: there is no length to space the points along.
        out.assign(static_cast<std::size_t>(count), distinct.front());
        return;
    }
    std::vector<double> length(m, 0.0);
    for (std::size_t i = 1; i < m; ++i)
        length[i] = length[i - 1] + Distance(distinct[i - 1], distinct[i]);

    // Differences of the running lengths carry rounding noise (a unit step after a diagonal one comes
    // out as 0.9999999999999998); they are compared with that noise allowed for, so that a neighbour
    // exactly a whole number of pixels away counts as that far.
    constexpr double kNoise = 1e-9;
    Contour smooth(m);
    smooth[0] = distinct[0];
    // Closing affects this end point alone; the averaging of the inner points does not reach round
    // from one end to the other.
    smooth[m - 1] = closed ? distinct[0] : distinct[m - 1];
    for (std::size_t k = 1; k + 1 < m; ++k) {
        // A point counts twice and each neighbour within reach once. With unit steps and a window
        // of 1 the result is (a + 2b + c) / 4.
        double sumX = 2.0 * distinct[k].x;
        double sumY = 2.0 * distinct[k].y;
        double weight = 2.0;
        for (std::size_t i = k; i-- > 0 && length[k] - length[i] <= window + kNoise;) {
            sumX += distinct[i].x;
            sumY += distinct[i].y;
            weight += 1.0;
        }
        // The forward distance is truncated, so this side reaches to just short of window + 1,
        // while the backward side ends at window. With a window of 2, a point 2.83 pixels ahead
        // counts and one 2.83 behind does not.
        for (std::size_t j = k + 1; j < m && std::trunc(length[j] - length[k] + kNoise) <= window; ++j) {
            sumX += distinct[j].x;
            sumY += distinct[j].y;
            weight += 1.0;
        }
        smooth[k] = {sumX / weight, sumY / weight};
    }

    std::vector<double> along(m, 0.0);
    for (std::size_t i = 1; i < m; ++i)
        along[i] = along[i - 1] + Distance(smooth[i - 1], smooth[i]);
    // The spacing is measured on the smoothed line, since smoothing changes the distances. The
    // early check for count < 2 keeps the divisor at 1 or more.
    const double step = along[m - 1] / (count - 1);
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    out.push_back(smooth[0]);
    std::size_t i = 1;
    for (int p = 1; p <= count - 2; ++p) {
        // Targets grow with p, so i moves forward and never needs to be reset. The bound on i
        // keeps the last segment in use if rounding puts a target slightly beyond the total
        // length.
        const double target = step * p;
        while (i + 1 < m && target > along[i])
            ++i;
        const double span = along[i] - along[i - 1];
        // A step of no length (two equal smoothed points) has no direction: its start point serves.
        const double f = span > 0.0 ? (target - along[i - 1]) / span : 0.0;
        out.push_back({smooth[i - 1].x + f * (smooth[i].x - smooth[i - 1].x),
                       smooth[i - 1].y + f * (smooth[i].y - smooth[i - 1].y)});
    }
    out.push_back(smooth[m - 1]);
}

// Keeps the number of points: 10 points split at 4 give a head of 5 and a rest of 6 that share
// point 4, which is stored once. Both parts keep their end points, so they meet exactly. A split
// of 0 or less treats the contour as one part. The window must not be negative.
void ContourOps::SmoothContour(const Contour& contour, int split, int window, Contour& out) {
    out.clear();
    const int n = static_cast<int>(contour.size());
    if (n == 0)
        return;
    const int cut = split > 0 ? std::min(split, n - 1) : split;
    if (cut > 0) {
        Contour head(contour.begin(), contour.begin() + cut + 1);
        ResampleContour(head, window, cut + 1, false, out);
    }
    Contour rest(contour.begin() + std::max(cut, 0), contour.end());
    if (rest.size() >= 3) {
        Contour resampled;
        ResampleContour(rest, window, static_cast<int>(rest.size()), false, resampled);
        rest.swap(resampled);
    }
    // The first point of the rest closes the first part.
    out.insert(out.end(), rest.begin() + (cut > 0 ? 1 : 0), rest.end());
}

// The order matters: padding gives the dilation room beyond the image, clearing comes before
// filling, and the edge is read from the filled shape so that its interior adds no second outline.
// When the chain comes out empty the contour is left empty.
void ContourOps::DilatedSkinLine(Contour& contour, int radius, int width, int height, const Image16& workingImage,
                                 int chestWallSide) {
    BinaryMask drawn(width, height);
    drawn.DrawClosedPolyline(contour);
    PictureDump::Mask("DilateContourInput", drawn);

    const int pad = Settings::Get(IntegerSetting::GeneralPaddingSize);
    BinaryMask padded;
    drawn.CopyRegion(drawn.Bounds(), pad, padded);
    padded.DilateSquare(radius);
    PictureDump::Mask("DilateContourDilated", padded);
    if (radius > 1)
        padded.ClearBorder(pad);
    PictureDump::Mask("DilateContourDilatedCleared", padded);
    BinaryMask filled;
    padded.FillHoles(filled);
    PictureDump::Mask("DilateContourDilatedClearedFilled", filled);

    Contour chain;
    BoundaryChain(filled, chain);
    // Takes the padding back off, so that the corners below and the returned points are in working
    // coordinates.
    for (PointD& p : chain) {
        p.x -= pad;
        p.y -= pad;
    }
    PictureDump::ImageWithPoints("DilateContourPoints", workingImage, chain);
    if (chestWallSide == 1)
        std::reverse(chain.begin(), chain.end());

    contour.clear();
    const int n = static_cast<int>(chain.size());
    if (n == 0)
        return;
    int a = 0;
    // For any other side value these defaults stand, and the chain is copied whole in its own
    // order.
    int b = n - 1;
    bool straight = false;
    if (chestWallSide == 0 || chestWallSide == 1) {
        const double wallX = chestWallSide == 1 ? width - 1 : 0;
        a = NearestCornerIndex(chain, {wallX, 0.0});
        b = NearestCornerIndex(chain, {wallX, static_cast<double>(height - 1)});
        // If both cut points lie on one column, the part of the chain beyond them is dropped and
        // the line is open there. Otherwise the rest is kept as well, so that the contour is still
        // the whole loop, started at a.
        straight = chain[static_cast<std::size_t>(b)].x == chain[static_cast<std::size_t>(a)].x;
    }
    auto append = [&](int from, int to) { // from..to inclusive
        for (int i = from; i <= to; ++i)
            contour.push_back(chain[static_cast<std::size_t>(i)]);
    };
    // Here the wanted stretch runs over the end of the chain. With n = 10, a = 7 and b = 2 it is
    // 7, 8, 9, 0, 1, 2.
    if (b < a) {
        append(a, n - 1);
        append(0, b);
        if (!straight)
            append(b, a - 1); // the whole loop, point b twice
    } else {
        append(a, b);
        if (!straight) {
            append(b + 1, n - 1);
            append(0, a - 1);
        }
    }
}

} // namespace tergum
