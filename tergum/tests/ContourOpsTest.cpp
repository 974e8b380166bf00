/*
 * Checks the ContourOps operations on pixel outlines, from tracing a mask to thinning, filling,
 * searching, scaling, smoothing and resampling the points. Small inputs are compared with exact
 * expected points; large or random ones are checked by properties such as step length, closure or
 * agreement with a second way of finding the same pixels. Random inputs come from generators with
 * fixed seeds local to each test, so a failure repeats on the next run. Many tests pass the same
 * output contour to one call after another, so an expected result also shows that points left from
 * the call before are gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tergum/geometry/ContourOps.h"
#include "tergum/tests/MaskTestSupport.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::BinaryMask;
using tergum::Contour;
using tergum::ContourOps;
using tergum::PointD;
using tergum_test::MaskFrom;

// The larger of the two coordinate differences must be exactly 1, so a repeated point fails just
// as a jump does. The exact comparison works because traced coordinates are whole numbers.
bool EightNeighbours(const PointD& a, const PointD& b) {
    return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) == 1.0;
}

// Drops order and repeats, so two outlines can be compared as pixel sets. Where a contour may not
// repeat a pixel, compare the size of the set with the contour's as well.
std::set<std::pair<int, int>> PointSet(const Contour& contour) {
    std::set<std::pair<int, int>> set;
    for (const PointD& p : contour)
        set.emplace(static_cast<int>(p.x), static_cast<int>(p.y));
    return set;
}

// The pixels of a component 4-adjacent to the background outside it (the frame around the mask
// included), found by labelling the padded background.
std::set<std::pair<int, int>> OuterBoundary(const BinaryMask& component) {
    // The one-pixel frame joins all background around the component into a single region, even
    // where the component touches the mask's edge. It also makes the corner (0, 0) background in
    // every case.
    BinaryMask padded;
    component.CopyRegion(component.Bounds(), 1, padded);
    BinaryMask outside(padded.Width(), padded.Height());
    for (const auto& region : tergum_test::LabelRegions(padded, 0, false)) {
        // The region that holds the corner is the outside. Holes enclosed by the component are
        // regions of their own and stay 0 in the outside mask, so pixels that touch only a hole
        // are not counted as boundary.
        if (std::find(region.pixels.begin(), region.pixels.end(), std::make_pair(0, 0)) != region.pixels.end()) {
            for (auto [x, y] : region.pixels)
                outside.Set(x, y, 1);
        }
    }
    std::set<std::pair<int, int>> boundary;
    // Skipping the frame keeps the four neighbour reads inside the padded mask. Subtracting 1 from
    // x and y takes the padded position back to the component's own coordinates.
    for (int y = 1; y + 1 < padded.Height(); ++y) {
        for (int x = 1; x + 1 < padded.Width(); ++x) {
            if (padded.At(x, y) == 1 &&
                (outside.At(x - 1, y) || outside.At(x + 1, y) || outside.At(x, y - 1) || outside.At(x, y + 1)))
                boundary.emplace(x - 1, y - 1);
        }
    }
    return boundary;
}

TEST(TraceContourTest, SmallShapes) {
    Contour contour;
    ContourOps::TraceContour(MaskFrom({"...", ".#.", "..."}), true, true, contour);
    EXPECT_EQ(contour, (Contour{{1, 1}}));
    ContourOps::TraceContour(MaskFrom({"....", ".##.", "...."}), true, true, contour);
    EXPECT_EQ(contour, (Contour{{1, 1}, {2, 1}}));
    // The middle pixel (2, 2) has no background beside it, so a 3 x 3 block gives 8 points, not 9.
    // The walk starts at the top left pixel and does not repeat it at the end.
    ContourOps::TraceContour(MaskFrom({".....", ".###.", ".###.", ".###.", "....."}), true, true, contour);
    EXPECT_EQ(contour, (Contour{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}));
    // The last flag sets the direction: false goes down the left side first, true goes right along
    // the top. The block fills the whole mask here, so the walk must also treat the mask's edge as
    // background.
    ContourOps::TraceContour(MaskFrom({"###", "###", "###"}), true, false, contour);
    EXPECT_EQ(contour, (Contour{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}}));
    ContourOps::TraceContour(MaskFrom({"###", "###", "###"}), false, true, contour);
    EXPECT_EQ(contour, (Contour{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}));
    // The contour still holds the eight points of the call before, so an empty result shows that
    // tracing clears its output.
    ContourOps::TraceContour(MaskFrom({"..."}), true, true, contour);
    EXPECT_TRUE(contour.empty());
    ContourOps::TraceContour(BinaryMask(), true, true, contour);
    EXPECT_TRUE(contour.empty());
}

// The traced outline of every component of random masks is closed, 8-connected, and holds exactly the
// component's pixels that touch the outside background.
TEST(TraceContourTest, OutlinesOfRandomComponentsAreClosedAndComplete) {
    std::mt19937 random(31);
    int traced = 0;
    for (int n = 0; n < 300; ++n) {
        const BinaryMask mask = tergum_test::RandomMask(random, 32);
        std::vector<BinaryMask> masks;
        std::vector<int> areas;
        std::vector<tergum::Rect> rects;
        mask.Components(masks, areas, rects, true, 0);
        for (std::size_t c = 0; c < masks.size(); ++c) {
            SCOPED_TRACE("mask " + std::to_string(n) + " component " + std::to_string(c));
            Contour contour;
            ContourOps::TraceContour(masks[c], true, true, contour);
            ASSERT_FALSE(contour.empty());
            // Limiting the bounds to the component's first row gives the x of the leftmost pixel
            // in that row, which is where the trace has to start.
            const tergum::Rect top = masks[c].TightBounds(tergum::Rect(0, rects[c].y, masks[c].Width(), 1));
            EXPECT_EQ(contour[0], (PointD{static_cast<double>(top.x), static_cast<double>(rects[c].y)}));
            for (std::size_t i = 1; i < contour.size(); ++i)
                EXPECT_TRUE(EightNeighbours(contour[i - 1], contour[i]));
            // A single pixel is its own first and last point, at distance 0, and would fail the
            // neighbour check, so closure is tested from two points up.
            if (contour.size() > 1) {
                EXPECT_TRUE(EightNeighbours(contour.back(), contour.front()));
            }
            // Comparing sets allows the walk to pass a pixel twice, as it must on the way back
            // along a line one pixel wide.
            EXPECT_EQ(PointSet(contour), OuterBoundary(masks[c]));
            ++traced;
        }
    }
    // Guards against a run that passes because the random masks held hardly any components to
    // trace.
    EXPECT_GT(traced, 1000);
}

TEST(BoundaryChainTest, WalksTheRingOfTheMaskInside) {
    BinaryMask square(16, 16);
    for (int y = 4; y <= 9; ++y) {
        for (int x = 4; x <= 9; ++x)
            square.Set(x, y, 1);
    }
    Contour chain;
    ContourOps::BoundaryChain(square, chain);
    // A 6 x 6 square has 4 x 6 - 4 = 20 pixels on its ring. The checks below ask for steps of
    // exactly 1 along one axis, so this chain has no diagonal steps, and for 20 distinct pixels,
    // so none is visited twice.
    ASSERT_EQ(chain.size(), 20u);
    EXPECT_EQ(chain[0], (PointD{4, 4}));
    for (std::size_t i = 1; i < chain.size(); ++i)
        EXPECT_EQ(std::fabs(chain[i].x - chain[i - 1].x) + std::fabs(chain[i].y - chain[i - 1].y), 1.0);
    EXPECT_EQ(PointSet(chain).size(), 20u);
    // An object within 4 pixels of the border gives no chain.
    ContourOps::BoundaryChain(MaskFrom({"........", ".###....", ".###....", ".###....", "........"}), chain);
    EXPECT_TRUE(chain.empty());
    ContourOps::BoundaryChain(BinaryMask(9, 9), chain);
    EXPECT_TRUE(chain.empty());
}

TEST(ContourOpsTest, ChainCodesThinningReorderingAndClipping) {
    std::vector<int> codes;
    // Codes count counter-clockwise on the screen in steps of 45 degrees from 0 for a step to the
    // right. As y grows downwards, the step from (1, 0) to (1, 1) is 6, and the step left to (0,
    // 1) is 4. There is one code fewer than points.
    ContourOps::ChainCode({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, codes);
    EXPECT_EQ(codes, (std::vector<int>{0, 6, 4}));
    // Goes once through all the other directions and ends with a repeated point. The repeat gives
    // code 0, the same as a step to the right, so the codes alone cannot tell the two apart.
    ContourOps::ChainCode({{5, 5}, {6, 4}, {6, 3}, {5, 2}, {4, 2}, {3, 3}, {3, 4}, {4, 5}, {4, 5}}, codes);
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    ContourOps::ChainCode({{1, 1}}, codes);
    EXPECT_TRUE(codes.empty());

    struct EightCase {
        Contour in;
        Contour out;
    };
    // A corner point is dropped when the points on both sides of it are diagonal neighbours: (1,
    // 0) goes because (0, 0) and (1, 1) touch. In the second case the last point (2, 1) goes as
    // well, so a caller cannot count on the end point being kept. Wide gaps, as in the third case,
    // are left alone.
    const EightCase eights[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}}, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}},
        {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}, {{0, 0}, {1, 1}}},
        {{{0, 0}, {5, 0}, {9, 0}}, {{0, 0}, {5, 0}, {9, 0}}},
        {{{3, 3}}, {{3, 3}}},
        {{}, {}},
    };
    for (const auto& c : eights) {
        Contour contour = c.in;
        ContourOps::EightConnect(contour);
        EXPECT_EQ(contour, c.out);
    }

    // A jump of 70 is too small to count as a gap, so the order stays as it is.
    Contour gap70{{0, 0}, {0, 1}, {70, 1}, {70, 2}};
    ContourOps::ReorderAtGap(gap70);
    EXPECT_EQ(gap70, (Contour{{0, 0}, {0, 1}, {70, 1}, {70, 2}}));
    // Two jumps of 80, after (0, 0) and after (80, 1). The contour is rotated to start just behind
    // the first one, and (0, 0) moves to the end; the second jump stays inside the list.
    Contour gaps{{0, 0}, {80, 0}, {80, 1}, {0, 1}, {0, 2}};
    ContourOps::ReorderAtGap(gaps);
    EXPECT_EQ(gaps, (Contour{{80, 0}, {80, 1}, {0, 1}, {0, 2}, {0, 0}}));

    // The lower limits belong to the box and the upper ones do not: x = 5 stays and x = 10 goes, y
    // = 19.5 stays and y = 20 goes.
    Contour box{{5, 5}, {10, 5}, {4.99, 5}, {9.99, 7}, {7, 20}, {7, 19.5}};
    ContourOps::ClipToBox(box, 5, 5, 10, 20);
    EXPECT_EQ(box, (Contour{{5, 5}, {9.99, 7}, {7, 19.5}}));

    Contour part;
    // Both indices are inclusive, so 1 to 2 gives two points. Indices beyond the ends are cut to
    // the contour, and a first index after the last gives an empty result.
    ContourOps::SubRange({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1, 2, part);
    EXPECT_EQ(part, (Contour{{1, 0}, {2, 0}}));
    ContourOps::SubRange({{0, 0}, {1, 0}}, -3, 9, part);
    EXPECT_EQ(part.size(), 2u);
    ContourOps::SubRange({{0, 0}, {1, 0}}, 2, 1, part);
    EXPECT_TRUE(part.empty());
}

TEST(ContourOpsTest, DensifiedPolylinesAreEightConnected) {
    Contour out;
    // The longer side, 4, sets the number of steps. y runs through 0.25, 0.5 and 0.75 and is
    // rounded to 0, 1 and 1, because both ends have whole coordinates.
    ContourOps::Densify({{0, 0}, {4, 1}}, out);
    EXPECT_EQ(out, (Contour{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}));
    // Fractional ends keep their fraction, and the repeated point is dropped. The last step is 1.5
    // long, from 2.25 to 3.75, yet it moves only from pixel row 2 to row 3; connectedness is meant
    // in truncated coordinates.
    ContourOps::Densify({{0.5, 0.25}, {0.5, 0.25}, {0.5, 3.75}}, out);
    EXPECT_EQ(out, (Contour{{0.5, 0.25}, {0.5, 1.25}, {0.5, 2.25}, {0.5, 3.75}}));
    ContourOps::Densify({{2, 2}}, out);
    EXPECT_EQ(out, (Contour{{2, 2}}));
    ContourOps::Densify({{2, 2}, {2, 2}}, out);
    EXPECT_EQ(out, (Contour{{2, 2}}));
    ContourOps::Densify({}, out);
    EXPECT_TRUE(out.empty());
    // Neither a span of 1e30 nor one that ends in NaN can be filled point by point. The three
    // input points come back without any between them.
    ContourOps::Densify({{0, 0}, {1e30, 5}, {std::nan(""), 1}}, out);
    EXPECT_EQ(out.size(), 3u);

    std::mt19937 random(41);
    for (int n = 0; n < 200; ++n) {
        Contour polyline;
        const int points = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < points; ++i) {
            // Odd rounds use whole coordinates and even rounds add hundredths, so both the rounded
            // and the fractional way of filling are covered.
            const double fraction = (n % 2) ? 0.0 : (random() % 100) / 100.0;
            polyline.push_back({static_cast<double>(random() % 200) + fraction, static_cast<double>(random() % 200) + fraction});
        }
        ContourOps::Densify(polyline, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), polyline.front());
        EXPECT_EQ(out.back(), polyline.back());
        for (std::size_t i = 1; i < out.size(); ++i) {
            EXPECT_LE(std::fabs(std::trunc(out[i].x) - std::trunc(out[i - 1].x)), 1.0);
            EXPECT_LE(std::fabs(std::trunc(out[i].y) - std::trunc(out[i - 1].y)), 1.0);
            EXPECT_NE(out[i], out[i - 1]);
        }
    }
}

TEST(ContourOpsTest, TrimBoundsClampSearchAndScale) {
    int first = -1;
    int last = -1;
    Contour out;
    // On a level line every point ties for top and bottom, and the range kept is 1 to 2. Both
    // indices refer to the input contour and both ends are inclusive.
    ContourOps::TrimTopBottom({{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}, first, last, out);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(out, (Contour{{1, 5}, {2, 5}}));
    ContourOps::TrimTopBottom({{3, 3}}, first, last, out);
    EXPECT_EQ(out, (Contour{{3, 3}}));
    ContourOps::TrimTopBottom({}, first, last, out);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(out.empty());
    // Point 2 at y 2.00005 counts as level with the minimum of 2 at point 1, and the later of the
    // two is taken, so first is 2. The maximum of 9 occurs at points 0 and 5; the one behind the
    // top is taken, so last is 5.
    ContourOps::TrimTopBottom({{0, 9}, {0, 2}, {1, 2.00005}, {2, 4}, {3, 8}, {4, 9}, {5, 3}}, first, last, out);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);

    double minX, minY, maxX, maxY;
    ContourOps::ContourBounds({}, minX, minY, maxX, maxY);
    EXPECT_EQ(minX, DBL_MAX);
    EXPECT_EQ(maxY, DBL_MIN);
    ContourOps::ContourBounds({{3, 4}, {1, 9}}, minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(minY, 4);
    EXPECT_EQ(maxX, 3);
    EXPECT_EQ(maxY, 9);

    // The limits are the largest coordinates allowed, not sizes: 12 becomes 10 and 40 becomes 20,
    // both inclusive.
    Contour clamped{{-1, 5}, {12, -3}, {4, 40}};
    ContourOps::ClampContour(clamped, 10, 20);
    EXPECT_EQ(clamped, (Contour{{0, 5}, {10, 0}, {4, 20}}));

    const Contour points{{0, 0}, {4, 0}, {2, 2}, {4, 0}};
    // Points 1 and 3 are the same, and the lower index wins. FindPointIndex further down compares
    // without tolerance, so a difference of 0.0001 is already a miss.
    EXPECT_EQ(ContourOps::NearestPointIndex(points, {3.9, 0.2}), 1);
    EXPECT_EQ(ContourOps::NearestPointIndex(points, {1, 1}), 0); // a tie: the first
    EXPECT_EQ(ContourOps::NearestPointIndex({}, {1, 1}), -1);
    EXPECT_EQ(ContourOps::FindPointIndex(points, {4, 0}), 1);
    EXPECT_EQ(ContourOps::FindPointIndex(points, {4, 0.0001}), -1);

    for (int side : {0, 1}) {
        // With x scale 2 an inner x of 3 becomes 5, one less than 3 x 2, while y is simply
        // multiplied, 2 x 3 = 6. An x of 0 stays 0. The last column, 10 - 1 = 9, gets the full 18,
        // and 8.99995 is close enough to be treated like it: 8.99995 x 2 = 17.9999.
        Contour line{{0, 0}, {3, 2}, {9, 4}, {8.99995, 5}};
        ContourOps::ScaleToInput(line, 2.0, 3.0, side, 10);
        EXPECT_EQ(line[0], (PointD{0, 0}));
        EXPECT_EQ(line[1], (PointD{5, 6}));
        // The last column keeps its place on both sides (a left breast reaching the far border too).
        EXPECT_EQ(line[2], (PointD{18.0, 12}));
        EXPECT_NEAR(line[3].x, 17.9999, 1e-9);
        EXPECT_EQ(line[3].y, 15);
    }
}

TEST(ContourOpsTest, SegmentIntersections) {
    struct Case {
        PointD a0, a1, b0, b1;
        bool crosses;
        PointD at;
    };
    // Touching at an end counts as crossing, while collinear segments do not cross even where they
    // overlap. In the fourth case the lines meet at (3, 3), beyond both segments.
    const Case cases[] = {
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},       // at the middles
        {{0, 0}, {4, 0}, {1, 0}, {6, 0}, false, {}},          // collinear, overlapping
        {{0, 0}, {4, 0}, {0, 1}, {4, 1.0001}, false, {}},     // nearly parallel
        {{0, 0}, {2, 2}, {3, 0}, {3, -4}, false, {}},         // the lines cross outside the segments
        {{0, 0}, {2, 0}, {2, -1}, {2, 1}, true, {2, 0}},      // at an end
        {{0, 0}, {0, 0}, {1, 1}, {2, 2}, false, {}},          // a point
    };
    for (const Case& c : cases) {
        // The point is compared only when the segments cross, so its value after a miss is not
        // laid down here.
        PointD at{-7, -7};
        EXPECT_EQ(ContourOps::SegmentIntersection(c.a0, c.a1, c.b0, c.b1, at), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(at.x, c.at.x, 1e-12);
            EXPECT_NEAR(at.y, c.at.y, 1e-12);
        }
    }
}

TEST(ResampleContourTest, ADigitisedCircleOfRadius300IsResampledAtEqualSpacing) {
    BinaryMask disc(700, 700);
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) {
            // Pixel centres within 300.5: the circle of radius 300 rounded to whole pixels.
            if ((x - 350) * (x - 350) + (y - 350) * (y - 350) <= 300.5 * 300.5)
                disc.Set(x, y, 1);
        }
    }
    // Traced and thinned to 8-connected steps, as the detector prepares its skin line.
    Contour circle;
    ContourOps::TraceContour(disc, true, true, circle);
    ContourOps::EightConnect(circle);
    // An 8-connected circle of radius r has about 4 x sqrt(2) x r points, here near 1700. A much
    // shorter outline would mean that the trace broke off.
    ASSERT_GT(circle.size(), 1500u);
    // Sums the open path only, without the step from the last point back to the first, to match
    // the calls below that resample with the closed flag false.
    double length = 0;
    for (std::size_t i = 1; i < circle.size(); ++i)
        length += std::hypot(circle[i].x - circle[i - 1].x, circle[i].y - circle[i - 1].y);
    for (int count : {50, 400, 1000}) {
        SCOPED_TRACE(count);
        Contour out;
        ContourOps::ResampleContour(circle, 0, count, false, out);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(out.front(), circle.front());
        EXPECT_EQ(out.back(), circle.back());
        // Along the traced outline the points lie one step apart: find each on its segment.
        const double step = length / (count - 1);
        // The segment and the length walked before it carry over from one output point to the
        // next. The search therefore only moves forward, and an output point that lies behind the
        // one before it on the path is not found.
        std::size_t segment = 1;
        double walked = 0;
        double previous = 0;
        for (std::size_t k = 0; k < out.size(); ++k) {
            const PointD& p = out[k];
            for (;; ++segment) {
                ASSERT_LT(segment, circle.size());
                const PointD& a = circle[segment - 1];
                const PointD& b = circle[segment];
                const double ab = std::hypot(b.x - a.x, b.y - a.y);
                const double ap = std::hypot(p.x - a.x, p.y - a.y);
                const double pb = std::hypot(b.x - p.x, b.y - p.y);
                // A point lies on the segment when its distances to both ends add up to the
                // segment's length. Leaving the loop without moving on matters, since with dense
                // resampling the next point may lie on the same segment.
                if (ap + pb - ab < 1e-9) {
                    const double position = walked + ap;
                    if (k > 0) {
                        EXPECT_NEAR(position - previous, step, 1e-6);
                    }
                    previous = position;
                    break;
                }
                walked += ab;
            }
        }
        // Dense points are also equally spaced in the plane, within half a pixel, and on the circle.
        for (std::size_t i = 1; count >= 400 && i < out.size(); ++i)
            EXPECT_NEAR(std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y), step, 0.5);
        for (const PointD& p : out)
            EXPECT_NEAR(std::hypot(p.x - 350, p.y - 350), 300, 1.5);
    }
}

TEST(ResampleContourTest, CountsWindowsAndWrongArguments) {
    const Contour line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    Contour out;
    ContourOps::ResampleContour(line, 0, 2, false, out);
    EXPECT_EQ(out, (Contour{{0, 0}, {4, 0}}));
    // Nine points over a length of 4 make eight steps of 0.5.
    ContourOps::ResampleContour(line, 0, 9, false, out);
    ASSERT_EQ(out.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(out[static_cast<std::size_t>(i)].x, i * 0.5, 1e-12);
    ContourOps::ResampleContour(line, 0, 3, true, out);
    EXPECT_EQ(out.back(), (PointD{0, 0})); // closed: the last point is the first
    // A window averages the neighbours within it: 2 x point + those within 1 on each side.
    ContourOps::ResampleContour({{0, 0}, {1, 3}, {2, 0}, {3, 3}, {4, 0}}, 4, 5, false, out);
    EXPECT_EQ(out.front(), (PointD{0, 0}));
    EXPECT_EQ(out.back(), (PointD{4, 0}));

    struct Wrong {
        Contour contour;
        int window;
        int count;
        Contour expected;
    };
    // An empty contour, a negative window and a count below 2 are each refused with the same
    // message. The output is then empty, except that a count of 1 on a contour with points gives
    // its first point.
    const Wrong wrongs[] = {
        {{}, 0, 5, {}},
        {line, -1, 5, {}},
        {line, 0, 1, {{0, 0}}},
        {line, 0, 0, {}},
        {{}, 0, 1, {}},
    };
    for (const Wrong& w : wrongs) {
        // The stale point shows that a refused call still replaces the output.
        out = {{9, 9}};
        // googletest allows one stdout capture at a time, so every capture has to be ended by
        // GetCapturedStdout before the next begins.
        testing::internal::CaptureStdout();
        ContourOps::ResampleContour(w.contour, w.window, w.count, false, out);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ".\\TGmContourOps50Wrong Args :\n");
        EXPECT_EQ(out, w.expected);
    }
    // One distinct point: as many copies as asked, without reading past it.
    ContourOps::ResampleContour({{2, 3}, {2, 3}, {2, 3}}, 0, 4, false, out);
    EXPECT_EQ(out, (Contour{{2, 3}, {2, 3}, {2, 3}, {2, 3}}));
    ContourOps::ResampleContour({{2, 3}}, 5, 2, true, out);
    EXPECT_EQ(out, (Contour{{2, 3}, {2, 3}}));
}

TEST(ResampleContourTest, SmoothContourKeepsThePointCountAndTheSplit) {
    // y alternates between 0 and 1, so each point differs from its neighbours and any averaging of
    // a point that should stay fixed would show.
    Contour line;
    for (int i = 0; i <= 20; ++i)
        line.push_back({static_cast<double>(i), static_cast<double>(i % 2)});
    Contour out;
    // Only 5 and 19 split the line inside, and that point must come through unchanged. The values
    // -1, 0, 20 and 40 lie on the ends or outside, where just the end points are held.
    for (int split : {-1, 0, 5, 19, 20, 40}) {
        ContourOps::SmoothContour(line, split, 2, out);
        EXPECT_EQ(out.size(), line.size()) << split;
        EXPECT_EQ(out.front(), line.front());
        EXPECT_EQ(out.back(), line.back());
        if (split > 0 && split < 20) {
            EXPECT_EQ(out[static_cast<std::size_t>(split)], line[static_cast<std::size_t>(split)]);
        }
    }
    ContourOps::SmoothContour({{1, 1}, {2, 2}}, -1, 3, out);
    EXPECT_EQ(out, (Contour{{1, 1}, {2, 2}}));
    ContourOps::SmoothContour({}, 3, 3, out);
    EXPECT_TRUE(out.empty());
}

// A half-disc breast on a left chest wall: the line moved out by the radius, opened at the chest wall,
// from the point nearest the top corner.
TEST(DilatedSkinLineTest, MovesTheLineOutwardAndOpensItAtTheChestWall) {
    tergum_test::LoadWithoutSettings();
    const int width = 120;
    const int height = 100;
    Contour skin;
    // The angle runs from -90 to 90 degrees, so the skin goes from (0, 10) at the wall through
    // (70, 50) to (0, 90). The samples lie closer than a pixel, so rounding puts many repeated
    // points into the input.
    for (int i = 0; i <= 720; ++i) {
        const double t = (i - 360) * M_PI / 720.0;
        skin.push_back({std::round(70 * std::cos(t)), std::round(50 + 40 * std::sin(t))});
    }
    const tergum::Image16 image(width, height);
    for (int side : {0, 1}) {
        for (int radius : {1, 3}) {
            SCOPED_TRACE("side " + std::to_string(side) + " radius " + std::to_string(radius));
            Contour line;
            // Side 1 uses the mirror image, x becoming 119 - x, which puts the chest wall at the
            // last column. The checks below measure from the wall, so the same numbers hold for
            // both sides.
            for (const PointD& p : skin)
                line.push_back({side == 0 ? p.x : width - 1 - p.x, p.y});
            ContourOps::DilatedSkinLine(line, radius, width, height, image, side);
            ASSERT_GT(line.size(), 100u);
            const double wallX = side == 0 ? 0 : width - 1;
            // Starts at the chain's point nearest the top chest-wall corner, ends nearest the bottom one.
            EXPECT_LT(std::hypot(line.front().x - wallX, line.front().y - 10), radius + 2.0);
            EXPECT_LT(std::hypot(line.back().x - wallX, line.back().y - 90), radius + 2.0);
            // The far side lies the radius beyond the skin.
            double far = 0;
            for (const PointD& p : line)
                far = std::max(far, side == 0 ? p.x : width - 1 - p.x);
            EXPECT_NEAR(far, 70 + radius, 1.0);
            // Steps along one axis only, or none at all: the sum of both differences would be 2
            // for a diagonal step.
            for (std::size_t i = 1; i < line.size(); ++i)
                EXPECT_LE(std::fabs(line[i].x - line[i - 1].x) + std::fabs(line[i].y - line[i - 1].y), 1.0);
        }
    }
    // Where the skin runs along the image border, radius 1 keeps the band beyond the image that radius
    // 2 clears.
    for (int radius : {1, 2}) {
        Contour top{{0, 0}, {60, 0}, {80, 50}, {0, 90}};
        ContourOps::DilatedSkinLine(top, radius, width, height, image, 0);
        // Starts far above any row, so a line that came back empty fails the comparison too.
        double minY = 1e9;
        for (const PointD& p : top)
            minY = std::min(minY, p.y);
        EXPECT_EQ(minY, radius == 1 ? -1.0 : 0.0) << radius;
    }
    for (const Contour& degenerate : {Contour{}, Contour{{5, 5}}, Contour{{5, 5}, {6, 5}}}) {
        // The operation changes its argument in place, so each case works on a copy. The limit of
        // 64 only asks that too short a line ends in a small result, not in which points.
        Contour line = degenerate;
        ContourOps::DilatedSkinLine(line, 2, width, height, image, 0);
        EXPECT_LE(line.size(), 64u);
    }
}

// Every operation on contours of 0, 1 and 2 points (with duplicates) gives a defined result.
TEST(ContourOpsTest, DegenerateContoursGiveDefinedResults) {
    // The empty contour makes ResampleContour print its message about wrong arguments. The capture
    // keeps it out of the test output, and the call at the end of the test must stay to release
    // stdout.
    testing::internal::CaptureStdout();
    // The last pair lies 87 apart, wider than the jump of 80 that ReorderAtGap treats as a gap
    // above, so that path runs on two points as well.
    const Contour contours[] = {{}, {{3, 4}}, {{3, 4}, {3, 4}}, {{3, 4}, {90, 4}}};
    for (const Contour& contour : contours) {
        SCOPED_TRACE(contour.size());
        std::vector<int> codes;
        ContourOps::ChainCode(contour, codes);
        // The empty case is kept apart because size() is unsigned and 0 - 1 would wrap to a huge
        // number.
        EXPECT_EQ(codes.size(), contour.empty() ? 0u : contour.size() - 1);
        Contour copy = contour;
        ContourOps::EightConnect(copy);
        EXPECT_LE(copy.size(), contour.size());
        copy = contour;
        ContourOps::ReorderAtGap(copy);
        EXPECT_EQ(copy.size(), contour.size());
        ContourOps::ClipToBox(copy, 0, 0, 10, 10);
        Contour out;
        ContourOps::Densify(contour, out);
        int first = -1;
        int last = -1;
        ContourOps::TrimTopBottom(contour, first, last, out);
        EXPECT_LE(out.size(), contour.size());
        EXPECT_EQ(ContourOps::NearestPointIndex(contour, {0, 0}), contour.empty() ? -1 : 0);
        EXPECT_EQ(ContourOps::FindPointIndex(contour, {3, 4}), contour.empty() ? -1 : 0);
        copy = contour;
        // Nothing is compared after these two calls; they only have to return on contours this
        // short.
        ContourOps::ScaleToInput(copy, 2, 2, 1, 10);
        ContourOps::ClampContour(copy, 5, 5);
        ContourOps::ResampleContour(contour, 0, 5, false, out);
        EXPECT_EQ(out.size(), contour.empty() ? 0u : 5u);
        ContourOps::SmoothContour(contour, 1, 2, out);
        EXPECT_EQ(out.size(), contour.size());
    }
    testing::internal::GetCapturedStdout();
}

} // namespace
