#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tergum/anatomy/AnatomicalLandmarks.h"
#include "tergum/anatomy/BreastContours.h"
#include "tergum/anatomy/ComponentPruning.h"
#include "tergum/tests/MaskTestSupport.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::BinaryMask;
using tergum::BreastContours;
using tergum::ComponentPruning;
using tergum::Contour;
using tergum::PointD;
using tergum_test::MaskFrom;
using tergum_test::Picture;

class BreastComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { tergum_test::LoadWithoutSettings(); }
};

// A width x height mask with the given filled rectangles (left, top, width, height).
BinaryMask Blobs(int width, int height, const std::vector<tergum::Rect>& rects) {
    BinaryMask mask(width, height);
    for (const tergum::Rect& r : rects) {
        for (int y = r.y; y < r.Bottom(); ++y) {
            for (int x = r.x; x < r.Right(); ++x)
                mask.Set(x, y, 1);
        }
    }
    return mask;
}

// A half disc against the chest wall: rows of the disc of radius r centred on (cx, cy).
void HalfDisc(BinaryMask& mask, int cx, int cy, int r, int side) {
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            const int d = side == TgmLeft ? x - cx : cx - x;
            if (d >= 0 && d * d + (y - cy) * (y - cy) <= r * r)
                mask.Set(x, y, 1);
        }
    }
}

TEST_F(BreastComponentsTest, PruningDropsRectanglesAndFarBlobsButNeverTheLastComponent) {
    // Width 40 and the default padding of 5: a component is far when its left edge lies beyond
    // trunc(0.52 x 40 + 5) = 25 padded columns, i.e. beyond column 20.
    struct Case {
        const char* what;
        int side;
        BinaryMask mask;
        bool pruned;
        int remaining;
        std::vector<bool> kept; // per blob of the case's breast-first list
    };
    BinaryMask breast(40, 30);
    HalfDisc(breast, 0, 15, 12, TgmLeft);
    auto with = [&](const std::vector<tergum::Rect>& rects) {
        BinaryMask m = Blobs(40, 30, rects);
        m.OrWith(breast);
        return m;
    };
    BinaryMask rightBreast(40, 30);
    HalfDisc(rightBreast, 39, 15, 12, TgmRight);
    auto rightWith = [&](const std::vector<tergum::Rect>& rects) {
        BinaryMask m = Blobs(40, 30, rects);
        m.OrWith(rightBreast);
        return m;
    };
    // Irregular blobs (a plus sign) fill less than 0.96 of their rectangles.
    auto plus = [](int x, int y) { return std::vector<tergum::Rect>{{x + 1, y, 1, 3}, {x, y + 1, 3, 1}}; };
    auto join = [](std::vector<tergum::Rect> a, const std::vector<tergum::Rect>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A field of single pixels two apart beyond column 21: over a hundred components, each pruned alone.
    std::vector<tergum::Rect> specks;
    for (int y = 0; y < 30; y += 2) {
        for (int x = 22; x < 40; x += 2)
            specks.push_back({x, y, 1, 1});
    }
    const Case cases[] = {
        {"a single rectangle is never pruned", TgmLeft, Blobs(40, 30, {{30, 2, 6, 4}}), false, 1, {}},
        {"a label, even at the chest wall", TgmLeft, with({{0, 0, 6, 2}}), true, 1, {}},
        {"a blob whose left edge is at column 21", TgmLeft, with(plus(21, 1)), true, 1, {}},
        {"a blob at column 20 stays", TgmLeft, with(plus(20, 1)), false, 2, {}},
        {"for a right wall: right edge 26 columns from the last padded one stays", TgmRight,
         rightWith(plus(16, 1)), false, 2, {}},
        {"and 27 columns away it goes", TgmRight, rightWith(plus(15, 1)), true, 1, {}},
        {"two far blobs and a label go, the breast stays", TgmLeft,
         with(join(join(plus(30, 1), plus(25, 24)), {{35, 10, 3, 3}})), true, 1, {}},
        {"a field of specks goes speck by speck", TgmLeft, with(specks), true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryMask mask = c.mask;
        BinaryMask pruned;
        int remaining = -1;
        EXPECT_EQ(ComponentPruning::PruneComponents(mask, c.side, pruned, remaining), c.pruned);
        EXPECT_EQ(remaining, c.remaining);
        ASSERT_EQ(mask.Width(), 40);
        ASSERT_EQ(mask.Height(), 30);
        if (c.pruned) {
            // The mask and the pruned pixels part the original between them.
            BinaryMask both(mask);
            both.OrWith(pruned);
            EXPECT_EQ(Picture(both), Picture(c.mask));
            BinaryMask overlap(mask);
            overlap.AndWith(pruned);
            EXPECT_EQ(overlap.CountSet(), 0);
            EXPECT_EQ(mask.CountSet(), (c.side == TgmLeft ? breast : rightBreast).CountSet());
        } else {
            EXPECT_EQ(Picture(mask), Picture(c.mask));
            EXPECT_TRUE(pruned.Empty());
        }
    }
}

TEST_F(BreastComponentsTest, TheMainComponentIsTheLargestAtTheChestWall) {
    // A large blob away from the chest wall, a smaller breast touching it and a speck within reach.
    BinaryMask mask = Blobs(60, 40, {{30, 5, 20, 30}, {2, 10, 8, 8}, {4, 30, 2, 2}});
    BreastContours contours(mask, 2, TgmLeft, 0);
    ASSERT_EQ(contours.NumComponents(), 3);
    EXPECT_EQ(contours.MainIndex(), 1); // raster order: the big blob (row 5) first
    EXPECT_EQ(contours.Chosen(), (std::vector<int>{1}));
    BreastContours reaching(mask, 2, TgmLeft, 2); // the speck at column 4 = margin + reach
    EXPECT_EQ(reaching.Chosen(), (std::vector<int>{1, 2}));
    // Nothing at the chest wall: the first component serves.
    BreastContours right(mask, 2, TgmRight, 0);
    EXPECT_EQ(right.MainIndex(), 0);
    EXPECT_EQ(right.Chosen(), (std::vector<int>{0}));

    Contour outline;
    contours.MainContour(outline);
    ASSERT_FALSE(outline.empty());
    // Traced clockwise from the top-left pixel, moved by the margin into working coordinates.
    EXPECT_EQ(outline[0], (PointD{0, 8}));
    EXPECT_EQ(outline[1], (PointD{1, 8}));
    BinaryMask main;
    contours.MainComponentMask(main);
    EXPECT_EQ(main.Width(), 56);
    EXPECT_EQ(main.Height(), 36);
    EXPECT_EQ(main.CountSet(), 64);
    EXPECT_EQ(main.TightBounds(), tergum::Rect(0, 8, 8, 8));
}

TEST_F(BreastComponentsTest, HolesCountWhenTheyExceedOnePercentOfTheComponent) {
    struct Case {
        const char* what;
        std::vector<tergum::Rect> holes;
        bool expected;
    };
    const Case cases[] = {
        {"solid", {}, false},
        {"2 pixels of 398 (0.5 %)", {{8, 8, 2, 1}}, false},
        {"4 pixels of 396 (1.01 %)", {{8, 8, 2, 2}}, true},
        {"a notch open to the outside is no hole", {{0, 8, 4, 4}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryMask mask = Blobs(30, 30, {{2, 2, 20, 20}});
        for (const tergum::Rect& hole : c.holes) {
            for (int y = hole.y; y < hole.Bottom(); ++y) {
                for (int x = hole.x; x < hole.Right(); ++x)
                    mask.Set(x + 2, y + 2, 0);
            }
        }
        BreastContours contours(mask, 2, TgmLeft, 0);
        EXPECT_EQ(contours.HasHoles(mask), c.expected);
    }
    // A second component inside the hole fills it.
    BinaryMask ring = Blobs(30, 30, {{2, 2, 20, 20}});
    for (int y = 8; y < 16; ++y) {
        for (int x = 8; x < 16; ++x)
            ring.Set(x, y, (x >= 10 && x < 14 && y >= 10 && y < 14) ? 1 : 0);
    }
    BreastContours filled(ring, 2, TgmLeft, 0);
    EXPECT_TRUE(filled.HasHoles(ring)); // the gap around the island: 64 - 16 of 336
    BinaryMask island = Blobs(30, 30, {{2, 2, 20, 20}});
    island.Set(12, 12, 0);
    BreastContours tiny(island, 2, TgmLeft, 0);
    EXPECT_FALSE(tiny.HasHoles(island));
}

TEST_F(BreastComponentsTest, TheFullContourRunsFromTheTopChestWallEndAroundTheBreastToTheBottomOne) {
    for (int side : {TgmLeft, TgmRight}) {
        SCOPED_TRACE(side);
        const int margin = 3;
        BinaryMask mask(70, 60);
        HalfDisc(mask, side == TgmLeft ? margin : 69 - margin, 30, 20, side);
        BreastContours contours(mask, margin, side, 0);
        const tergum::Image16 working(64, 54);
        Contour full;
        contours.FullContour(working, full);
        ASSERT_GT(full.size(), 20u);
        const double wall = side == TgmLeft ? 0.0 : 63.0;
        // The half disc spans rows 10 to 50 of the enlarged mask, 7 to 47 of the working image.
        EXPECT_EQ(full.front(), (PointD{wall, 7}));
        EXPECT_EQ(full.back(), (PointD{wall, 47}));
        // Around the far side, not along the chest wall: the far point is passed, the wall is not.
        const double far = side == TgmLeft ? 20.0 : 43.0;
        EXPECT_TRUE(std::any_of(full.begin(), full.end(), [&](const PointD& p) { return p.x == far && p.y == 27; }));
        EXPECT_EQ(std::count_if(full.begin(), full.end(), [&](const PointD& p) { return p.x == wall; }), 2);
        // Top to bottom.
        EXPECT_LT(std::find_if(full.begin(), full.end(), [](const PointD& p) { return p.y < 20; }) - full.begin(),
                  std::find_if(full.begin(), full.end(), [](const PointD& p) { return p.y > 40; }) - full.begin());
    }
}

TEST_F(BreastComponentsTest, TwoArcsOfASplitBreastComeUpperFirstAndFarComponentsStayOut) {
    // A breast split by a horizontal gap into an upper and a lower part, both at the chest wall, and a
    // strip from the chest wall to the far border.
    BinaryMask mask(80, 70);
    HalfDisc(mask, 0, 35, 25, TgmLeft);
    for (int x = 0; x < 80; ++x)
        mask.Set(x, 30, 0), mask.Set(x, 31, 0);
    for (int x = 0; x < 80; ++x)
        mask.Set(x, 66, 1);
    BreastContours contours(mask, 0, TgmLeft, 0);
    ASSERT_EQ(contours.NumComponents(), 3);
    ASSERT_EQ(contours.Chosen().size(), 3u);
    const tergum::Image16 working(80, 70);
    Contour full;
    contours.FullContour(working, full);
    ASSERT_FALSE(full.empty());
    // The upper arc from (0, 10) to (0, 29), then the lower one from (0, 32) to (0, 60); the strip at
    // row 66 reaches the far border and is left out.
    EXPECT_EQ(full.front(), (PointD{0, 10}));
    EXPECT_EQ(full.back(), (PointD{0, 60}));
    const auto upperEnd = std::find(full.begin(), full.end(), PointD{0, 29});
    const auto lowerStart = std::find(full.begin(), full.end(), PointD{0, 32});
    ASSERT_NE(upperEnd, full.end());
    ASSERT_EQ(lowerStart, upperEnd + 1);
    EXPECT_TRUE(std::none_of(full.begin(), full.end(), [](const PointD& p) { return p.y == 66; }));
    EXPECT_TRUE(std::all_of(full.begin(), upperEnd + 1, [](const PointD& p) { return p.y <= 29; }));

    // The strip as the main component would be taken whatever its reach.
    EXPECT_FALSE(BreastContours::AwayFromFarBorder({{0, 66}, {79, 66}}, TgmLeft, 80));
    EXPECT_TRUE(BreastContours::AwayFromFarBorder({{0, 66}, {71, 66}}, TgmLeft, 80)); // 71 < 80 - 8
    EXPECT_TRUE(BreastContours::AwayFromFarBorder({{9, 66}, {79, 66}}, TgmRight, 80)); // 8 < 9
    EXPECT_FALSE(BreastContours::AwayFromFarBorder({{8, 66}, {79, 66}}, TgmRight, 80));
}

TEST_F(BreastComponentsTest, ChestWallPointsAndArcs) {
    // A square traced clockwise from its top-left corner.
    const Contour square{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    EXPECT_EQ(BreastContours::ChestWallPoint(square, TgmLeft, 10, true), 0);
    EXPECT_EQ(BreastContours::ChestWallPoint(square, TgmLeft, 10, false), 6);
    EXPECT_EQ(BreastContours::ChestWallPoint(square, TgmRight, 10, true), 2);
    EXPECT_EQ(BreastContours::ChestWallPoint(square, TgmRight, 10, false), 4);
    Contour arc;
    BreastContours::AppendArc(square, 0, 6, arc); // forward passes one point on column 0, backward two
    EXPECT_EQ(arc, (Contour{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));
    arc.clear();
    BreastContours::AppendArc(square, 2, 4, arc); // on column 2 forward, around backward
    EXPECT_EQ(arc, (Contour{{2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(BreastComponentsTest, ChestWallGapOfTheLargestComponent) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int side;
        int expected;
    };
    const Case cases[] = {
        {"touching at the top, 2 off at the bottom", {"......", "##....", "###...", "..##..", "......"}, TgmLeft, 2},
        {"touching", {"###...", "###..."}, TgmLeft, 0},
        {"right: touching counts 1", {"...###", "...###"}, TgmRight, 1},
        {"right: 3 off at the top", {"..#...", "..####"}, TgmRight, 4},
        {"empty", {"......"}, TgmLeft, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tergum::AnatomicalLandmarks::ChestWallGap(MaskFrom(c.rows), c.side), c.expected);
    }
}

} // namespace
