/*
 * Finds the points where a curve bulges or dents most, looking at several sizes that double from
 * one to the next. For each size, chords run from each point to the first one far enough along, in
 * both directions, and a chord with a single clear bump adds its deviation to the bump's peak.
 * Local extremes of these sums become candidates, and stronger ones suppress weaker ones nearby.
 * The chords and their shapes are kept in the object and reused while the curve and the sizes stay
 * the same, so a change of significance alone needs no new scan.
 */
#include "tergum/geometry/CriticalPointDetector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tergum {

namespace {

// Truncated coordinates, held in 64 bits so that squares cannot overflow.
long long TruncX(const PointD& p) { return std::isfinite(p.x) ? static_cast<long long>(std::trunc(std::clamp(p.x, -1e15, 1e15))) : 0; }
// The clamp comes before the cast because converting a larger value would be undefined; a
// coordinate that is not finite counts as 0. The diagonal and the radius test use these truncated
// values, while the deviations use the full coordinates.
long long TruncY(const PointD& p) { return std::isfinite(p.y) ? static_cast<long long>(std::trunc(std::clamp(p.y, -1e15, 1e15))) : 0; }

} // namespace

int CriticalPointDetector::BoundingDiagonal(const Contour& curve) {
    if (curve.empty())
        return 0;
    long long minX = TruncX(curve[0]);
    long long maxX = minX;
    long long minY = TruncY(curve[0]);
    long long maxY = minY;
    for (const PointD& p : curve) {
        minX = std::min(minX, TruncX(p));
        maxX = std::max(maxX, TruncX(p));
        minY = std::min(minY, TruncY(p));
        maxY = std::max(maxY, TruncY(p));
    }
    const double dx = static_cast<double>(maxX - minX);
    const double dy = static_cast<double>(maxY - minY);
    // Rounds to the nearest whole number, so a box spanning 3 by 4 gives 5. The result is capped
    // below, before the conversion to int.
    const double diagonal = std::floor(std::sqrt(dy * dy + dx * dx) + 0.5);
    return diagonal >= INT_MAX ? INT_MAX : static_cast<int>(diagonal);
}

// Takes the first later point in curve order that is far enough, which need not be the nearest
// such point. With unit steps on a straight line and radius 3 it is i + 3. Near the end of the
// curve nothing may qualify, and -1 then means there is no chord.
int CriticalPointDetector::NextBeyondRadius(const Contour& curve, int radius, int i) {
    if (i < 0)
        return -1;
    const long long r2 = static_cast<long long>(radius) * radius;
    const std::size_t from = static_cast<std::size_t>(i);
    if (from >= curve.size())
        return -1;
    const long long xi = TruncX(curve[from]);
    const long long yi = TruncY(curve[from]);
    for (std::size_t j = from + 1; j < curve.size(); ++j) {
        const long long dx = TruncX(curve[j]) - xi;
        const long long dy = TruncY(curve[j]) - yi;
        // The products are formed as doubles because differences of clamped coordinates can reach
        // 2e15, whose square does not fit in 64 bits.
        if (static_cast<double>(dx) * dx + static_cast<double>(dy) * dy >= static_cast<double>(r2))
            return static_cast<int>(j);
    }
    return -1;
}

// After a drop below the threshold, a later bump is tolerated as long as it does not exceed the
// peak. With threshold 2, the values 1, 3, 5, 1, 4 give true and peak 5, while 1, 3, 1, 5 give
// false. A value that is not a number neither raises the peak nor counts as a drop. The peak is
// meaningful when the result is true.
bool CriticalPointDetector::SingleBump(const std::vector<double>& deviation, double threshold, double& peak) {
    peak = -1.0;
    bool seen = false;
    bool dropped = false;
    for (const double d : deviation) {
        const double magnitude = std::fabs(d);
        if (magnitude >= threshold && magnitude > peak) {
            if (dropped)
                return false; // a second, higher bump
            peak = magnitude;
            seen = true;
        } else if (magnitude < threshold && seen) {
            dropped = true;
        }
    }
    return seen;
}

// The result is the level above which the ranges alone decide the rule: minus infinity when they
// cover all thresholds, plus infinity when they decide none. At or below it the caller has to run
// SingleBump.
double CriticalPointDetector::BumpRanges(const std::vector<double>& deviation, std::size_t limit,
                                         std::vector<BumpRange>& ranges) {
    ranges.clear();
    std::vector<double> prefix;
    return BumpRanges(deviation.data(), deviation.size(), limit, ranges, prefix);
}

// The rule holds at t exactly when the points up to the first largest one that reach t form one run
// ending at it: when some k splits them, every point before k lying below t and every point from k to
// the largest reaching it. So each k where the largest magnitude before it lies below the smallest from
// it to the largest gives the thresholds (largest before, smallest after]. Walking back from the largest
// point these ranges come highest first, and touching ones are joined.
double CriticalPointDetector::BumpRanges(const double* deviation, std::size_t count, std::size_t limit,
                                         std::vector<BumpRange>& ranges, std::vector<double>& prefix) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    prefix.resize(count);
    double running = -infinity;
    std::size_t top = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double magnitude = std::fabs(deviation[k]);
        if (std::isnan(magnitude))
            return infinity;
        // Holds the largest magnitude strictly before k. For magnitudes 1, 3, 2, 5 these are minus
        // infinity, 1, 3, 3, and the walk back below yields the ranges (3, 5] and (-infinity, 2],
        // so a threshold of 2.5 fails because the 2 breaks the run.
        prefix[k] = running;
        if (magnitude > running) {
            running = magnitude;
            top = k;
        }
    }
    // The list is shared by many chords, so joining and counting must look no further back than
    // the entries added in this call.
    const std::size_t first = ranges.size();
    double least = infinity;
    for (std::size_t k = count == 0 ? 0 : top + 1; k-- > 0;) {
        least = std::min(least, std::fabs(deviation[k]));
        if (!(prefix[k] < least))
            continue;
        if (ranges.size() > first && ranges.back().low == least) {
            ranges.back().low = prefix[k];
            continue;
        }
        // The list is full, and the lowest bound kept so far becomes the level down to which it
        // can be relied on. Joining is tried first, as it takes no new entry.
        if (ranges.size() - first == limit)
            return limit == 0 ? infinity : ranges.back().low;
        ranges.push_back({prefix[k], least});
    }
    return -infinity;
}

// The values are signed distances from the chord's line, and with reversed set, s and e count from
// the curve's end. Walking the other way flips the sign: (2, 1) lies at -1 from the chord (0,0) to
// (4,0) and at +1 from the chord back. A chord of no length divides by 0, so callers must test the
// returned length before using the values.
double CriticalPointDetector::ChordDeviations(const Contour& curve, int s, int e, bool reversed,
                                              std::vector<double>& deviation) {
    const int n = static_cast<int>(curve.size());
    auto at = [&](int k) -> const PointD& { return curve[static_cast<std::size_t>(reversed ? n - 1 - k : k)]; };
    const PointD& start = at(s);
    const PointD& end = at(e);
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    // The chord scan, the shaping and the analysis all measure here, so a chord the scan passes over is one
    // the analysis would find nothing in.
    deviation.clear();
    for (int k = s + 1; k < e; ++k) {
        const PointD& p = at(k);
        deviation.push_back(((p.x - start.x) * dy - (p.y - start.y) * dx) / length);
    }
    return length;
}

// This is the full treatment of a chord, for thresholds its stored ranges cannot decide. The
// threshold is a share of the chord's length, so the same shape passes or fails at whatever size.
void CriticalPointDetector::AnalyseChord(const Contour& curve, int s, int e, bool reversed, std::vector<double>& values,
                                         std::vector<double>& deviation) const {
    const double length = ChordDeviations(curve, s, e, reversed, deviation);
    double peak = 0.0;
    if (!(length > 0.0) || !SingleBump(deviation, significance * length, peak))
        return;
    const int n = static_cast<int>(curve.size());
    for (int k = s + 1; k < e; ++k) {
        const double d = deviation[static_cast<std::size_t>(k - s - 1)];
        // The peak is the largest magnitude here, so this picks the points that equal it, and
        // several tied points each get their own deviation. Chords walked backward are subtracted,
        // which brings both directions to one sign convention.
        if (std::fabs(d) >= peak) {
            if (reversed)
                values[static_cast<std::size_t>(n - 1 - k)] -= d;
            else
                values[static_cast<std::size_t>(k)] += d;
        }
    }
}

// Runs once per chord, when a threshold first calls for it. The shape is marked known before the
// early returns, and with the level still at infinity such a chord goes to AnalyseChord at each
// later use.
void CriticalPointDetector::ShapeChord(const Contour& curve, int s, int e, bool reversed, Chords& chords,
                                       std::vector<double>& deviation, std::vector<double>& prefix) {
    // Ranges kept per chord; a chord with more is analysed in full at thresholds below them.
    constexpr std::size_t kRangesPerChord = 8;
    ChordShape& shape = chords.shapes[static_cast<std::size_t>(s)];
    shape.known = true;
    shape.exactAbove = std::numeric_limits<double>::infinity();
    if (!(ChordDeviations(curve, s, e, reversed, deviation) > 0.0))
        return; // analysed in full, which finds nothing
    const double farthest = chords.farthest[static_cast<std::size_t>(s)];
    int sharing = 0;
    for (std::size_t k = 0; k < deviation.size(); ++k) {
        // Exact equality works because the scan took the farthest value from the same function
        // with the same arguments.
        if (std::fabs(deviation[k]) == farthest && sharing++ == 0) {
            shape.peak = s + 1 + static_cast<int>(k);
            shape.peakDeviation = deviation[k];
        }
    }
    // The shape has room for one peak, but tied points must all be credited, so such a chord is
    // left to the full analysis.
    if (sharing > 1)
        return;
    // Stored as a position and not as a pointer, because the list can move in memory as later
    // chords add to it.
    shape.rangeAt = chords.ranges.size();
    shape.exactAbove = BumpRanges(deviation.data(), deviation.size(), kRangesPerChord, chords.ranges, prefix);
    shape.rangeCount = chords.ranges.size() - shape.rangeAt;
}

// Candidates paint their index over half a window to each side, weakest first, so stronger ones
// overwrite weaker ones. With windows of 8, a weaker candidate at 10 paints 6..14, then a stronger
// one at 12 paints 8..16; point 10 now carries 12 and is dropped. Among equal strengths the later
// in the list wins.
std::vector<CriticalPointDetector::Candidate> CriticalPointDetector::Suppress(std::vector<Candidate> candidates, int n) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.strength < b.strength; });
    std::vector<int> labels(static_cast<std::size_t>(n), 0);
    for (const Candidate& c : candidates) {
        const int from = std::max(c.pointIndex - c.window / 2, 0);
        const int to = std::min(c.pointIndex + c.window / 2, n - 1);
        for (int i = from; i <= to; ++i)
            labels[static_cast<std::size_t>(i)] = c.pointIndex;
    }
    std::vector<Candidate> survivors;
    for (const Candidate& c : candidates) {
        if (labels[static_cast<std::size_t>(c.pointIndex)] == c.pointIndex)
            survivors.push_back(c);
    }
    return survivors;
}

// Slot 2 * wi holds the forward chords of a window and 2 * wi + 1 the backward ones, and
// FindCriticalPoints reads them by the same rule. Nothing stored here depends on significance.
void CriticalPointDetector::ScanChords(const Contour& curve) {
    const int n = static_cast<int>(curve.size());
    chordCurve_ = curve;
    chordWindows_ = windows;
    chords_.assign(2 * windows.size(), Chords{});
    // NextBeyondRadius looks forward along a curve, so backward chords are found on a reversed
    // copy. Their indices count from the curve's end, as ChordDeviations expects when reversed is
    // set.
    const Contour reversedCurve(curve.rbegin(), curve.rend());
    std::vector<double> deviation;
    for (std::size_t wi = 0; wi < windows.size(); ++wi) {
        for (int direction = 0; direction < 2; ++direction) {
            Chords& scanned = chords_[2 * wi + static_cast<std::size_t>(direction)];
            scanned.ends.assign(static_cast<std::size_t>(n), -1);
            scanned.lengths.assign(static_cast<std::size_t>(n), 0.0);
            scanned.farthest.assign(static_cast<std::size_t>(n), 0.0);
            scanned.shapes.assign(static_cast<std::size_t>(n), ChordShape{});
            for (int i = 0; i < n; ++i) {
                const int j = NextBeyondRadius(direction == 0 ? curve : reversedCurve, windows[wi], i);
                const std::size_t at = static_cast<std::size_t>(i);
                scanned.ends[at] = j;
                if (j < 0)
                    continue;
                scanned.lengths[at] = ChordDeviations(curve, i, j, direction == 1, deviation);
                // Distances that are not numbers are passed over, as the single-bump rule does.
                double farthest = -1.0;
                for (const double d : deviation)
                    farthest = std::max(farthest, std::fabs(d));
                scanned.farthest[at] = farthest;
            }
        }
    }
}

// New indices are added to those already in the list, and the whole list is then sorted; a caller
// who wants this curve's points alone must pass an empty one.
void CriticalPointDetector::FindCriticalPoints(const Contour& curve, std::vector<int>& indices) {
    const int n = static_cast<int>(curve.size());
    const double scaled = std::floor(BoundingDiagonal(curve) * lengthFraction + 0.5);
    const long long first = std::isfinite(scaled) && scaled > 3.0 ? static_cast<long long>(std::min(scaled, 1e9)) : 3;
    windows.clear();
    // The sizes double, so a first window of 5 with a depth of 3 gives 5, 10, 20. The counter is
    // 64 bits wide, so the doubling passes INT_MAX without overflow and ends the loop.
    for (long long w = first, k = 0; k < depth && w <= INT_MAX; ++k, w *= 2)
        windows.push_back(static_cast<int>(w));

    // Both must match, because the stored chords are indexed by window and point.
    if (chordCurve_ != curve || chordWindows_ != windows)
        ScanChords(curve);

    std::vector<Candidate> maxima;
    std::vector<Candidate> minima;
    std::vector<double> values(static_cast<std::size_t>(n));
    std::vector<double> deviation;
    std::vector<double> prefix;
    for (std::size_t wi = 0; wi < windows.size(); ++wi) {
        const int w = windows[wi];
        std::fill(values.begin(), values.end(), 0.0);
        for (int direction = 0; direction < 2; ++direction) {
            Chords& scanned = chords_[2 * wi + static_cast<std::size_t>(direction)];
            for (int i = 0; i < n; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const int j = scanned.ends[at];
                const double threshold = significance * scanned.lengths[at];
                // A chord none of whose points reaches the threshold adds nothing.
                if (j < 0 || (scanned.lengths[at] > 0.0 && scanned.farthest[at] < threshold))
                    continue;
                // The reference stays valid across the call below, which fills this same element
                // and does not resize the shapes.
                const ChordShape& shape = scanned.shapes[at];
                if (!shape.known)
                    ShapeChord(curve, i, j, direction == 1, scanned, deviation, prefix);
                if (!(threshold > shape.exactAbove)) {
                    AnalyseChord(curve, i, j, direction == 1, values, deviation);
                    continue;
                }
                // A single bump adds its peak's deviation to its peak.
                for (std::size_t r = shape.rangeAt; r < shape.rangeAt + shape.rangeCount; ++r) {
                    const BumpRange& range = scanned.ranges[r];
                    // The ranges do not overlap, so at most one fits. If none does, the chord has
                    // no single bump at this threshold and adds nothing.
                    if (range.low < threshold && threshold <= range.high) {
                        if (direction == 1)
                            values[static_cast<std::size_t>(n - 1 - shape.peak)] -= shape.peakDeviation;
                        else
                            values[static_cast<std::size_t>(shape.peak)] += shape.peakDeviation;
                        break;
                    }
                }
            }
        }
        // Strengths from different windows are ranked together in Suppress, so the sums, which
        // tend to grow with the window, are scaled down by its square. A sum of 50 at window 5 has
        // strength 2.
        const double area = static_cast<double>(w) * w;
        // The end points have one neighbour each and are left out, so a curve of fewer than 3
        // points gives no candidates. On a flat top each point qualifies, and suppression thins
        // them.
        for (int i = 1; i + 1 < n; ++i) {
            const double v = values[static_cast<std::size_t>(i)];
            const double before = values[static_cast<std::size_t>(i - 1)];
            const double after = values[static_cast<std::size_t>(i + 1)];
            if (v > 0 && after <= v && before <= v)
                maxima.push_back({i, w, std::fabs(v / area)});
            else if (v < 0 && after >= v && before >= v)
                minima.push_back({i, w, std::fabs(v / area)});
        }
    }

    std::vector<Candidate> candidates;
    if (keepAll) {
        candidates = maxima;
        candidates.insert(candidates.end(), minima.begin(), minima.end());
    } else {
        // Bulges and dents are suppressed separately, so that a strong one of one kind does not
        // remove a nearby one of the other.
        candidates = Suppress(maxima, n);
        const std::vector<Candidate> lows = Suppress(minima, n);
        candidates.insert(candidates.end(), lows.begin(), lows.end());
    }
    // One point can survive for several windows, or be in the list already, and is entered once.
    for (const Candidate& c : candidates) {
        if (std::find(indices.begin(), indices.end(), c.pointIndex) == indices.end())
            indices.push_back(c.pointIndex);
    }
    std::sort(indices.begin(), indices.end());
}

} // namespace tergum
