/*
 * Turns chain codes into integer turn profiles, filters those profiles, picks contour points at
 * their highest entries, and separately rates how far a contour strays from direct paths. Each
 * filter reads its input and writes a new profile, so values already changed do not feed back into
 * the same pass and calls can be chained, as Open does with Erode and Dilate. CriticalPoints pairs
 * profile entry i with point i. Jaggedness uses no profile: it densifies the contour, splits it at
 * corners from CriticalPointDetector and averages path ratios over the pieces. No state is kept
 * between calls.
 */
#include "tergum/geometry/CurvatureProfile.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tergum/geometry/ContourOps.h"
#include "tergum/geometry/CriticalPointDetector.h"

namespace tergum {

namespace {

int Saturate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

} // namespace

CurvatureProfile::Profile CurvatureProfile::Curvature(const std::vector<int>& codes) {
    Profile profile(codes.size(), 0);
    for (std::size_t i = 0; i + 1 < codes.size(); ++i) {
        // Widened before subtracting, since two distant int codes could overflow. The wrap then
        // removes every surplus multiple of 8 at once: 7 becomes 7 - 8 x (1 + 2 / 8) = -1, and 13
        // becomes 13 - 8 x (1 + 8 / 8) = -3.
        long long a = static_cast<long long>(codes[i + 1]) - codes[i];
        if (a > 4)
            a -= 8 * (1 + (a - 5) / 8);
        if (a < -3)
            a += 8 * (1 + (-4 - a) / 8);
        profile[i] = Saturate(a);
    }
    return profile;
}

CurvatureProfile::Profile CurvatureProfile::Smooth(const Profile& profile, int window) {
    const long long h = window / 2;
    const long long n = static_cast<long long>(profile.size());
    Profile out(profile.size(), 0);
    for (long long i = 0; i < n; ++i) {
        if (h <= 1) {
            out[static_cast<std::size_t>(i)] = Saturate(h * profile[static_cast<std::size_t>(i)]);
            continue;
        }
        long long sum = 0;
        // Clipping the offsets to the profile makes outside entries count 0 without a test per
        // step. A window of 6 gives h = 3 and weights 1, 2, 3, 2, 1, so a constant 2 becomes 18
        // away from the ends.
        const long long from = std::max(-(h - 1), -i);
        const long long to = std::min(h - 1, n - 1 - i);
        for (long long k = from; k <= to; ++k)
            sum += (h - std::llabs(k)) * profile[static_cast<std::size_t>(i + k)];
        out[static_cast<std::size_t>(i)] = Saturate(sum);
    }
    return out;
}

CurvatureProfile::Profile CurvatureProfile::Erode(const Profile& profile, int window) {
    const long long h = window / 2;
    const long long n = static_cast<long long>(profile.size());
    Profile out(profile);
    for (long long i = 0; i < n; ++i) {
        int v = profile[static_cast<std::size_t>(i)];
        if (v < 0 || h < 1)
            continue;
        // Beyond either end every further neighbour counts 0, so the walk can stop there.
        for (long long k = 1; k <= h; ++k) {
            // A negative neighbour counts 0, just like one past the end: with h = 1, {3, 5, -2}
            // becomes {0, 0, -2}.
            const int left = i - k >= 0 ? std::max(profile[static_cast<std::size_t>(i - k)], 0) : 0;
            const int right = i + k < n ? std::max(profile[static_cast<std::size_t>(i + k)], 0) : 0;
            v = std::min({v, left, right});
            if (v == 0)
                break;
        }
        out[static_cast<std::size_t>(i)] = std::max(v, 0);
    }
    return out;
}

CurvatureProfile::Profile CurvatureProfile::Dilate(const Profile& profile, int window) {
    const long long h = window / 2;
    const long long n = static_cast<long long>(profile.size());
    Profile out(profile);
    for (long long i = 0; i < n; ++i) {
        int v = profile[static_cast<std::size_t>(i)];
        // Past both ends the repeated end entries add nothing new.
        const long long reach = std::min(h, std::max(i, n - 1 - i));
        for (long long k = 1; k <= reach; ++k) {
            for (long long at : {std::max(i - k, 0LL), std::min(i + k, n - 1)}) {
                const int neighbour = profile[static_cast<std::size_t>(at)];
                // Only positive neighbours can raise an entry, so a negative one with none in
                // reach keeps its value instead of rising to 0.
                if (neighbour > 0 && neighbour > v)
                    v = neighbour;
            }
        }
        out[static_cast<std::size_t>(i)] = v;
    }
    return out;
}

// Removes positive runs shorter than 2h + 1 entries, h = window / 2, since erosion takes them to 0
// and leaves dilation nothing to restore. With h = 1, {0, 5, 5, 0} becomes all 0, while {0, 5, 5,
// 5, 0} erodes to {0, 0, 5, 0, 0} and grows back.
CurvatureProfile::Profile CurvatureProfile::Open(const Profile& profile, int window) {
    return Dilate(Erode(profile, window), window);
}

Contour CurvatureProfile::CriticalPoints(const Profile& profile, const Contour& points, int count, int window) {
    Contour found;
    const int n = static_cast<int>(profile.size());
    if (n == 0 || count <= 0)
        return found;
    const int half = window / 2;
    Profile sorted(profile);
    std::sort(sorted.begin(), sorted.end());
    // The positions of each value, in order.
    std::map<int, std::vector<int>> positions;
    for (int i = 0; i < n; ++i)
        positions[profile[static_cast<std::size_t>(i)]].push_back(i);

    int plateauLow = 0;
    int plateauHigh = -1; // empty
    int lastAccepted = INT_MIN;
    int accepted = 0;
    // Walking the sorted values from the top yields the strongest points first and lets the loop
    // stop once count are accepted.
    for (int s = n - 1; s >= 0 && accepted < count; --s) {
        const int v = sorted[static_cast<std::size_t>(s)];
        // How many of this value the walk has already visited.
        const int visited = static_cast<int>(std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin()) - 1 - s;
        int i = -1;
        int outside = 0;
        // Sorting loses the positions, so equal values are told apart by their order in this list.
        // For sorted {1, 7, 7}, s = 2 gives visited 0 and s = 1 gives visited 1. Positions on the
        // last accepted plateau are passed over without being counted.
        for (int position : positions[v]) {
            if (position >= plateauLow && position <= plateauHigh)
                continue;
            if (outside++ == visited) {
                i = position;
                break;
            }
        }
        if (i < 0)
            continue;
        bool localMaximum = true;
        // The bounds are computed in long long so that a huge window cannot overflow. Only a
        // strictly greater entry rejects i, because equal neighbours belong to the same plateau.
        for (long long k = std::max<long long>(static_cast<long long>(i) - half, 0);
             k <= std::min<long long>(static_cast<long long>(i) + half - 1, n - 1) && localMaximum; ++k) {
            if (k != i && profile[static_cast<std::size_t>(k)] > v)
                localMaximum = false;
        }
        int left = 0;
        int right = 0;
        for (int l = 1;; ++l) {
            const bool leftGoes = i - l >= 0 && profile[static_cast<std::size_t>(i - l)] == v;
            if (leftGoes)
                ++left;
            const bool rightGoes = i + l < n && profile[static_cast<std::size_t>(i + l)] == v;
            if (rightGoes)
                ++right;
            if (!leftGoes || !rightGoes)
                break;
        }
        const int f = i + right - left;
        if (f != lastAccepted && localMaximum) {
            // A position with no matching point still uses up one of the count, so the result may
            // be shorter than count.
            if (f >= 0 && static_cast<std::size_t>(f) < points.size())
                found.push_back(points[static_cast<std::size_t>(f)]);
            ++accepted;
            lastAccepted = f;
            plateauLow = i - left;
            plateauHigh = i + right;
        }
    }
    return found;
}

double CurvatureProfile::Jaggedness(int width, int height, const Contour& contour) {
    if (contour.empty())
        return 0.0;
    // The mean side is halved in integers: 512 x 511 gives 511 and a tolerance of 51.1.
    const double tolerance = 0.1 * ((static_cast<long long>(width) + height) / 2);
    Contour p;
    ContourOps::Densify(contour, p);
    const int n = static_cast<int>(p.size());

    CriticalPointDetector corners;
    corners.depth = 2;
    corners.lengthFraction = 0.1;
    corners.significance = 0.06;
    std::vector<int> cornerIndices;
    corners.FindCriticalPoints(p, cornerIndices);
    // Raising significance demands sharper bumps, which thins the corners until at most five
    // remain. The list must be cleared first because FindCriticalPoints appends to what it holds.
    // The detector is reused since it keeps the scanned chords of an unchanged curve.
    while (cornerIndices.size() > 5) {
        corners.significance += 0.02;
        cornerIndices.clear();
        corners.FindCriticalPoints(p, cornerIndices);
    }

    std::vector<int> breaks{0};
    int previous = 0;
    for (int corner : cornerIndices) {
        for (int i = previous; i < corner; ++i) {
            const PointD& a = p[static_cast<std::size_t>(i)];
            const PointD& b = p[static_cast<std::size_t>(i) + 1];
            if (std::fabs(b.x - a.x) > 1.0 || std::fabs(b.y - a.y) > 1.0)
                breaks.push_back(i);
        }
        breaks.push_back(corner);
        previous = corner;
    }
    // Each pair of neighbouring breaks is a half-open range, so n closes the last one and no span
    // runs across a corner.
    breaks.push_back(n);

    double sum = 0.0;
    int samples = 0;
    for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
        const int from = breaks[b];
        const int to = breaks[b + 1];
        for (int k = from; k < to; k += 2) {
            const PointD& start = p[static_cast<std::size_t>(k)];
            // Finds the first point at least tolerance away. With a tolerance of 10, unit steps
            // along a row give 10 / 10 = 1.0, while steps alternating between x and y need 19
            // points to get 10 away and give 1.9.
            for (int m = k + 1; m < to; ++m) {
                const PointD& q = p[static_cast<std::size_t>(m)];
                const double distance = std::max(std::fabs(q.x - start.x), std::fabs(q.y - start.y));
                if (distance >= tolerance) {
                    // A tolerance of 0, from a tiny image, also accepts coinciding points, which
                    // must not reach the division.
                    if (distance > 0.0) {
                        sum += (m - k) / distance;
                        ++samples;
                    }
                    break;
                }
            }
        }
    }
    if (samples > 0)
        return sum / samples;
    // With no piece long enough to sample, the whole curve serves as one span: its point count
    // over the straight distance between its ends.
    const double span = std::hypot(p.back().x - p.front().x, p.back().y - p.front().y);
    return span > 0.0 ? n / span : DBL_MAX;
}

} // namespace tergum
