#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tergum/geometry/ContourOps.h"
#include "tergum/geometry/CriticalPointDetector.h"
#include "tergum/geometry/CurvatureProfile.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::Contour;
using tergum::ContourOps;
using tergum::CriticalPointDetector;
using tergum::CurvatureProfile;
using tergum::PointD;
using tergum_test::Polyline;
using Profile = CurvatureProfile::Profile;

Contour Circle(double radius, int samples) {
    Contour polygon;
    for (int i = 0; i <= samples; ++i) {
        const double t = 2.0 * M_PI * i / samples;
        polygon.push_back({std::round(radius + 10 + radius * std::cos(t)), std::round(radius + 10 + radius * std::sin(t))});
    }
    return Polyline(polygon);
}

std::vector<int> CriticalIndices(const Contour& curve, double significance = 0.2, double lengthFraction = 0.05,
                                 int depth = 2) {
    CriticalPointDetector detector;
    detector.significance = significance;
    detector.lengthFraction = lengthFraction;
    detector.depth = depth;
    std::vector<int> indices;
    detector.FindCriticalPoints(curve, indices);
    return indices;
}

TEST(CriticalPointDetectorTest, CornersOfPolylines) {
    // An L: 150 pixels down, then 150 to the right; its corner is point 150.
    const Contour l = Polyline({{0, 0}, {0, 150}, {150, 150}});
    ASSERT_EQ(l[150], (PointD{0, 150}));
    EXPECT_EQ(CriticalIndices(l), (std::vector<int>{150}));
    // A straight line, a circle of radius 200 and a curve shorter than the first window have none.
    EXPECT_TRUE(CriticalIndices(Polyline({{0, 0}, {300, 120}})).empty());
    EXPECT_TRUE(CriticalIndices(Circle(200, 720)).empty());
    EXPECT_TRUE(CriticalIndices({{0, 0}, {1, 0}, {1, 1}}).empty());
    EXPECT_TRUE(CriticalIndices({}).empty());
    EXPECT_TRUE(CriticalIndices({{4, 4}}).empty());
    EXPECT_TRUE(CriticalIndices({{4, 4}, {4, 4}}).empty());
    EXPECT_TRUE(CriticalIndices({{4, 4}, {90, 4}}).empty());
    // A zigzag: its inner corners, never the ends.
    const Contour zigzag = Polyline({{0, 0}, {100, 100}, {200, 0}, {300, 100}});
    const auto corners = CriticalIndices(zigzag);
    EXPECT_EQ(corners, (std::vector<int>{100, 200}));
    // With a negative significance every chord adds its farthest point: more candidates, never an end.
    const auto all = CriticalIndices(Polyline({{0, 0}, {60, 3}, {120, 0}, {180, 4}, {240, 0}}), -0.1);
    EXPECT_FALSE(all.empty());
    for (int i : all) {
        EXPECT_GT(i, 0);
        EXPECT_LT(i, 240);
    }
    // Indices already in the list are kept once, and the list comes back sorted.
    CriticalPointDetector detector;
    std::vector<int> indices{300, 150, 7};
    detector.FindCriticalPoints(l, indices);
    EXPECT_EQ(indices, (std::vector<int>{7, 150, 300}));
    EXPECT_EQ(detector.windows, (std::vector<int>{11, 22}));
}

// One detector run again and again over a jagged outline while its significance rises (as the jaggedness
// measure does) finds what a fresh detector finds at each significance, also after a run over another curve
// and over a bent copy of the first with as many points.
TEST(CriticalPointDetectorTest, RunsAgainAtAnotherSignificanceFindWhatAFreshDetectorFinds) {
    std::mt19937 rng(44);
    std::uniform_int_distribution<int> step(-6, 6);
    std::vector<PointD> corners{{0, 0}};
    for (int k = 1; k < 40; ++k)
        corners.push_back({corners.back().x + 8 + step(rng), corners.back().y + step(rng) * 3.0});
    const Contour jagged = Polyline(corners);
    // The same number of points, bent the other way half-way.
    Contour bent = jagged;
    for (size_t i = bent.size() / 2; i < bent.size(); ++i)
        bent[i].y = 2 * bent[bent.size() / 2].y - bent[i].y;
    const Contour zigzag = Polyline({{0, 0}, {100, 100}, {200, 0}, {300, 100}});
    CriticalPointDetector reused;
    reused.lengthFraction = 0.1;
    size_t found = 0;
    for (const Contour* curve : std::vector<const Contour*>{&jagged, &zigzag, &jagged, &bent})
        for (double significance = -0.04; significance < 1.2; significance += 0.02) {
            SCOPED_TRACE(significance);
            reused.significance = significance;
            std::vector<int> indices;
            reused.FindCriticalPoints(*curve, indices);
            EXPECT_EQ(CriticalIndices(*curve, significance, 0.1), indices);
            found += indices.size();
        }
    EXPECT_GT(found, 0u);
}

// The corner finder written out plainly, every chord analysed at every run with nothing kept between runs.
std::vector<int> PlainCriticalPoints(const Contour& curve, double significance, double lengthFraction, int depth) {
    const int n = static_cast<int>(curve.size());
    const int diagonal = CriticalPointDetector::BoundingDiagonal(curve);
    const int first = std::max(3, static_cast<int>(std::floor(diagonal * lengthFraction + 0.5)));
    struct Candidate {
        int index, window;
        double strength;
    };
    std::vector<Candidate> maxima, minima;
    const Contour reversed(curve.rbegin(), curve.rend());
    for (int level = 0, w = first; level < depth; ++level, w *= 2) {
        std::vector<double> v(static_cast<size_t>(n), 0.0);
        for (int direction = 0; direction < 2; ++direction) {
            const Contour& c = direction == 0 ? curve : reversed;
            for (int i = 0; i < n; ++i) {
                const int j = CriticalPointDetector::NextBeyondRadius(c, w, i);
                if (j < 0)
                    continue;
                const double dx = c[j].x - c[i].x, dy = c[j].y - c[i].y;
                const double len = std::hypot(dx, dy);
                if (!(len > 0.0))
                    continue;
                std::vector<double> d;
                for (int k = i + 1; k < j; ++k)
                    d.push_back(((c[k].x - c[i].x) * dy - (c[k].y - c[i].y) * dx) / len);
                const double threshold = significance * len;
                double peak = -1;
                bool seen = false, dropped = false, abandoned = false;
                for (double x : d) {
                    if (std::fabs(x) >= threshold && std::fabs(x) > peak) {
                        if (dropped) {
                            abandoned = true;
                            break;
                        }
                        peak = std::fabs(x);
                        seen = true;
                    } else if (std::fabs(x) < threshold && seen) {
                        dropped = true;
                    }
                }
                if (abandoned || !seen)
                    continue;
                for (int k = i + 1; k < j; ++k) {
                    const double x = d[static_cast<size_t>(k - i - 1)];
                    if (std::fabs(x) >= peak) {
                        if (direction == 0)
                            v[static_cast<size_t>(k)] += x;
                        else
                            v[static_cast<size_t>(n - 1 - k)] -= x;
                    }
                }
            }
        }
        for (int i = 1; i + 1 < n; ++i) {
            const double x = v[static_cast<size_t>(i)];
            if (x > 0 && v[static_cast<size_t>(i + 1)] <= x && v[static_cast<size_t>(i - 1)] <= x)
                maxima.push_back({i, w, std::fabs(x / (double(w) * w))});
            else if (x < 0 && v[static_cast<size_t>(i + 1)] >= x && v[static_cast<size_t>(i - 1)] >= x)
                minima.push_back({i, w, std::fabs(x / (double(w) * w))});
        }
    }
    std::vector<int> indices;
    for (std::vector<Candidate>* list : {&maxima, &minima}) {
        std::stable_sort(list->begin(), list->end(), [](const Candidate& a, const Candidate& b) {
            return a.strength < b.strength;
        });
        std::vector<int> labels(static_cast<size_t>(n), 0);
        for (const Candidate& c : *list)
            for (int i = std::max(c.index - c.window / 2, 0); i <= std::min(c.index + c.window / 2, n - 1); ++i)
                labels[static_cast<size_t>(i)] = c.index;
        for (const Candidate& c : *list)
            if (labels[static_cast<size_t>(c.index)] == c.index &&
                std::find(indices.begin(), indices.end(), c.index) == indices.end())
                indices.push_back(c.index);
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

// One detector run again and again while the significance rises, as the jaggedness measure runs it, finds at
// every significance what the plain analysis finds: on random jagged outlines with integer and fractional
// coordinates, and on outlines that meander within the windows for hundreds of points.
TEST(CriticalPointDetectorTest, RepeatedRunsFindWhatAPlainChordAnalysisFinds) {
    std::mt19937 rng(7);
    std::vector<Contour> curves;
    for (int k = 0; k < 6; ++k) {
        std::uniform_real_distribution<double> step(-6, 6);
        std::vector<PointD> corners{{0, 0}};
        for (int c = 1; c < 30; ++c) {
            PointD next{corners.back().x + 8 + step(rng), corners.back().y + 3 * step(rng)};
            if (k % 2 == 0)
                next = {std::round(next.x), std::round(next.y)};
            corners.push_back(next);
        }
        curves.push_back(k % 2 == 0 ? Polyline(corners) : Contour(corners.begin(), corners.end()));
    }
    for (double amplitude : {2.0, 5.0}) {
        Contour meander;
        for (int t = 0; t < 700; ++t)
            meander.push_back({std::round(0.25 * t + amplitude * std::sin(t * 0.05)),
                               std::round(12 * std::sin(t * 0.013) + amplitude * std::cos(t * 0.11))});
        curves.push_back(meander);
    }
    size_t found = 0;
    for (size_t k = 0; k < curves.size(); ++k) {
        SCOPED_TRACE(k);
        CriticalPointDetector reused;
        reused.lengthFraction = 0.05;
        for (double significance = -0.02; significance < 0.6; significance += 0.03) {
            SCOPED_TRACE(significance);
            reused.significance = significance;
            std::vector<int> indices;
            reused.FindCriticalPoints(curves[k], indices);
            EXPECT_EQ(indices, PlainCriticalPoints(curves[k], significance, 0.05, 2));
            found += indices.size();
        }
    }
    EXPECT_GT(found, 100u);
}

TEST(CriticalPointDetectorTest, BumpRangesAreTheThresholdsOfASingleBump) {
    using Range = CriticalPointDetector::BumpRange;
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<Range> ranges;
    // Two bumps of 5 and 10 apart from a dip of 1: one bump up to 1, two from 1 to 5, the higher alone above.
    EXPECT_EQ(CriticalPointDetector::BumpRanges({5, -1, 10, 2}, 8, ranges), -infinity);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].low, 5);
    EXPECT_EQ(ranges[0].high, 10);
    EXPECT_EQ(ranges[1].low, -infinity);
    EXPECT_EQ(ranges[1].high, 1);
    // A steady rise is one bump at every threshold up to its top.
    EXPECT_EQ(CriticalPointDetector::BumpRanges({1, 2, 2, 3, -4, 1}, 8, ranges), -infinity);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].high, 4);
    EXPECT_EQ(CriticalPointDetector::BumpRanges({}, 8, ranges), -infinity);
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(CriticalPointDetector::BumpRanges({1, std::nan(""), 3}, 8, ranges), infinity);
    EXPECT_TRUE(ranges.empty());

    // Against the rule itself on short sequences of few magnitudes (plateaus, ties, dips to zero), at
    // every threshold between and on them, the ranges kept whole or cut to one or two.
    std::mt19937 rng(12);
    for (int round = 0; round < 3000; ++round) {
        std::vector<double> deviation(rng() % 12);
        for (double& d : deviation)
            d = static_cast<double>(rng() % 7) * (rng() % 2 ? 1.0 : -1.0) + (round % 3 == 0 ? 0.25 * (rng() % 4) : 0.0);
        for (const std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
            const double incompleteAt = CriticalPointDetector::BumpRanges(deviation, limit, ranges);
            ASSERT_LE(ranges.size(), limit);
            for (std::size_t r = 0; r < ranges.size(); ++r) {
                ASSERT_LT(ranges[r].low, ranges[r].high); // none empty
                if (r > 0) {
                    ASSERT_LT(ranges[r].high, ranges[r - 1].low); // highest first, touching ones joined
                }
            }
            if (limit == 100) {
                ASSERT_EQ(incompleteAt, -infinity);
            }
            for (double threshold = -1.0; threshold <= 7.5; threshold += 0.125) {
                if (threshold <= incompleteAt)
                    continue;
                double peak = 0.0;
                const bool bump = CriticalPointDetector::SingleBump(deviation, threshold, peak);
                const bool inRange = std::any_of(ranges.begin(), ranges.end(), [threshold](const Range& r) {
                    return r.low < threshold && threshold <= r.high;
                });
                ASSERT_EQ(inRange, bump) << "round " << round << " limit " << limit << " threshold " << threshold;
            }
        }
    }
}

TEST(CriticalPointDetectorTest, Helpers) {
    EXPECT_EQ(CriticalPointDetector::BoundingDiagonal({{0, 0}, {3, 4}}), 5);
    EXPECT_EQ(CriticalPointDetector::BoundingDiagonal({{0.9, 0.9}, {3.9, 4.9}}), 5);
    EXPECT_EQ(CriticalPointDetector::BoundingDiagonal({}), 0);
    EXPECT_EQ(CriticalPointDetector::BoundingDiagonal({{7, 7}}), 0);
    const Contour line{{0, 0}, {1, 0}, {2, 0}, {2.9, 0}, {3, 0}, {4, 4}};
    EXPECT_EQ(CriticalPointDetector::NextBeyondRadius(line, 3, 0), 4);
    EXPECT_EQ(CriticalPointDetector::NextBeyondRadius(line, 3, 4), 5);
    EXPECT_EQ(CriticalPointDetector::NextBeyondRadius(line, 30, 0), -1);
    EXPECT_EQ(CriticalPointDetector::NextBeyondRadius(line, 1, 5), -1);
    EXPECT_EQ(CriticalPointDetector::NextBeyondRadius(line, 1, 9), -1);
}

TEST(CurvatureProfileTest, CurvatureOfChainCodes) {
    struct Case {
        std::vector<int> codes;
        Profile expected;
    };
    const Case cases[] = {
        {{0, 7}, {-1, 0}}, {{7, 0}, {1, 0}}, {{2, 6}, {4, 0}}, {{6, 2}, {4, 0}},
        {{0, 1, 2, 3, 3}, {1, 1, 1, 0, 0}}, {{5}, {0}}, {{}, {}},
        {{0, 12}, {4, 0}}, {{0, -12}, {4, 0}}, {{0, 20}, {-4 + 8, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurvatureProfile::Curvature(c.codes), c.expected);
}

TEST(CurvatureProfileTest, SmoothingAndOneDimensionalMorphology) {
    const Profile profile{0, 3, -1, 2, 5, 0, -4, 1};
    EXPECT_EQ(CurvatureProfile::Smooth(profile, 1), Profile(8, 0));
    EXPECT_EQ(CurvatureProfile::Smooth(profile, 3), profile);
    // Window 6: h = 3, weights 1 2 3 2 1, outside entries 0.
    Profile expected(profile.size());
    for (int i = 0; i < 8; ++i) {
        int sum = 0;
        for (int k = -2; k <= 2; ++k) {
            if (i + k >= 0 && i + k < 8)
                sum += (3 - std::abs(k)) * profile[static_cast<std::size_t>(i + k)];
        }
        expected[static_cast<std::size_t>(i)] = sum;
    }
    EXPECT_EQ(CurvatureProfile::Smooth(profile, 6), expected);
    EXPECT_EQ(CurvatureProfile::Smooth(profile, 7), expected);

    struct Case {
        const char* what;
        Profile in;
        int window;
        Profile eroded;
        Profile dilated;
    };
    const Case cases[] = {
        {"a narrow bump", {-2, 0, 3, 3, 0, -1}, 4, {-2, 0, 0, 0, 0, -1}, {3, 3, 3, 3, 3, 3}},
        {"a negative entry out of reach", {-2, -5, 0, 3}, 2, {-2, -5, 0, 0}, {-2, -5, 3, 3}},
        {"a wide plateau", {0, 2, 2, 2, 2, 2, 0}, 2, {0, 0, 2, 2, 2, 0, 0}, {2, 2, 2, 2, 2, 2, 2}},
        {"ends count 0 for erosion, repeat for dilation", {4, 4, 4}, 2, {0, 4, 0}, {4, 4, 4}},
        {"window 1 changes nothing", {1, -1, 3}, 1, {1, -1, 3}, {1, -1, 3}},
        {"negatives stay unless a positive is near", {-3, -3, -3, 1}, 2, {-3, -3, -3, 0}, {-3, -3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CurvatureProfile::Erode(c.in, c.window), c.eroded);
        EXPECT_EQ(CurvatureProfile::Dilate(c.in, c.window), c.dilated);
    }
    // Opening removes positive runs narrower than the window and keeps the negative neighbours.
    EXPECT_EQ(CurvatureProfile::Open({-1, -1, 2, 2, -1, -1, 0, 0}, 6), (Profile{-1, -1, 0, 0, -1, -1, 0, 0}));
    EXPECT_EQ(CurvatureProfile::Open({0, 1, 1, 1, 1, 1, 1, 0}, 4), (Profile{0, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_TRUE(CurvatureProfile::Open({}, 5).empty());
}

TEST(CurvatureProfileTest, CriticalPointsOfProfiles) {
    Contour points;
    for (int i = 0; i < 12; ++i)
        points.push_back({static_cast<double>(i), 0});
    // Maxima at 3 (value 9) and at the middle of the plateau 7..9 (value 5).
    const Profile profile{0, 1, 2, 9, 2, 1, 0, 5, 5, 5, 0, 0};
    EXPECT_EQ(CurvatureProfile::CriticalPoints(profile, points, 2, 4), (Contour{{3, 0}, {8, 0}}));
    EXPECT_EQ(CurvatureProfile::CriticalPoints(profile, points, 1, 4), (Contour{{3, 0}}));
    // A wide window leaves the smaller maximum out: a greater entry lies within it.
    EXPECT_EQ(CurvatureProfile::CriticalPoints(profile, points, 2, 12), (Contour{{3, 0}}));
    // A constant profile: the first plateau position.
    EXPECT_EQ(CurvatureProfile::CriticalPoints(Profile(12, 4), points, 1, 4), (Contour{{1, 0}}));
    EXPECT_TRUE(CurvatureProfile::CriticalPoints({}, points, 3, 4).empty());
    EXPECT_TRUE(CurvatureProfile::CriticalPoints(profile, points, 0, 4).empty());
}

// The curvature of a polyline's chain, smoothed, peaks at its corners: turns of 45, 135 and 90
// degrees, counter-clockwise on the screen so that they count positively. Each maximum lies on the
// chain entry of the step into the corner, one point before it.
TEST(CurvatureProfileTest, CurvatureMaximaOfAPolygonSitAtItsCorners) {
    const Contour corners{{20, 20}, {20, 140}, {80, 200}, {80, 60}, {40, 60}};
    const Contour polyline = Polyline(corners);
    std::vector<int> codes;
    ContourOps::ChainCode(polyline, codes);
    const Profile curvature = CurvatureProfile::Curvature(codes);
    EXPECT_EQ(curvature[119], 1);
    EXPECT_EQ(curvature[179], 3);
    EXPECT_EQ(curvature[319], 2);
    EXPECT_EQ(std::count(curvature.begin(), curvature.end(), 0), static_cast<long>(curvature.size()) - 3);
    const Profile smooth = CurvatureProfile::Smooth(curvature, 20);
    const Contour found = CurvatureProfile::CriticalPoints(smooth, polyline, 3, 40);
    EXPECT_EQ(found, (Contour{{79, 199}, {80, 61}, {20, 139}}));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const PointD& corner = corners[i == 0 ? 2 : i == 1 ? 3 : 1];
        EXPECT_LE(std::hypot(found[i].x - corner.x, found[i].y - corner.y), 1.5);
    }
}

TEST(JaggednessTest, StraightLinesNearOneStairsAndSpikesMore) {
    const double straight = CurvatureProfile::Jaggedness(256, 200, Polyline({{10, 10}, {10, 190}}));
    EXPECT_NEAR(straight, 1.0, 0.01);
    EXPECT_NEAR(CurvatureProfile::Jaggedness(256, 200, Polyline({{10, 10}, {180, 190}})), 1.0, 0.01);
    Contour stairs;
    for (int i = 0; i < 60; ++i) {
        stairs.push_back({10.0 + 2 * i, 10.0 + 3 * i});
        stairs.push_back({10.0 + 2 * i, 12.0 + 3 * i});
    }
    EXPECT_GT(CurvatureProfile::Jaggedness(256, 200, stairs), 1.025);
    Contour noisy;
    std::mt19937 random(5);
    for (int y = 10; y < 190; ++y)
        noisy.push_back({50.0 + static_cast<double>(random() % 4), static_cast<double>(y)});
    EXPECT_GT(CurvatureProfile::Jaggedness(256, 200, noisy), 1.025);

    // A zigzag has more than five corners at first: the corner search is repeated with a higher
    // significance until it keeps five or fewer, and the measure stays finite.
    Contour zigzag;
    for (int i = 0; i <= 12; ++i)
        zigzag.push_back({10.0 + 15 * i, i % 2 == 0 ? 20.0 : 60.0});
    const double zigzagMeasure = CurvatureProfile::Jaggedness(256, 200, zigzag);
    EXPECT_TRUE(std::isfinite(zigzagMeasure));
    EXPECT_GE(zigzagMeasure, 1.0);

    EXPECT_EQ(CurvatureProfile::Jaggedness(256, 200, {}), 0.0);
    EXPECT_EQ(CurvatureProfile::Jaggedness(256, 200, {{5, 5}}), DBL_MAX);
    EXPECT_NEAR(CurvatureProfile::Jaggedness(256, 200, {{5, 5}, {6, 6}}), 2.0 / std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(std::isfinite(CurvatureProfile::Jaggedness(1, 1, {{0, 0}, {0, 1}, {1, 1}})));
}

} // namespace
