#include "tergum/geometry/CriticalPointDetector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tergum {

namespace {

// Truncated coordinates, held in 64 bits so that squares cannot overflow.
long long TruncX(const PointD& p) { return std::isfinite(p.x) ? static_cast<long long>(std::trunc(std::clamp(p.x, -1e15, 1e15))) : 0; }
long long TruncY(const PointD& p) { return std::isfinite(p.y) ? static_cast<long long>(std::trunc(std::clamp(p.y, -1e15, 1e15))) : 0; }

// The signed distance of p from the chord that starts at start and runs (dx, dy) of the given length. The
// chord scan and the chord analysis both measure with it, so a chord the scan passes over is one the
// analysis would find nothing in.
double Deviation(const PointD& p, const PointD& start, double dx, double dy, double length) {
    return ((p.x - start.x) * dy - (p.y - start.y) * dx) / length;
}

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
    const double diagonal = std::floor(std::sqrt(dy * dy + dx * dx) + 0.5);
    return diagonal >= INT_MAX ? INT_MAX : static_cast<int>(diagonal);
}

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
        if (static_cast<double>(dx) * dx + static_cast<double>(dy) * dy >= static_cast<double>(r2))
            return static_cast<int>(j);
    }
    return -1;
}

void CriticalPointDetector::AnalyseChord(const Contour& curve, int s, int e, bool reversed,
                                         std::vector<double>& values) const {
    const int n = static_cast<int>(curve.size());
    auto at = [&](int k) -> const PointD& { return curve[static_cast<std::size_t>(reversed ? n - 1 - k : k)]; };
    const PointD& start = at(s);
    const PointD& end = at(e);
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
        return;
    const double threshold = significance * length;
    std::vector<double> deviation(static_cast<std::size_t>(e - s), 0.0);
    double peak = -1.0;
    bool seen = false;
    bool dropped = false;
    for (int k = s + 1; k < e; ++k) {
        const double d = Deviation(at(k), start, dx, dy, length);
        deviation[static_cast<std::size_t>(k - s)] = d;
        const double magnitude = std::fabs(d);
        if (magnitude >= threshold && magnitude > peak) {
            if (dropped)
                return; // a second, higher bump
            peak = magnitude;
            seen = true;
        } else if (magnitude < threshold && seen) {
            dropped = true;
        }
    }
    if (!seen)
        return;
    for (int k = s + 1; k < e; ++k) {
        const double d = deviation[static_cast<std::size_t>(k - s)];
        if (std::fabs(d) >= peak) {
            if (reversed)
                values[static_cast<std::size_t>(n - 1 - k)] -= d;
            else
                values[static_cast<std::size_t>(k)] += d;
        }
    }
}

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

void CriticalPointDetector::ScanChords(const Contour& curve) {
    const int n = static_cast<int>(curve.size());
    chordCurve_ = curve;
    chordWindows_ = windows;
    chords_.assign(2 * windows.size(), Chords{});
    const Contour reversedCurve(curve.rbegin(), curve.rend());
    for (std::size_t wi = 0; wi < windows.size(); ++wi) {
        for (int direction = 0; direction < 2; ++direction) {
            const Contour& walked = direction == 0 ? curve : reversedCurve;
            Chords& scanned = chords_[2 * wi + static_cast<std::size_t>(direction)];
            scanned.ends.assign(static_cast<std::size_t>(n), -1);
            scanned.lengths.assign(static_cast<std::size_t>(n), 0.0);
            scanned.farthest.assign(static_cast<std::size_t>(n), 0.0);
            for (int i = 0; i < n; ++i) {
                const int j = NextBeyondRadius(walked, windows[wi], i);
                const std::size_t at = static_cast<std::size_t>(i);
                scanned.ends[at] = j;
                if (j < 0)
                    continue;
                const PointD& start = walked[at];
                const PointD& end = walked[static_cast<std::size_t>(j)];
                const double dx = end.x - start.x;
                const double dy = end.y - start.y;
                const double length = std::hypot(dx, dy);
                double farthest = -1.0;
                for (int k = i + 1; k < j; ++k) {
                    // A NaN distance leaves farthest NaN, and a NaN chord is never skipped.
                    const PointD& p = walked[static_cast<std::size_t>(k)];
                    farthest = std::max(farthest, std::fabs(Deviation(p, start, dx, dy, length)));
                }
                scanned.lengths[at] = length;
                scanned.farthest[at] = farthest;
            }
        }
    }
}

void CriticalPointDetector::FindCriticalPoints(const Contour& curve, std::vector<int>& indices) {
    const int n = static_cast<int>(curve.size());
    const double scaled = std::floor(BoundingDiagonal(curve) * lengthFraction + 0.5);
    const long long first = std::isfinite(scaled) && scaled > 3.0 ? static_cast<long long>(std::min(scaled, 1e9)) : 3;
    windows.clear();
    for (long long w = first, k = 0; k < depth && w <= INT_MAX; ++k, w *= 2)
        windows.push_back(static_cast<int>(w));

    if (chordCurve_ != curve || chordWindows_ != windows)
        ScanChords(curve);

    std::vector<Candidate> maxima;
    std::vector<Candidate> minima;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::size_t wi = 0; wi < windows.size(); ++wi) {
        const int w = windows[wi];
        std::fill(values.begin(), values.end(), 0.0);
        for (int direction = 0; direction < 2; ++direction) {
            const Chords& scanned = chords_[2 * wi + static_cast<std::size_t>(direction)];
            for (int i = 0; i < n; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const int j = scanned.ends[at];
                // A chord none of whose points reaches the threshold adds nothing.
                if (j < 0 || (scanned.lengths[at] > 0.0 && scanned.farthest[at] < significance * scanned.lengths[at]))
                    continue;
                AnalyseChord(curve, i, j, direction == 1, values);
            }
        }
        const double area = static_cast<double>(w) * w;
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
        candidates = Suppress(maxima, n);
        const std::vector<Candidate> lows = Suppress(minima, n);
        candidates.insert(candidates.end(), lows.begin(), lows.end());
    }
    for (const Candidate& c : candidates) {
        if (std::find(indices.begin(), indices.end(), c.pointIndex) == indices.end())
            indices.push_back(c.pointIndex);
    }
    std::sort(indices.begin(), indices.end());
}

} // namespace tergum
