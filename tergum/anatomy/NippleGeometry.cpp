/*
 * Looks along a stretch of the skin line for a bump and gives back its tip and two base corners.
 * FindNippleByGeometry takes critical points from CriticalPointDetector, keeps those whose turn
 * from MultiScaleCorner lies in the base-corner range, and pairs neighbours in that list.
 * ScoreNippleCandidate then puts a pair through a chain of tests and scores what is left. The best
 * pair wins only if the second best is far enough behind. Measured turns and angle limits share
 * one pseudo-angle scale, so they can be compared directly. No state is kept between calls.
 */
#include "tergum/anatomy/NippleGeometry.h"

#include <algorithm>
#include <cmath>

#include "tergum/diagnostics/PictureDump.h"
#include "tergum/geometry/CriticalPointDetector.h"
#include "tergum/interface/Tergum.h"
#include "tergum/settings/Settings.h"

namespace tergum {

namespace {

// The search keeps enlarging the corner finder's window until no more than this many corners remain.
constexpr int kMostCorners = 15;

// The signed distance of q from the base top..bottom (divided by the base length), positive on the +x
// side of a base that runs downward.
double Offset(const PointD& top, const PointD& bottom, double length, const PointD& q) {
    // The cross product of base and q is twice a triangle's area, so dividing by the base length
    // leaves the distance. With the base from (0, 0) to (0, 10) and q = (3, 5), it is -(0 x 5 - 10
    // x 3) / 10 = 3. The length must not be zero.
    const double bx = bottom.x - top.x;
    const double by = bottom.y - top.y;
    const double qx = q.x - top.x;
    const double qy = q.y - top.y;
    return -(bx * qy - by * qx) / length;
}

bool Within(double value, double low, double high) { return low <= value && value <= high; }

} // namespace

// The base sizes are fractions of the image height and are multiplied by it later. The angles are
// converted here because Turn gives pseudo-angles, not degrees.
NippleGeometry::Thresholds NippleGeometry::Thresholds::FromSettings() {
    Thresholds t;
    t.minSmoothness = Settings::Get(DoubleSetting::MinNippleSmoothness);
    t.uniqueness = Settings::Get(DoubleSetting::NippleUniqueness);
    t.maxBaseSize = Settings::Get(DoubleSetting::MaxNippleBaseSize);
    t.minBaseSize = Settings::Get(DoubleSetting::MinNippleBaseSize);
    t.minProtrusion = Settings::Get(DoubleSetting::MinNippleProtrusion);
    t.maxProtrusion = Settings::Get(DoubleSetting::MaxNippleProtrusion);
    t.minBaseCorner = PseudoAngle(Settings::Get(DoubleSetting::MinNippleBaseCorner));
    t.maxBaseCorner = PseudoAngle(Settings::Get(DoubleSetting::MaxNippleBaseCorner));
    t.maxBaseCorner2 = PseudoAngle(Settings::Get(DoubleSetting::MaxNippleBaseCorner2));
    t.minVicinityAngle = PseudoAngle(Settings::Get(DoubleSetting::MinNippleBaseVicinityAngle));
    t.maxVicinityAngle = PseudoAngle(Settings::Get(DoubleSetting::MaxNippleBaseVicinityAngle));
    t.angleDifference = PseudoAngle(Settings::Get(DoubleSetting::NippleBaseAngleDifference));
    t.maxCircularRatio = Settings::Get(DoubleSetting::MaxNippleCircularRatio);
    t.minCircularRatio = Settings::Get(DoubleSetting::MinNippleCircularRatio);
    return t;
}

double NippleGeometry::PseudoAngle(double degrees) {
    // The detector has always converted with 3.14 rather than pi; its angle settings are tuned to it.
    const double s = std::sin(degrees * 3.14 / 180.0);
    // The sine falls again beyond 90 degrees, so it is mirrored to keep the scale rising: 150
    // degrees has a sine near 0.5 and gives about 1.5, above the value of about 1 at 90 degrees.
    if (degrees > 90.0)
        return 2.0 - s;
    if (degrees < -90.0)
        return -2.0 - s;
    return s;
}

double NippleGeometry::Turn(double ax, double ay, double bx, double by) {
    // Both vectors are brought to unit length so that the cross product is the sine of the turn
    // and the sign of the dot product tells whether the turn is beyond a right angle. A zero
    // vector makes both products 0, which gives a turn of 0.
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    if (la > 0.0) {
        ax /= la;
        ay /= la;
    }
    if (lb > 0.0) {
        bx /= lb;
        by /= lb;
    }
    const double cross = ax * by - ay * bx;
    if (ax * bx + ay * by >= 0.0)
        return cross;
    // Continues the scale past a right angle, as PseudoAngle does: from (1, 0) to (-1, 0) the
    // cross product is 0 and the dot product -1, so a full reversal gives 2.
    return cross >= 0.0 ? 2.0 - cross : -2.0 - cross;
}

NippleGeometry::Corner NippleGeometry::MultiScaleCorner(const Contour& curve, int i0, int i1, int scale, int steps) {
    Corner corner;
    const int n = static_cast<int>(curve.size());
    // An empty curve or an index outside it returns the starting values, a minimum of 2 and a
    // maximum of -2.
    if (n == 0 || i0 < 0 || i1 < 0 || i0 >= n || i1 >= n)
        return corner;
    int a = scale;
    for (int step = 0; step < steps; ++step) {
        const PointD& before = curve[static_cast<std::size_t>(std::max(i0 - a, 0))];
        // The scale counts curve points, not pixels. Near an end of the curve the arm is cut
        // short, and at the end itself it shrinks to a zero vector. The sum is made in long long
        // so that a large scale cannot overflow int.
        const PointD& after = curve[static_cast<std::size_t>(std::min(static_cast<long long>(i1) + a, n - 1LL))];
        const PointD& p0 = curve[static_cast<std::size_t>(i0)];
        const PointD& p1 = curve[static_cast<std::size_t>(i1)];
        const double t = Turn(p0.x - before.x, p0.y - before.y, after.x - p1.x, after.y - p1.y);
        if (t < corner.minimum) {
            corner.minimum = t;
            corner.minimumScale = a;
        }
        if (t > corner.maximum) {
            corner.maximum = t;
            corner.maximumScale = a;
        }
        // The halving is tested after the turn is taken, so the first scale is used even when it
        // is below 4. From 16 the scales are 16, 8 and 4.
        a /= 2;
        if (a < 4)
            break;
    }
    return corner;
}

void NippleGeometry::Statistics(const std::vector<double>& values, double& minimum, double& maximum, double& mean,
                                double& deviation) {
    minimum = maximum = mean = deviation = 0.0;
    if (values.empty())
        return;
    minimum = values[0];
    maximum = values[0];
    double sum = 0.0;
    for (double v : values) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        sum += v;
    }
    const double n = static_cast<double>(values.size());
    mean = sum / n;
    double squares = 0.0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    deviation = std::sqrt(squares / n);
}

NippleGeometry::Candidate NippleGeometry::ScoreNippleCandidate(const Contour& curve, int i0, int i1, double turn0,
                                                               double turn1, double base, int height,
                                                               int chestWallSide, const Thresholds& t) {
    Candidate rejected;
    const int n = static_cast<int>(curve.size());
    // The turns are swapped with their indices so that turn0 still belongs to i0; the loops below
    // need i0 to be the smaller index.
    if (i0 > i1) {
        std::swap(i0, i1);
        std::swap(turn0, turn1);
    }
    if (i0 < 0 || i1 >= n)
        return rejected;
    // 1. At least one base corner turns clearly against the bump.
    if (turn0 > t.maxBaseCorner2 && turn1 > t.maxBaseCorner2)
        return rejected;
    // 2. The base is at least as vertical as it is horizontal.
    const PointD& p0 = curve[static_cast<std::size_t>(i0)];
    const PointD& p1 = curve[static_cast<std::size_t>(i1)];
    if (std::fabs(p1.y - p0.y) < std::fabs(p1.x - p0.x))
        return rejected;
    // 3. Its length lies in the allowed range.
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
    if (!Within(length, t.minBaseSize * height, t.maxBaseSize * height))
        return rejected;
    // 4. The outline is longer than the base, within bounds.
    double outline = 0.0;
    for (int i = i0 + 1; i <= i1; ++i) {
        const PointD& a = curve[static_cast<std::size_t>(i - 1)];
        const PointD& b = curve[static_cast<std::size_t>(i)];
        // Neighbouring points are taken to be 8-connected: a straight step counts 1, a diagonal
        // one the square root of 2.
        outline += (a.x == b.x || a.y == b.y) ? 1.0 : 1.414213562;
    }
    // This must come before the divisions: the centroid is divided by the i1 - i0 - 1 interior
    // points, and the protrusion by the length.
    if (i1 - i0 < 2 || !(length > 0.0))
        return rejected; // no interior point: no centroid and no tip
    PointD centroid{0.0, 0.0};
    for (int i = i0 + 1; i < i1; ++i) {
        centroid.x += curve[static_cast<std::size_t>(i)].x;
        centroid.y += curve[static_cast<std::size_t>(i)].y;
    }
    centroid.x /= i1 - i0 - 1;
    centroid.y /= i1 - i0 - 1;
    const double protrusion = outline / length;
    if (!Within(protrusion, t.minProtrusion, t.maxProtrusion))
        return rejected;
    // 5. The bump bulges away from the chest wall.
    const PointD& top = p1.y < p0.y ? p1 : p0;
    // Ordering the ends by y makes the base run downward whichever way the curve is traced, so a
    // positive Offset means the +x side.
    const PointD& bottom = p1.y < p0.y ? p0 : p1;
    const double bulge = Offset(top, bottom, length, centroid);
    // With the chest wall on the left the centroid must not lie on the -x side, and on the right
    // not on the +x side. A centroid exactly on the base passes; any other side value rejects the
    // pair.
    if (chestWallSide == TgmLeft ? bulge < 0.0 : chestWallSide == TgmRight ? bulge > 0.0 : true)
        return rejected;
    // 6. The curve runs on across the base without a sharp bend.
    const double vicinity = MultiScaleCorner(curve, i0, i1, static_cast<int>(2.0 * base), 1).minimum;
    if (!Within(vicinity, t.minVicinityAngle, t.maxVicinityAngle))
        return rejected;
    // 7. The tip: the point nearest the middle whose height is within the tolerance of the highest.
    std::vector<double> heights;
    heights.reserve(static_cast<std::size_t>(i1 - i0 - 1));
    for (int i = i0 + 1; i < i1; ++i)
        heights.push_back(std::fabs(Offset(top, bottom, length, curve[static_cast<std::size_t>(i)])));
    double lowest;
    double highest;
    double mean;
    double deviation;
    Statistics(heights, lowest, highest, mean, deviation);
    // A highest of 20 and a mean of 10 give a target of 17. The tolerance lets a flat top put the
    // tip near its middle instead of at a chance peak to one side.
    const double target = highest - 0.3 * (highest - mean);
    const int middle = (i0 + i1) / 2;
    int tip = -1;
    for (int s = 0; middle + s < i1 && middle - s >= i0 + 1 && tip < 0; ++s) {
        for (int i : {middle - s, middle + s}) {
            // heights starts at the point after i0, hence the shift by i0 + 1. At equal distance
            // from the middle, the lower index is tried first.
            if (heights[static_cast<std::size_t>(i - i0 - 1)] >= target) {
                tip = i;
                break;
            }
        }
    }
    if (tip < 0)
        return rejected;
    // 8. The height against the base length.
    const double ratio = highest / length;
    if (!Within(ratio, t.minCircularRatio, t.maxCircularRatio))
        return rejected;
    // 9. The score grows with the ratio across its window.
    double score = (ratio - t.minCircularRatio) / (t.maxCircularRatio - t.minCircularRatio);
    // The ratio has already passed its window, so this catches the case of equal limits, where 0 /
    // 0 is not a number. A window of 0.2 to 0.6 scores a ratio of 0.3 as 0.25.
    if (!(score >= 0.0 && score <= 1.0))
        score = 0.0;
    // 10. The tip turns at least as much as the vicinity, within the tolerance.
    const PointD& apex = curve[static_cast<std::size_t>(tip)];
    // The turn is measured in curve order, from p0 through the tip to p1. The negated test also
    // rejects a value that is not a number.
    if (!(Turn(apex.x - p0.x, apex.y - p0.y, p1.x - apex.x, p1.y - apex.y) + t.angleDifference >= vicinity))
        return rejected;
    Candidate candidate;
    candidate.score = score;
    candidate.protrusion = protrusion;
    candidate.height = highest;
    candidate.ratio = ratio;
    candidate.tip = tip;
    return candidate;
}

void NippleGeometry::FindNippleByGeometry(const Image16& working, int chestWallSide, const Contour& curve, int first,
                                          int last, double smoothness, double smoothnessLimit, Contour& scratch,
                                          Contour& nipple) {
    const Thresholds t = Thresholds::FromSettings();
    // An early return here leaves nipple and scratch as the caller passed them.
    if (smoothness > t.minSmoothness || smoothness > smoothnessLimit)
        return;
    const int n = static_cast<int>(curve.size());
    const int halfSum = (working.width + working.height) / 2;
    // The unit for the corner scales: a 2000 x 3000 image has a half sum of 2500 and a base of
    // 100. The floor of 4 matches the smallest scale MultiScaleCorner goes down to.
    const double base = std::max(4.0, halfSum / 25.0);
    auto cornerTurn = [&](const NippleGeometry::Corner& c) { return Within(c.minimum, t.minBaseCorner, t.maxBaseCorner); };

    CriticalPointDetector detector;
    detector.depth = 4;
    // Expresses base as a share of the curve's points: 100 on a curve of 4000 points is 0.025, and
    // 0.03 after one enlargement. An empty curve must not be divided by.
    detector.lengthFraction = n > 0 ? base / n : base;
    detector.significance = t.minBaseCorner / 10.0;
    detector.keepAll = false;
    std::vector<int> indices;
    for (;;) {
        indices.clear();
        detector.FindCriticalPoints(curve, indices);
        int count = 0;
        // Only points in first .. last with a suitable turn count toward the limit; the scales
        // here are base and, if at least 4, its half. The indices of the final round are the ones
        // used below.
        for (int i : indices) {
            if (i >= first && i <= last && cornerTurn(MultiScaleCorner(curve, i, i, static_cast<int>(base), 2)))
                ++count;
        }
        detector.lengthFraction *= 1.2;
        if (count <= kMostCorners)
            break;
    }
    Contour critical;
    std::vector<int> corners;
    std::vector<double> turns;
    for (int i : indices) {
        if (i < first || i > last)
            continue;
        critical.push_back(curve[static_cast<std::size_t>(i)]);
        // The kept corners are measured over wider scales than in the count, for a base of 100 at
        // 400, 200, 100 and 50, so the two selections can differ.
        const Corner c = MultiScaleCorner(curve, i, i, static_cast<int>(4.0 * base), 4);
        if (cornerTurn(c)) {
            corners.push_back(i);
            turns.push_back(c.minimum);
        }
    }
    PictureDump::ImageWithPoints("CriticalPoints", working, critical);
    Contour cornerPoints;
    for (int i : corners)
        cornerPoints.push_back(curve[static_cast<std::size_t>(i)]);
    PictureDump::ImageWithPoints("CornerPoints", working, cornerPoints);

    double best = 0.0;
    double second = 0.0;
    int bestPair = -1;
    int bestTip = -1;
    // Only neighbours in the corner list form a pair. Writing j + 1 < size avoids the unsigned
    // wrap that size - 1 would give for an empty list.
    for (std::size_t j = 0; j + 1 < corners.size(); ++j) {
        const Candidate c = ScoreNippleCandidate(curve, corners[j], corners[j + 1], turns[j], turns[j + 1], base,
                                                 working.height, chestWallSide, t);
        // The old best becomes the runner-up. Since best and second start at 0, neither a rejected
        // pair (-1) nor one scoring exactly 0 can win.
        if (c.score >= 0.0 && c.score > best) {
            second = best;
            best = c.score;
            bestPair = static_cast<int>(j);
            bestTip = c.tip;
        } else if (c.score > second) {
            second = c.score;
        }
    }
    nipple.clear();
    // With a uniqueness of 0.8 and a best of 0.5, a second of 0.45 exceeds 0.4 and leaves nipple
    // empty, while 0.3 lets the pair through.
    if (bestPair >= 0 && !(best * t.uniqueness < second)) {
        nipple.push_back(curve[static_cast<std::size_t>(bestTip)]);
        nipple.push_back(curve[static_cast<std::size_t>(corners[static_cast<std::size_t>(bestPair)])]);
        nipple.push_back(curve[static_cast<std::size_t>(corners[static_cast<std::size_t>(bestPair) + 1])]);
    }
    PictureDump::ImageWithPoints("NippleBasePoints", working, nipple);
    scratch.clear();
}

} // namespace tergum
