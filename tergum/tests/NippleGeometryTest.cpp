#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tergum/anatomy/NippleGeometry.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/tests/TergumTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

using tergum::Contour;
using tergum::NippleGeometry;
using tergum::PointD;

class NippleGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { tergum_test::LoadWithoutSettings(); }
    void TearDown() override { tergum_test::LoadWithoutSettings(); }
};

// An 8-connected curve through the given corner points (repeated ones taken once).
Contour Polyline(const Contour& corners) {
    Contour unique;
    for (const PointD& p : corners) {
        if (unique.empty() || unique.back() != p)
            unique.push_back(p);
    }
    Contour dense;
    tergum::ContourOps::Densify(unique, dense);
    return dense;
}

// A straight run from (x, 0) down to (x, length) with a half-disc bump of the given radius centred at
// row middle, bulging toward +x (direction 1) or -x (-1); points rounded to whole pixels, 8-connected.
Contour VerticalWithBump(double x, int length, double middle, double radius, int direction) {
    Contour corners{{x, 0}, {x, middle - radius}};
    for (int k = 1; k < 64; ++k) {
        const double angle = -M_PI / 2 + M_PI * k / 64;
        corners.push_back({std::round(x + direction * radius * std::cos(angle)), std::round(middle + radius * std::sin(angle))});
    }
    corners.push_back({x, middle + radius});
    corners.push_back({x, static_cast<double>(length)});
    return Polyline(corners);
}

int IndexOf(const Contour& curve, PointD p) { return tergum::ContourOps::FindPointIndex(curve, p); }

TEST_F(NippleGeometryTest, PseudoAnglesUseThreePointOneFourAndStayOrdered) {
    EXPECT_DOUBLE_EQ(NippleGeometry::PseudoAngle(-120), -1.1334441999437344);
    EXPECT_DOUBLE_EQ(NippleGeometry::PseudoAngle(10), 0.17356104045380674);
    EXPECT_DOUBLE_EQ(NippleGeometry::PseudoAngle(-10), -0.17356104045380674);
    EXPECT_DOUBLE_EQ(NippleGeometry::PseudoAngle(90), 0.9999996829318346);
    EXPECT_DOUBLE_EQ(NippleGeometry::PseudoAngle(91), 2.0 - std::sin(91 * 3.14 / 180));
    double previous = -3.0;
    for (double degrees = -180; degrees <= 180; degrees += 0.5) {
        const double value = NippleGeometry::PseudoAngle(degrees);
        EXPECT_GT(value, previous) << degrees;
        previous = value;
    }
    // Turns in image coordinates (y down): right then down is clockwise, positive.
    EXPECT_DOUBLE_EQ(NippleGeometry::Turn(1, 0, 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(NippleGeometry::Turn(1, 0, 0, -1), -1.0);
    EXPECT_DOUBLE_EQ(NippleGeometry::Turn(3, 0, 5, 0), 0.0);
    EXPECT_NEAR(NippleGeometry::Turn(1, 0, -1, 1), 2.0 - std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(NippleGeometry::Turn(1, 0, -1, -1), -2.0 + std::sqrt(0.5), 1e-15);
    EXPECT_DOUBLE_EQ(NippleGeometry::Turn(0, 0, 0, 1), 0.0);

    double minimum, maximum, mean, deviation;
    NippleGeometry::Statistics({3, 1, 4, 1, 5}, minimum, maximum, mean, deviation);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 5);
    EXPECT_DOUBLE_EQ(mean, 2.8);
    EXPECT_DOUBLE_EQ(deviation, std::sqrt((0.04 + 3.24 + 1.44 + 3.24 + 4.84) / 5));
}

TEST_F(NippleGeometryTest, MultiScaleCornersHalveTheScaleDownToFour) {
    // An L: 20 steps right, then 20 down; the corner is point 20.
    const Contour curve = Polyline({{0, 0}, {20, 0}, {20, 20}});
    const NippleGeometry::Corner corner = NippleGeometry::MultiScaleCorner(curve, 20, 20, 8, 4);
    EXPECT_DOUBLE_EQ(corner.minimum, 1.0);
    EXPECT_DOUBLE_EQ(corner.maximum, 1.0);
    EXPECT_EQ(corner.minimumScale, 8);
    // Beyond the ends the scale is cut short: from point 2 the turn is measured over 2 points before.
    const NippleGeometry::Corner early = NippleGeometry::MultiScaleCorner(curve, 2, 2, 30, 1);
    EXPECT_DOUBLE_EQ(early.minimum, NippleGeometry::Turn(2, 0, 18, 12)); // to point 32 = (20, 12)
    // A straight stretch turns by 0 at every scale.
    // Between points 5 and 10 the turn is 0 at scales 8 and 4, and bends round the corner at 16.
    const NippleGeometry::Corner straight = NippleGeometry::MultiScaleCorner(curve, 5, 10, 16, 3);
    EXPECT_DOUBLE_EQ(straight.maximum, NippleGeometry::Turn(5, 0, 10, 6));
    EXPECT_EQ(straight.maximumScale, 16);
    EXPECT_DOUBLE_EQ(straight.minimum, 0.0);
    EXPECT_EQ(straight.minimumScale, 8);
}

TEST_F(NippleGeometryTest, CandidatesAreScoredByTheirShapeAndSide) {
    const NippleGeometry::Thresholds t = NippleGeometry::Thresholds::FromSettings();
    const double base = 11.0;
    const int height = 200; // base lengths of 10 to 40 pass
    struct Case {
        const char* what;
        Contour curve;
        PointD p0;
        PointD p1;
        int side;
        bool accepted;
    };
    const Contour bump = VerticalWithBump(50, 100, 50, 10, 1);
    // Toward -x, walked bottom to top as a right breast's skin line runs.
    Contour inward = VerticalWithBump(50, 100, 50, 10, -1);
    std::reverse(inward.begin(), inward.end());
    // The same bump on a horizontal base, bulging upward, and on a diagonal base (|dx| = |dy| = 14).
    Contour horizontal;
    for (const PointD& p : bump)
        horizontal.push_back({p.y, 100 - p.x});
    Contour diagonalCorners{{40, 30}, {50, 40}};
    for (int k = 1; k < 64; ++k) {
        const double angle = M_PI * k / 64 - M_PI * 3 / 4;
        diagonalCorners.push_back({std::round(57 + 9.9 * std::cos(angle)), std::round(47 + 9.9 * std::sin(angle))});
    }
    diagonalCorners.push_back({64, 54});
    diagonalCorners.push_back({74, 64});
    const Contour diagonal = Polyline(diagonalCorners);
    const Case cases[] = {
        {"a bump away from a left chest wall", bump, {50, 40}, {50, 60}, TgmLeft, true},
        {"the same bump for a right chest wall", bump, {50, 40}, {50, 60}, TgmRight, false},
        {"a bump toward -x for a right chest wall", inward, {50, 40}, {50, 60}, TgmRight, true},
        {"a bump toward -x for a left chest wall", inward, {50, 40}, {50, 60}, TgmLeft, false},
        {"another side value", bump, {50, 40}, {50, 60}, 7, false},
        {"a horizontal base", horizontal, {40, 50}, {60, 50}, TgmLeft, false},
        {"a diagonal base", diagonal, {50, 40}, {64, 54}, TgmLeft, true},
        {"a base too short", VerticalWithBump(50, 100, 50, 4, 1), {50, 46}, {50, 54}, TgmLeft, false},
        {"a base too long (no bump along it)", bump, {50, 5}, {50, 95}, TgmLeft, false},
        {"no bump on the base", bump, {50, 64}, {50, 90}, TgmLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int i0 = IndexOf(c.curve, c.p0);
        const int i1 = IndexOf(c.curve, c.p1);
        ASSERT_GE(i0, 0);
        ASSERT_GE(i1, 0);
        const NippleGeometry::Candidate candidate =
            NippleGeometry::ScoreNippleCandidate(c.curve, i0, i1, -0.5, -0.5, base, height, c.side, t);
        EXPECT_EQ(candidate.score >= 0.0, c.accepted) << candidate.score;
        if (c.accepted) {
            // The score grows with the height against the base: about 0.5 for a half disc.
            EXPECT_NEAR(candidate.ratio, 0.5, 0.05);
            EXPECT_NEAR(candidate.score, (candidate.ratio - 0.11) / (1.1 - 0.11), 1e-12);
            EXPECT_GT(candidate.protrusion, 1.5);
            const PointD tip = c.curve[static_cast<std::size_t>(candidate.tip)];
            EXPECT_NEAR(std::hypot(tip.x - (c.p0.x + c.p1.x) / 2, tip.y - (c.p0.y + c.p1.y) / 2), 10.0, 1.5);
            // The base corners may come in either order.
            EXPECT_EQ(NippleGeometry::ScoreNippleCandidate(c.curve, i1, i0, -0.5, -0.5, base, height, c.side, t).score,
                      candidate.score);
        }
    }
    // Both base corners turning with the bump (above MaxNippleBaseCorner2) reject it.
    const int i0 = IndexOf(bump, {50, 40});
    const int i1 = IndexOf(bump, {50, 60});
    EXPECT_LT(NippleGeometry::ScoreNippleCandidate(bump, i0, i1, 0.0, 0.0, base, height, TgmLeft, t).score, 0.0);
    EXPECT_GE(NippleGeometry::ScoreNippleCandidate(bump, i0, i1, 0.0, -0.2, base, height, TgmLeft, t).score, 0.0);
}

TEST_F(NippleGeometryTest, TheSearchNeedsASmoothLineAndAClearlyBestCandidate) {
    const tergum::Image16 working(100, 200);
    // One bump: found, tip first, then the base corners.
    const Contour one = VerticalWithBump(50, 200, 100, 12, 1);
    Contour nipple;
    Contour scratch{{1, 1}};
    NippleGeometry::FindNippleByGeometry(working, TgmLeft, one, 0, static_cast<int>(one.size()) - 1, 1.0, 1.025,
                                         scratch, nipple);
    ASSERT_EQ(nipple.size(), 3u);
    EXPECT_NEAR(nipple[0].x, 62, 1.0);
    EXPECT_NEAR(nipple[0].y, 100, 2.0);
    EXPECT_NEAR(nipple[1].y, 88, 3.0);
    EXPECT_NEAR(nipple[2].y, 112, 3.0);
    EXPECT_TRUE(scratch.empty());

    // The smoothness must not exceed MinNippleSmoothness (1.02) nor the caller's limit: at 1.02 the
    // search runs, 0.001 above it leaves the lists as they were.
    const Contour untouched{{7, 7}};
    for (const double smoothness : {1.021, 1.03}) {
        Contour kept = untouched;
        NippleGeometry::FindNippleByGeometry(working, TgmLeft, one, 0, static_cast<int>(one.size()) - 1, smoothness,
                                             1.025, scratch, kept);
        EXPECT_EQ(kept, untouched) << smoothness;
    }
    Contour found = untouched;
    NippleGeometry::FindNippleByGeometry(working, TgmLeft, one, 0, static_cast<int>(one.size()) - 1, 1.02, 1.025,
                                         scratch, found);
    EXPECT_EQ(found.size(), 3u);
    Contour limited = untouched;
    NippleGeometry::FindNippleByGeometry(working, TgmLeft, one, 0, static_cast<int>(one.size()) - 1, 1.01, 1.005,
                                         scratch, limited);
    EXPECT_EQ(limited, untouched);

    // Two equal bumps: the best is not unique enough (best x 0.6 < second), so none.
    Contour twoCorners{{50, 0}};
    for (double middle : {60.0, 140.0}) {
        twoCorners.push_back({50, middle - 12});
        for (int k = 1; k < 64; ++k) {
            const double angle = -M_PI / 2 + M_PI * k / 64;
            twoCorners.push_back({std::round(50 + 12 * std::cos(angle)), std::round(middle + 12 * std::sin(angle))});
        }
        twoCorners.push_back({50, middle + 12});
    }
    twoCorners.push_back({50, 200});
    const Contour two = Polyline(twoCorners);
    Contour none{{3, 3}};
    NippleGeometry::FindNippleByGeometry(working, TgmLeft, two, 0, static_cast<int>(two.size()) - 1, 1.0, 1.025, scratch,
                                         none);
    EXPECT_TRUE(none.empty());
    // Searching only the stretch of the first bump finds it.
    const int end = IndexOf(two, {50, 100});
    ASSERT_GT(end, 0);
    NippleGeometry::FindNippleByGeometry(working, TgmLeft, two, 0, end, 1.0, 1.025, scratch, none);
    ASSERT_EQ(none.size(), 3u);
    EXPECT_NEAR(none[0].y, 60, 2.0);
}

// The phantom's outline on the working image (scale 10), as the detector's skin stretch runs: top to
// bottom for a left chest wall, bottom to top for a right one, 8-connected.
Contour WorkingOutline(const tergum_test::MammogramPhantom& phantom, double scale) {
    Contour points;
    for (const tergum_test::PhantomPoint& p : phantom.Boundary()) {
        const PointD q{std::round(p.x / scale), std::round(p.y / scale)};
        if (points.empty() || points.back() != q)
            points.push_back(q);
    }
    if (phantom.Options().chestWallSide == TgmRight)
        std::reverse(points.begin(), points.end());
    Contour dense;
    tergum::ContourOps::Densify(points, dense);
    return dense;
}

TEST_F(NippleGeometryTest, APhantomsNippleIsFoundForItsSideOnlyWithinTwoWorkingPixels) {
    const double scale = 10.0;
    const tergum::Image16 working(200, 260);
    for (int side : {TgmLeft, TgmRight}) {
        tergum_test::PhantomOptions options;
        options.chestWallSide = side;
        const tergum_test::MammogramPhantom phantom(options);
        const Contour outline = WorkingOutline(phantom, scale);
        // The same outline mirrored (and walked the other way round, as a skin line of that side would be).
        Contour mirrored;
        for (auto p = outline.rbegin(); p != outline.rend(); ++p)
            mirrored.push_back({199 - p->x, p->y});
        const int other = side == TgmLeft ? TgmRight : TgmLeft;
        struct Run {
            const Contour& curve;
            int side;
            bool found;
        };
        for (const Run& run : {Run{outline, side, true}, Run{mirrored, side, false}, Run{mirrored, other, true}}) {
            SCOPED_TRACE(std::to_string(side) + " searched as " + std::to_string(run.side) +
                         (&run.curve == &mirrored ? " mirrored" : ""));
            Contour nipple;
            Contour scratch;
            NippleGeometry::FindNippleByGeometry(working, run.side, run.curve, 0, static_cast<int>(run.curve.size()) - 1,
                                                 1.0, 1.025, scratch, nipple);
            ASSERT_EQ(nipple.size(), run.found ? 3u : 0u);
            if (run.found) {
                const double apexX = &run.curve == &mirrored ? 199 - phantom.NippleApex().x / scale
                                                             : phantom.NippleApex().x / scale;
                const double apexY = phantom.NippleApex().y / scale;
                const double error = std::hypot(nipple[0].x - apexX, nipple[0].y - apexY);
                EXPECT_LE(error, 2.0);
                std::printf("[ figures  ] chest wall %s, searched as %s%s: tip %.2f working px from the apex\n",
                            side == TgmLeft ? "left" : "right", run.side == TgmLeft ? "left" : "right",
                            &run.curve == &mirrored ? " (mirrored)" : "", error);
            }
        }
    }
}

} // namespace
