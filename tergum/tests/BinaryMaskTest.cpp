/*
 * Checks rectangles and binary masks against small hand-drawn pictures and against slow
 * pixel-by-pixel references on random masks. MaskFrom builds a mask from rows of '#' (set) and '.'
 * (clear) and Picture turns a mask back into rows, so a mismatch can be read as a picture. The
 * random generators start from fixed seeds, so a failing case comes back on the next run. The
 * later tests go to the limits: lines far outside the mask, degenerate shapes, too many components
 * and a small thread stack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tergum/geometry/ContourOps.h"
#include "tergum/model/BinaryMask.h"
#include "tergum/model/RasterLine.h"
#include "tergum/tests/MaskTestSupport.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::BinaryMask;
using tergum::Rect;
using tergum_test::LabelRegions;
using tergum_test::MaskFrom;
using tergum_test::Picture;

using Rows = std::vector<std::string>;

TEST(RectTest, IntersectionKeepsTouchingLines) {
    struct Case {
        Rect a;
        Rect b;
        Rect expected;
    };
    // The first pair shares the line x = 10 and leaves a rectangle of width 0 and height 5; one
    // pixel further apart the result is Rect(). In the last pair one right edge is 2147483500 +
    // 600 = 2147484100, more than an int holds, so the edges cannot be compared as plain int sums.
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
        {Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect()},
        {Rect(0, 0, 10, 10), Rect(2, 3, 4, 20), Rect(2, 3, 4, 7)},
        {Rect(-5, -5, 10, 10), Rect(0, 0, 3, 3), Rect(0, 0, 3, 3)},
        {Rect(2147483000, 0, 600, 1), Rect(2147483500, 0, 600, 1), Rect(2147483500, 0, 100, 1)},
    };
    for (const Case& c : cases) {
        // Both orders are tried because the result must not depend on which rectangle is asked.
        EXPECT_EQ(c.a.Intersect(c.b), c.expected);
        EXPECT_EQ(c.b.Intersect(c.a), c.expected);
    }
    const Rect r(1, 2, 3, 4); // width before height in the constructor
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 4);
    EXPECT_EQ(r.Right(), 4);
    EXPECT_EQ(r.Bottom(), 6);
}

TEST(BinaryMaskTest, MasksFromThresholdsAndPixelWiseLogic) {
    tergum::Image16 image(4, 2);
    const std::uint16_t samples[] = {0, 5, 6, 65535, 7, 4, 5, 1};
    std::copy(samples, samples + 8, image.pixels);
    // A sample equal to the threshold counts as set: with 5, the row 7, 4, 5, 1 gives "#.#.".
    EXPECT_EQ(Picture(BinaryMask(image, 5)), (Rows{".###", "#.#."}));
    // The rectangle is cut to the two rows of the image. The mask keeps the image's full size, and
    // pixels outside the rectangle stay clear.
    EXPECT_EQ(Picture(BinaryMask(image, 5, Rect(1, 0, 2, 5))), (Rows{".##.", "..#."}));
    EXPECT_EQ(Picture(BinaryMask(image, 0)), (Rows{"####", "####"}));

    BinaryMask a = MaskFrom({"##..", "#.#."});
    const BinaryMask b = MaskFrom({"#.#.", "..##"});
    // The operations change the mask they are called on, so each gets its own copy of a.
    BinaryMask o(a), n(a), i(a);
    o.OrWith(b);
    n.AndWith(b);
    i.AndNot(b);
    EXPECT_EQ(Picture(o), (Rows{"###.", "#.##"}));
    EXPECT_EQ(Picture(n), (Rows{"#...", "..#."}));
    EXPECT_EQ(Picture(i), (Rows{".#..", "#..."}));
    a.Invert();
    EXPECT_EQ(Picture(a), (Rows{"..##", ".#.#"}));
    EXPECT_EQ(a.CountSet(), 4);
    // Unequal sizes change nothing.
    BinaryMask small(2, 2);
    small.OrWith(b);
    EXPECT_EQ(small.CountSet(), 0);

    // The set pixels are (1, 1), (2, 1) and (1, 2), so both means are 4 / 3. A mask with no set
    // pixel has nothing to divide by and gives (0, 0).
    const auto centre = MaskFrom({"....", ".##.", ".#.."}).CentreOfMass();
    EXPECT_DOUBLE_EQ(centre.x, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(centre.y, 4.0 / 3.0);
    EXPECT_EQ(BinaryMask(3, 3).CentreOfMass(), (tergum::PointD{0, 0}));
}

TEST(BinaryMaskTest, BoundsRegionsAndBorders) {
    BinaryMask single(12, 10);
    single.Set(5, 7, 1);
    EXPECT_EQ(single.TightBounds(), Rect(5, 7, 1, 1));
    EXPECT_EQ(BinaryMask(4, 4).TightBounds(), Rect());
    // The region covers columns 0 to 4, so the pixel in column 5 is just outside it.
    EXPECT_EQ(single.TightBounds(Rect(0, 0, 5, 10)), Rect());
    EXPECT_EQ(MaskFrom({".....", "..#..", "....#"}).TightBounds(), Rect(2, 1, 3, 2));

    const BinaryMask source = MaskFrom({"#...", ".##.", "...#"});
    BinaryMask target;
    // The region is cut to the source, leaving 3 x 2 pixels from (1, 1). A margin of 2 on every
    // side makes the target 7 x 6, with the copy starting at (2, 2).
    source.CopyRegion(Rect(1, 1, 10, 10), 2, target);
    EXPECT_EQ(Picture(target), (Rows{".......", ".......", "..##...", "....#..", ".......", "......."}));
    // A target of the right size is only cleared; one of another size is made anew.
    BinaryMask reused = MaskFrom({"#######", "#######", "#######", "#######", "#######", "#######"});
    source.CopyRegion(Rect(1, 1, 10, 10), 2, reused);
    EXPECT_EQ(Picture(reused), Picture(target));
    // Nothing to copy, or a negative margin: the target stays.
    source.CopyRegion(Rect(4, 0, 3, 3), 1, reused);
    source.CopyRegion(Rect(0, 0, 3, 3), -1, reused);
    EXPECT_EQ(Picture(reused), Picture(target));
    // Into itself.
    BinaryMask self(source);
    // Source and target are the same mask here, so the pixels have to be read before the target is
    // resized or cleared.
    self.Crop(Rect(0, 0, 2, 2), self);
    EXPECT_EQ(Picture(self), (Rows{"#.", ".#"}));

    for (int band : {-1, 0, 1, 2, 40}) {
        BinaryMask full = MaskFrom({"######", "######", "######", "######", "######"});
        full.ClearBorder(band);
        // The mask has 6 x 5 = 30 pixels. A band of 1 leaves 4 x 3, a band of 2 leaves 2 x 1, and
        // one wider than the mask leaves nothing; zero and negative bands change nothing.
        int expected = band <= 0 ? 30 : band == 1 ? 12 : band == 2 ? 2 : 0;
        EXPECT_EQ(full.CountSet(), expected) << band;
    }
}

TEST(BinaryMaskTest, FloodFillCases) {
    struct Case {
        const char* what;
        Rows mask;
        int x;
        int y;
        bool eight;
        int area;
        Rect bounds;
    };
    // A fill spreads over pixels of the seed's own value, so a seed on a clear pixel gives a
    // background region: from (1, 0) it takes (1, 0), (2, 0) and (1, 1). The spiral turns back on
    // itself, which a single sweep down the rows could not follow.
    const Case cases[] = {
        {"single pixel", {"...", ".#.", "..."}, 1, 1, false, 1, Rect(1, 1, 1, 1)},
        {"L shape", {"#...", "#...", "###."}, 0, 0, false, 5, Rect(0, 0, 3, 3)},
        {"diagonal, 4-connected", {"#.", ".#"}, 0, 0, false, 1, Rect(0, 0, 1, 1)},
        {"diagonal, 8-connected", {"#.", ".#"}, 0, 0, true, 2, Rect(0, 0, 2, 2)},
        {"background region", {"#..", "#.#", "###"}, 1, 0, false, 3, Rect(1, 0, 2, 2)},
        {"spiral", {"#####", "....#", "###.#", "#...#", "#####"}, 0, 0, false, 17, Rect(0, 0, 5, 5)},
        {"seed outside", {"#"}, 3, 0, true, 0, Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BinaryMask mask = MaskFrom(c.mask);
        BinaryMask fill(7, 7); // another size: made anew
        // Starts with values that no case expects, so a fill that leaves the bounds untouched is
        // noticed.
        Rect bounds(9, 9, 9, 9);
        const int area = c.eight ? mask.FloodFill8(c.x, c.y, fill, bounds) : mask.FloodFill4(c.x, c.y, fill, bounds, false);
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(bounds, c.bounds);
        EXPECT_EQ(fill.CountSet(), c.area);
        EXPECT_EQ(fill.Width(), mask.Width());
    }
    // Marks already in the fill mask stop FloodFill4 unless it clears first.
    const BinaryMask bar = MaskFrom({"#####"});
    BinaryMask fill = MaskFrom({"..#.."});
    Rect bounds;
    // The seed itself is already marked, so nothing is filled. With the last argument true the old
    // mark is cleared first and all five pixels are reached.
    EXPECT_EQ(bar.FloodFill4(2, 0, fill, bounds, false), 0);
    EXPECT_EQ(bar.FloodFill4(0, 0, fill, bounds, true), 5);
}

// Components against an independent breadth-first labeller on random masks.
TEST(BinaryMaskTest, ComponentsEqualABreadthFirstLabelling) {
    std::mt19937 random(17);
    for (int n = 0; n < 500; ++n) {
        const BinaryMask mask = tergum_test::RandomMask(random, 40);
        for (bool eight : {true, false}) {
            SCOPED_TRACE("mask " + std::to_string(n) + (eight ? " 8-connected" : " 4-connected"));
            // On every fifth mask components of one or two pixels have to be left out.
            const int minimumArea = n % 5 == 0 ? 3 : 0;
            std::vector<BinaryMask> masks;
            std::vector<int> areas;
            std::vector<Rect> rects;
            mask.Components(masks, areas, rects, eight, minimumArea);
            std::vector<tergum_test::Region> expected;
            // Filtering keeps the labeller's order, and the comparisons below go by index, so
            // Components must report in that same order.
            for (auto& region : LabelRegions(mask, 1, eight)) {
                if (static_cast<int>(region.pixels.size()) >= minimumArea)
                    expected.push_back(std::move(region));
            }
            // Stops the test on a mismatch, because the loops below index the results by the
            // expected count.
            ASSERT_EQ(masks.size(), expected.size());
            std::vector<int> areasAlone;
            std::vector<Rect> rectsAlone;
            // The overload without masks has to agree with the full one, including in how it
            // applies the minimum area.
            mask.Components(areasAlone, rectsAlone, eight, minimumArea);
            EXPECT_EQ(areasAlone, areas);
            EXPECT_EQ(rectsAlone, rects);
            // With seeds: each component's first pixel in raster order, from which a fill gives it back.
            std::vector<tergum::PointD> seeds;
            mask.Components(areasAlone, rectsAlone, seeds, eight, minimumArea);
            EXPECT_EQ(areasAlone, areas);
            ASSERT_EQ(seeds.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // The labeller stores a pixel as x, then y.
                EXPECT_EQ(seeds[i], (tergum::PointD{static_cast<double>(expected[i].pixels[0].first),
                                                    static_cast<double>(expected[i].pixels[0].second)}));
                if (i >= 3)
                    continue; // the fills of a few suffice
                BinaryMask filled;
                Rect bounds;
                const int seedX = static_cast<int>(seeds[i].x);
                const int seedY = static_cast<int>(seeds[i].y);
                // The fill must use the same connectivity as the labelling; a 4-connected fill
                // could return just a part of an 8-connected component.
                EXPECT_EQ(eight ? mask.FloodFill8(seedX, seedY, filled, bounds) : mask.FloodFill4(seedX, seedY, filled, bounds, true),
                          areas[i]);
                EXPECT_EQ(Picture(filled), Picture(masks[i]));
            }
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const auto& region = expected[i];
                EXPECT_EQ(areas[i], static_cast<int>(region.pixels.size()));
                // The labeller's right and bottom are the last pixels inside the region, hence the
                // + 1 for width and height.
                EXPECT_EQ(rects[i], Rect(region.left, region.top, region.right - region.left + 1, region.bottom - region.top + 1));
                BinaryMask reference(mask.Width(), mask.Height());
                for (auto [x, y] : region.pixels)
                    reference.Set(x, y, 1);
                EXPECT_EQ(Picture(masks[i]), Picture(reference));
            }
        }
    }
    std::vector<BinaryMask> masks;
    std::vector<int> areas;
    std::vector<Rect> rects;
    // Neither a mask without pixels nor one with nothing set has a component.
    BinaryMask().Components(masks, areas, rects, true, 0);
    EXPECT_TRUE(masks.empty());
    BinaryMask(5, 5).Components(masks, areas, rects, true, 0);
    EXPECT_TRUE(masks.empty());
}

// Each morphological operation against its definition, evaluated pixel by pixel.
TEST(BinaryMaskTest, MorphologyEqualsItsDefinitionOnRandomMasks) {
    std::mt19937 random(23);
    for (int n = 0; n < 300; ++n) {
        const BinaryMask mask = tergum_test::RandomMask(random, 30);
        const int w = mask.Width();
        const int h = mask.Height();
        const int r = static_cast<int>(random() % 5);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " r=" + std::to_string(r));

        BinaryMask eroded(mask);
        eroded.Erode3x3();
        BinaryMask erodedReference(mask);
        // Only a clear pixel with x from 1 to w - 3 and y from 1 to h - 3 wears away its
        // surroundings, so the second-to-last row and column do not count. Clear pixels are looked
        // up in mask and not in the reference, or the erosion would spread from pixels it had just
        // cleared. Masks under four pixels wide or high stay as they are.
        for (int y = 1; y <= h - 3; ++y) {
            for (int x = 1; x <= w - 3; ++x) {
                if (mask.At(x, y) == 0) {
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx)
                            erodedReference.Set(x + dx, y + dy, 0);
                    }
                }
            }
        }
        EXPECT_EQ(Picture(eroded), Picture(erodedReference));

        BinaryMask dilated(mask);
        dilated.DilateSquare(r);
        BinaryMask interior(mask);
        interior.DilateSquareInterior(r);
        BinaryMask dilatedReference(w, h);
        BinaryMask interiorReference(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (mask.At(x, y) == 0)
                    continue;
                // The interior variant spreads just those pixels whose square keeps clear of the
                // last row and column: x from r to w - r - 2, and y likewise. With r = 1 and a
                // width of 5 these are columns 1 and 2. Other set pixels are dropped altogether,
                // and a mask no wider than 2r + 1 gives an empty result.
                const bool centre = r < h - r - 1 && r < w - r - 1 && y >= r && y <= h - r - 2 && x >= r && x <= w - r - 2;
                for (int yy = y - r; yy <= y + r; ++yy) {
                    for (int xx = x - r; xx <= x + r; ++xx) {
                        // The square of a pixel near the border reaches outside and is cut there.
                        if (!mask.Inside(xx, yy))
                            continue;
                        dilatedReference.Set(xx, yy, 1);
                        if (centre)
                            interiorReference.Set(xx, yy, 1);
                    }
                }
            }
        }
        EXPECT_EQ(Picture(dilated), Picture(dilatedReference));
        EXPECT_EQ(Picture(interior), Picture(interiorReference));

        // FillHoles: everything but the region of (0, 0)'s value that reaches (0, 0) 4-connected.
        BinaryMask filled;
        mask.FillHoles(filled);
        BinaryMask filledReference(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                filledReference.Set(x, y, 1);
        }
        for (const auto& region : LabelRegions(mask, mask.At(0, 0), false)) {
            // At most one region holds (0, 0), and it alone is cleared; other regions of the same
            // value are the holes and stay set.
            if (std::find(region.pixels.begin(), region.pixels.end(), std::make_pair(0, 0)) != region.pixels.end()) {
                for (auto [x, y] : region.pixels)
                    filledReference.Set(x, y, 0);
            }
        }
        EXPECT_EQ(Picture(filled), Picture(filledReference));
    }
}

TEST(BinaryMaskTest, MorphologyCases) {
    struct Case {
        const char* what;
        Rows mask;
        std::function<void(BinaryMask&)> operation;
        Rows expected;
    };
    // On a mask of 5 x 4 erosion starts from columns 1 and 2 of row 1 alone, so a clear (1, 1)
    // wears away its 3 x 3 square while a clear (3, 2) changes nothing. For interior dilation with
    // radius 1, a 5 x 5 mask keeps its centre pixel and loses the corners, and a 3 x 3 mask has no
    // pixel left to spread. A negative radius leaves the mask alone.
    const Case cases[] = {
        {"erosion of a full mask", {"#####", "#####", "#####", "#####"}, [](BinaryMask& m) { m.Erode3x3(); },
         {"#####", "#####", "#####", "#####"}},
        {"background at (1, 1)", {"#####", "#.###", "#####", "#####"}, [](BinaryMask& m) { m.Erode3x3(); },
         {"...##", "...##", "...##", "#####"}},
        {"background on the second-to-last row", {"#####", "#####", "###.#", "#####"},
         [](BinaryMask& m) { m.Erode3x3(); }, {"#####", "#####", "###.#", "#####"}},
        {"corner dilation", {"#....", ".....", ".....", "....."}, [](BinaryMask& m) { m.DilateSquare(2); },
         {"###..", "###..", "###..", "....."}},
        {"interior dilation drops edge pixels", {"#...#", ".....", "..#..", ".....", "#...#"},
         [](BinaryMask& m) { m.DilateSquareInterior(1); }, {".....", ".###.", ".###.", ".###.", "....."}},
        {"interior dilation of a too small mask", {"###", "###", "###"}, [](BinaryMask& m) { m.DilateSquareInterior(1); },
         {"...", "...", "..."}},
        {"negative radius", {"#..", "..."}, [](BinaryMask& m) { m.DilateSquare(-1); m.DilateSquareInterior(-3); },
         {"#..", "..."}},
        {"ring filled", {"......", ".####.", ".#..#.", ".####.", "......"},
         [](BinaryMask& m) { BinaryMask t; m.FillHoles(t); m = t; },
         {"......", ".####.", ".####.", ".####.", "......"}},
        {"set corner: the complement of its region", {"##..", "#...", "..#."},
         [](BinaryMask& m) { BinaryMask t; m.FillHoles(t); m = t; }, {"..##", ".###", "####"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryMask mask = MaskFrom(c.mask);
        c.operation(mask);
        EXPECT_EQ(Picture(mask), c.expected);
    }
}

TEST(BinaryMaskTest, LinesAndClosedPolylines) {
    BinaryMask line(8, 4);
    line.DrawLine(0, 0, 5, 2);
    // Both ends are drawn. The line rises 2 over 5 columns, so each row holds two pixels.
    EXPECT_EQ(Picture(line), (Rows{"##......", "..##....", "....##..", "........"}));
    // Lines reaching far outside set exactly the pixels of the whole line that fall inside, at a cost
    // bounded by the mask.
    std::mt19937 random(3);
    for (int n = 0; n < 300; ++n) {
        // The first 200 lines lie near the mask, the next 80 reach up to 100000 away, and the last
        // 20 come close to the limits of int, where the difference of two coordinates can be
        // 4000000000 and no longer fits one.
        const int range = n < 200 ? 40 : n < 280 ? 100000 : 2000000000;
        // Twice the largest range plus 1 is 4000000001, which still fits 32 unsigned bits; the
        // subtraction is done in long long, and its result lies within int again.
        auto coordinate = [&] { return static_cast<int>(static_cast<long long>(random() % (2u * range + 1)) - range); };
        const int x0 = coordinate(), y0 = coordinate(), x1 = coordinate(), y1 = coordinate();
        BinaryMask drawn(23, 17);
        drawn.DrawLine(x0, y0, x1, y1);
        BinaryMask reference(23, 17);
        // The reference walks every pixel of the whole line, which could be billions of steps in
        // the last group. Those lines only have to finish.
        if (n < 280) {
            tergum::RasterLine(x0, y0, x1, y1, [&](int x, int y) {
                if (reference.Inside(x, y))
                    reference.Set(x, y, 1);
            });
            EXPECT_EQ(Picture(drawn), Picture(reference)) << x0 << "," << y0 << " " << x1 << "," << y1;
        }
    }
    BinaryMask polyline(6, 4);
    // Coordinates are cut to whole pixels, not rounded: the corners become (1, 1), (2, 1) and (3,
    // 2). The closing edge back to (1, 1) passes through (2, 1), which is already set.
    polyline.DrawClosedPolyline({{1.5, 1.2}, {2.9, 1.0}, {3.1, 2.0}});
    EXPECT_EQ(Picture(polyline), (Rows{"......", ".##...", "...#..", "......"}));
    BinaryMask far(5, 5);
    // NaN and 1e300 have no int value, so the three edges that touch them draw nothing. What
    // remains is the top edge and the closing edge from (0, 4) to (0, 0), which makes the left
    // column.
    far.DrawClosedPolyline({{0, 0}, {4.9, 0}, {std::nan(""), 3}, {1e300, 2}, {0, 4}});
    EXPECT_EQ(Picture(far), (Rows{"#####", "#....", "#....", "#....", "#...."}));
    BinaryMask one(3, 3);
    // A single point has no edge to draw.
    one.DrawClosedPolyline({{1, 1}});
    EXPECT_EQ(one.CountSet(), 0);
}

TEST(BinaryMaskTest, DegenerateMasksGiveDefinedResults) {
    std::vector<BinaryMask> masks;
    std::vector<int> areas;
    std::vector<Rect> rects;
    // A single pixel of either value, a single row, a single column, a full mask, and one with set
    // pixels in its corners alone.
    const Rows shapes[] = {{"#"}, {"."}, {"#.##.#"}, {"#", ".", "#"}, {"####", "####", "####"}, {"#..#", "....", "#..#"}};
    for (const Rows& shape : shapes) {
        BinaryMask mask = MaskFrom(shape);
        Rect bounds;
        BinaryMask fill;
        // For these shapes it matters that the calls return; the one thing checked is that a fill
        // never counts more pixels than the mask has.
        EXPECT_LE(mask.FloodFill4(0, 0, fill, bounds, true), mask.Width() * mask.Height());
        EXPECT_LE(mask.FloodFill8(mask.Width() - 1, mask.Height() - 1, fill, bounds), mask.Width() * mask.Height());
        mask.Components(masks, areas, rects, true, 0);
        mask.FillHoles(fill);
        // The morphology works on a copy so that the tracing below still sees the original shape.
        BinaryMask copy(mask);
        copy.Erode3x3();
        copy.DilateSquare(3);
        copy.DilateSquareInterior(1);
        copy.ClearBorder(1);
        tergum::Contour contour;
        tergum::ContourOps::TraceContour(mask, true, true, contour);
        tergum::ContourOps::BoundaryChain(mask, contour);
    }
    BinaryMask empty;
    Rect bounds;
    BinaryMask fill;
    // Even (0, 0) lies outside a mask without pixels, so both fills find nothing.
    EXPECT_EQ(empty.FloodFill4(0, 0, fill, bounds, true), 0);
    EXPECT_EQ(empty.FloodFill8(0, 0, fill, bounds), 0);
    empty.FillHoles(fill);
    EXPECT_TRUE(fill.Empty());
    empty.Erode3x3();
    empty.DilateSquare(2);
    empty.DilateSquareInterior(0);
    empty.Invert();
    EXPECT_EQ(empty.CountSet(), 0);
    EXPECT_EQ(empty.TightBounds(), Rect());
    // A negative size is refused in the same way as memory that cannot be had, while a size of 0
    // is allowed and gives an empty mask.
    EXPECT_THROW(BinaryMask(-1, 4), std::bad_alloc);
    EXPECT_TRUE(BinaryMask(0, 4).Empty());
}

TEST(BinaryMaskTest, AMaskBrokenIntoTooManyComponentsFailsAsOutOfMemory) {
    // Isolated pixels on a 2048 x 2048 mask: each component mask takes 4 MiB.
    BinaryMask specks(2048, 2048);
    // Every fourth pixel in both directions gives 512 x 512 = 262144 specks that do not touch even
    // diagonally. At 4 MiB for each component mask that would come to 1 TiB.
    for (int y = 0; y < 2048; y += 4) {
        for (int x = 0; x < 2048; x += 4)
            specks.Set(x, y, 1);
    }
    std::vector<BinaryMask> masks;
    std::vector<int> areas;
    std::vector<Rect> rects;
    EXPECT_THROW(specks.Components(masks, areas, rects, true, 0), std::bad_alloc);
    // Specks under the minimum area take no memory, nor do components counted without their masks.
    specks.Components(masks, areas, rects, true, 2);
    // Every speck has area 1, below the minimum of 2, so none is kept, nor is anything that the
    // failed call may have left in the vector.
    EXPECT_TRUE(masks.empty());
    specks.Components(areas, rects, true, 0);
    EXPECT_EQ(areas.size(), 512u * 512u);
    // The last speck in raster order starts at 511 x 4 = 2044 both ways.
    EXPECT_EQ(rects.back(), Rect(2044, 2044, 1, 1));
}

// The detector runs on Java threads whose stacks may be as small as 320 KiB: the fills, components and
// tracing of a full 4096 x 5120 mask must not need more.
TEST(BinaryMaskTest, FullSizeFillsRunOnASmallStack) {
    // Filled in by the work below and checked after it has ended. None of the starting values
    // meets its expectation, so a step that did not run shows up as a failure.
    struct Work {
        int fill4 = 0;
        int fill8 = 0;
        std::size_t components = 0;
        int holes = -1;
        std::size_t contour = 0;
        std::size_t chain = 0;
    } result;
    ASSERT_TRUE(tergum_test::RunOnJavaSizedStack([&result] {
        BinaryMask full(4096, 5120);
        full.Invert();
        // A maze of walls makes the fills turn often.
        for (int x = 64; x < 4096; x += 64) {
            const int gap = (x / 64) % 2 == 0 ? 0 : 5119;
            for (int y = 0; y < 5120; ++y) {
                if (y != gap)
                    full.Set(x, y, 0);
            }
        }
        BinaryMask fill;
        Rect bounds;
        result.fill4 = full.FloodFill4(0, 0, fill, bounds, true);
        result.fill8 = full.FloodFill8(0, 0, fill, bounds);
        std::vector<BinaryMask> masks;
        std::vector<int> areas;
        std::vector<Rect> rects;
        full.Components(masks, areas, rects, true, 0);
        result.components = masks.size();
        // Gives the memory of the component mask back before the next step needs another mask of
        // full size.
        masks.clear();
        full.FillHoles(fill);
        result.holes = fill.CountSet();
        tergum::Contour contour;
        tergum::ContourOps::TraceContour(full, true, true, contour);
        result.contour = contour.size();
        tergum::ContourOps::BoundaryChain(full, contour);
        result.chain = contour.size();
    }));
    // These are 63 walls of 5119 clear pixels each, 322497 in all, so 20649023 pixels stay set.
    // They form a single region with either connectivity, because a wall offers no diagonal way
    // through.
    const int walls = 4096 / 64 - 1;
    const int set = 4096 * 5120 - walls * 5119;
    EXPECT_EQ(result.fill4, set);
    EXPECT_EQ(result.fill8, set);
    EXPECT_EQ(result.components, 1u);
    EXPECT_EQ(result.holes, walls * 5119); // (0, 0) is set: the complement of its region is the walls
    // Following 63 walls along both sides for 5119 pixels gives about 645000 points, so the bound
    // leaves some room.
    EXPECT_GT(result.contour, 600000u);     // both sides of every wall
    EXPECT_GT(result.chain, 0u);
}

} // namespace
