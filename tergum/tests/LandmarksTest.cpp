#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tergum/anatomy/AnatomicalLandmarks.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::AnatomicalLandmarks;
using tergum::BinaryMask;
using tergum::Contour;
using tergum::PointD;
using tergum_test::Polyline;
using Profile = AnatomicalLandmarks::Profile;

class LandmarksTest : public ::testing::Test {
protected:
    void SetUp() override { tergum_test::LoadWithoutSettings(); }
};

Profile Runs(std::initializer_list<std::pair<int, int>> runs) {
    Profile profile;
    for (const auto& [value, count] : runs)
        profile.insert(profile.end(), static_cast<std::size_t>(count), value);
    return profile;
}

TEST_F(LandmarksTest, TheMainConvexRegionIsBoundedByConcaveFlanks) {
    const tergum::Image16 working(120, 120);
    // A contour of 101 points (100 chain codes): down, then a right-angle bend at point 90.
    const Contour contour = Polyline({{10, 0}, {10, 90}, {20, 90}});
    ASSERT_EQ(contour.size(), 101u);
    const Profile k(100, 0);
    struct Case {
        const char* what;
        Profile o;
        int side;
        int level;
        int start;
        int end;
        bool bottom;
    };
    const Case cases[] = {
        {"no entry above 1: level 0, the whole contour", Runs({{1, 40}, {-1, 20}, {0, 40}}), TgmLeft, 0, 0, 99, false},
        {"concave flanks on both sides", Runs({{3, 10}, {-1, 80}, {3, 10}}), TgmLeft, 2, 10, 89, true},
        {"the bottom flank is on the other side for a right chest wall", Runs({{3, 10}, {-1, 80}, {3, 10}}), TgmRight,
         2, 10, 89, false},
        {"a left flank starting late is forgotten", Runs({{-1, 30}, {3, 10}, {-1, 50}, {3, 10}}), TgmLeft, 1, 0, 89, true},
        // Both scans reach the one flank; the left one, crossing over, is forgotten.
        {"one flank only", Runs({{-1, 90}, {3, 10}}), TgmLeft, 1, 0, 89, true},
        // One bend in the middle half: the longer side is kept while it holds the furthest column (x 20,
        // from point 91 on); cutting that off, the bend is a nipple's flank and the pass found none.
        {"one bend in the middle, the furthest column on the longer side", Runs({{-1, 45}, {3, 10}, {-1, 45}}),
         TgmLeft, 1, 55, 99, false},
        {"one bend in the middle, the furthest column on the shorter side", Runs({{-1, 50}, {3, 10}, {-1, 40}}),
         TgmLeft, 0, 0, 99, false},
        {"flanks closing in on a narrow region: the whole contour, start and end as passed",
         Runs({{3, 40}, {-1, 20}, {3, 40}}), TgmLeft, 0, 0, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Contour bottom{{1, 1}};
        Contour skin;
        Profile o = c.o;
        int start = 0;
        int end = 99;
        const int level = AnatomicalLandmarks::IsolateMainConvexRegion(working, contour, k, 10, 20, c.side, bottom, skin,
                                                                       o, start, end);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(skin, contour);
        EXPECT_EQ(bottom.size(), c.bottom ? 1u : 0u);
        if (c.bottom) { // at the bend
            EXPECT_LE(std::hypot(bottom[0].x - 10, bottom[0].y - 90), 3.0);
        }
    }
    // A poor level retries with 9/10 of the window while that stays above a fifth of the profile: the
    // opened profile is then recomputed from the curvature.
    Contour bottom;
    Contour skin;
    Profile o = Runs({{0, 100}});
    Profile bent = Runs({{0, 50}, {1, 1}, {0, 49}});
    int start = 0;
    int end = 99;
    AnatomicalLandmarks::IsolateMainConvexRegion(working, contour, bent, 40, 20, TgmLeft, bottom, skin, o, start, end);
    EXPECT_NE(o, Runs({{0, 100}}));
}

TEST_F(LandmarksTest, ABottomCandidateOnAStraightStretchIsDropped) {
    const Contour straight = Polyline({{10, 0}, {10, 100}});
    Contour bottom;
    AnatomicalLandmarks::BottomPoint(straight, straight, 20, bottom);
    EXPECT_TRUE(bottom.empty());
    const Contour bent = Polyline({{10, 0}, {10, 50}, {60, 50}});
    AnatomicalLandmarks::BottomPoint(bent, bent, 20, bottom);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_LE(std::hypot(bottom[0].x - 10, bottom[0].y - 50), 2.0);
}

TEST_F(LandmarksTest, TheNippleFromCurvatureIsAConvexRunBetweenConcaveFlanks) {
    // A sharp V pointing to +x: its tip is point 20.
    Contour skin;
    for (int i = 0; i <= 40; ++i)
        skin.push_back({10.0 + std::min(i, 40 - i), static_cast<double>(i)});
    const Profile k2(40, 0);
    const Profile nippleProfile = Runs({{-1, 8}, {2, 4}, {-1, 8}, {-2, 1}, {-1, 8}, {2, 4}, {-1, 7}});
    struct Case {
        const char* what;
        Profile o2;
        int window;
        int smallest;
        int largest;
        bool found;
        bool retried; // the opened profile was recomputed
    };
    Profile singlePositive = nippleProfile;
    singlePositive[18] = 1;
    const Case cases[] = {
        {"flanks, a convex run and a steep chord", nippleProfile, 20, 4, 40, true, false},
        {"too large for the size range", nippleProfile, 20, 4, 15, false, true},
        {"a convex entry between the flanks: no nipple and no retry", singlePositive, 20, 4, 40, false, false},
        {"no flanks, window 3: the retry's window of 2 ends the search", Runs({{-1, 40}}), 3, 4, 40, false, false},
        {"no flanks, window 4: retried with 3", Runs({{-1, 40}}), 4, 4, 40, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile o2 = c.o2;
        Contour nipple{{1, 1}};
        AnatomicalLandmarks::NippleFromCurvature(skin, k2, 0, 39, c.window, c.smallest, c.largest, o2, nipple);
        if (c.found) {
            EXPECT_EQ(nipple, (Contour{{30, 20}, {22, 12}, {22, 28}}));
        } else {
            EXPECT_TRUE(nipple.empty());
        }
        EXPECT_EQ(o2 != c.o2, c.retried);
    }
}

TEST_F(LandmarksTest, TheExtremePointIsTheMiddleOfTheFurthestRun) {
    const Contour skin{{30, 0}, {20, 1}, {12, 2}, {12, 3}, {15, 4}, {40, 5}, {40, 6}, {40, 7}, {40, 8}, {5, 9}, {7, 10},
                       {7, 11}, {9, 12}};
    struct Case {
        int side;
        int start;
        int end;
        PointD expected;
    };
    const Case cases[] = {
        {TgmLeft, 0, 12, {40, 6}},  // run 5..8, middle 6
        {TgmRight, 0, 12, {5, 9}},
        {TgmRight, 10, 12, {7, 10}}, // run 10..11, middle 10
        {TgmLeft, 1, 3, {20, 1}},
    };
    for (const Case& c : cases) {
        Contour out{{1, 1}};
        AnatomicalLandmarks::ExtremePoint(skin, c.start, c.end, c.side, out);
        EXPECT_EQ(out, (Contour{c.expected})) << c.side << " " << c.start;
    }
    // For a left chest wall only positive columns count.
    Contour out{{1, 1}};
    AnatomicalLandmarks::ExtremePoint({{0, 0}, {0, 1}, {-3, 2}}, 0, 2, TgmLeft, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(LandmarksTest, NipplePointsAreSnappedOntoTheTissue) {
    // Components: a disc of radius 30 round (40, 50); tissue: radius 25.
    BinaryMask components(100, 100);
    BinaryMask tissue(100, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int d2 = (x - 40) * (x - 40) + (y - 50) * (y - 50);
            components.Set(x, y, d2 <= 900 ? 1 : 0);
            tissue.Set(x, y, d2 <= 625 ? 1 : 0);
        }
    }
    // Tip and base points off the tissue, toward +x: each moves toward the centre onto the disc.
    Contour nipple{{69, 50}, {66, 40}, {66, 60}};
    AnatomicalLandmarks::SnapNipple(nipple, components, tissue);
    EXPECT_EQ(nipple[0], (PointD{65, 50}));
    for (const PointD& p : nipple)
        EXPECT_EQ(tissue.At(static_cast<int>(p.x), static_cast<int>(p.y)), 1);
    // A tip straight below the centre lies more than 70 degrees off: all three move along the
    // direction from the tip to their centroid, here straight up.
    Contour below{{40, 79}, {30, 78}, {50, 78}};
    AnatomicalLandmarks::SnapNipple(below, components, tissue);
    EXPECT_EQ(below, (Contour{{40, 75}, {30, 72}, {50, 72}}));
    // A point at the centre itself has no direction and stays; a walk that leaves the mask changes
    // nothing.
    BinaryMask empty(100, 100);
    Contour still{{40, 50}, {90, 90}};
    AnatomicalLandmarks::SnapNipple(still, components, empty);
    EXPECT_EQ(still, (Contour{{40, 50}, {90, 90}}));
}

TEST_F(LandmarksTest, NormalisationSpacingFollowsTheImageWidthAndMode) {
    // A wavy line from its top-most point down to its bottom-most, with a tail before and after.
    Contour line{{5, 3}, {4, 1}};
    for (int y = 0; y <= 400; ++y)
        line.push_back({100 + 20 * std::sin(y / 9.0), static_cast<double>(y)});
    line.push_back({90, 398});
    auto smoothedWith = [&](int step) {
        Contour part(line.begin() + 2, line.begin() + 403);
        Contour out;
        tergum::ContourOps::SmoothContour(part, -1, step, out);
        Contour expected(line.begin(), line.begin() + 2);
        expected.insert(expected.end(), out.begin(), out.end());
        expected.push_back(line.back());
        return expected;
    };
    struct Case {
        int nx;
        int mode;
        int step;
    };
    const Case cases[] = {{2200, 1, 40}, {2201, 1, 60}, {3999, 1, 60}, {4000, 1, 90}, {2200, 4, 10},
                          {4000, 6, 15}, {2200, 0, 40}, {2200, 100, 1}};
    for (const Case& c : cases) {
        Contour normalised = line;
        AnatomicalLandmarks::NormaliseSkinLine(normalised, c.mode, c.nx);
        EXPECT_EQ(normalised, smoothedWith(c.step)) << c.nx << " mode " << c.mode;
    }
    EXPECT_NE(smoothedWith(40), smoothedWith(60));
}

} // namespace
