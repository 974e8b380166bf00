// Regions: rectangles and ellipses, their combinations, filling, point tests and sizes that cannot be made.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/GdiTestSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// Checks regions by filling them into a small surface, by testing points one at a time, and by
// their boxes and returned types. Fixed shapes are compared with a drawn picture, random ones with
// the same set operation worked out point by point. CombineRgn writes into a region that already
// exists, so targets are created first, often empty. The tests delete their own regions.
TEST(GdiRegions, WindowLessGlassFillsTheRest) {
    GdiTestSurface surface(8, 6);
    HRGN window = CreateRectRgn(0, 0, 8, 6);
    HRGN glass = CreateEllipticRgn(2, 1, 7, 5);
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(rest, window, glass, RGN_DIFF), COMPLEXREGION);
    EXPECT_TRUE(FillRgn(surface.dc, rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(surface.picture(),
              GdiTestSurface::rows({"########", "###...##", "##.....#", "##.....#", "###...##", "########"}));
    EXPECT_TRUE(PtInRegion(rest, 0, 0));
    // Row 2 of the ellipse covers columns 2 to 6, so this point was taken out.
    EXPECT_FALSE(PtInRegion(rest, 4, 2));
    EXPECT_FALSE(PtInRegion(rest, 8, 0)); // right and bottom are outside
    for (HRGN r : {window, glass, rest})
        EXPECT_TRUE(DeleteObject(r));
}

TEST(GdiRegions, CombinationsAgreeWithTheirPointSets) {
    // The fixed seed repeats the same shapes on each run, so a failure can be reproduced.
    std::mt19937 random(5);
    // Edges may come out equal or in reverse order, which brings empty and swapped shapes into the
    // mix.
    std::uniform_int_distribution<int> coordinate(-3, 20);
    const auto make = [&](bool elliptic) {
        // Drawn in one declaration because its parts are evaluated left to right; as call
        // arguments the order of the draws would be open.
        const int l = coordinate(random), t = coordinate(random), r = coordinate(random), b = coordinate(random);
        return elliptic ? CreateEllipticRgn(l, t, r, b) : CreateRectRgn(l, t, r, b);
    };
    for (int i = 0; i < 200; ++i) {
        // Rounds 0 to 3 already give all four pairings of rectangle and ellipse.
        HRGN a = make(i % 2), b = make(i % 3 == 0);
        // A region combined with itself as target works too.
        HRGN c = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(c, a, b, RGN_OR);
        // (a or b) xor a leaves b without a. So c shares no point with a, and the RGN_AND result
        // below is expected to be empty.
        CombineRgn(c, c, a, RGN_XOR);
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
            HRGN result = CreateRectRgn(0, 0, 0, 0);
            const int type = CombineRgn(result, a, c, mode);
            ASSERT_NE(type, ERROR);
            bool any = false;
            // Shapes stay within -3 to 20, so scanning -5 to 22 covers them with a margin; if no
            // point is found here, the region really is empty.
            for (int y = -5; y < 23; ++y)
                for (int x = -5; x < 23; ++x) {
                    const bool inA = PtInRegion(a, x, y), inC = PtInRegion(c, x, y);
                    const bool expected = mode == RGN_AND   ? inA && inC
                                          : mode == RGN_OR  ? inA || inC
                                          : mode == RGN_XOR ? inA != inC
                                          : mode == RGN_DIFF ? inA && !inC
                                                             : inA;
                    ASSERT_EQ(PtInRegion(result, x, y) != 0, expected) << "mode " << mode << " at " << x << "," << y;
                    any = any || expected;
                }
            EXPECT_EQ(type == NULLREGION, !any);
            DeleteObject(result);
        }
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(c);
    }
}

TEST(GdiRegions, TypesAndBoxes) {
    RECT box{};
    // Left equals right, so the region has no width and is empty despite its height of 6.
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    HRGN inverted = CreateRectRgn(5, 6, 1, 2); // ordered
    EXPECT_EQ(GetRgnBox(inverted, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 6);
    HRGN ellipse = CreateEllipticRgn(0, 0, 7, 5);
    EXPECT_EQ(GetRgnBox(ellipse, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 5);
    // RGN_COPY takes no second source and replaces whatever the target held.
    EXPECT_EQ(CombineRgn(empty, ellipse, nullptr, RGN_COPY), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(empty, ellipse, ellipse, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(empty, ellipse, inverted, 9), ERROR);
    // The other modes need both sources, so null is an error here although RGN_COPY accepted it.
    EXPECT_EQ(CombineRgn(empty, ellipse, nullptr, RGN_AND), ERROR);
    for (HRGN r : {empty, inverted, ellipse})
        DeleteObject(r);
}

TEST(GdiRegions, HugeRegionsAreClippedOrRefused) {
    GdiTestSurface surface(6, 4);
    HRGN all = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(FillRgn(surface.dc, all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    // A '.' would be a pixel left unfilled; the fill must reach the whole surface although the
    // region's width does not fit in an int.
    EXPECT_EQ(surface.picture().find('.'), std::string::npos);
    // As wide as coordinates go, a hundred rows: fine. A million rows and more: cannot be made.
    HRGN wide = CreateEllipticRgn(INT_MIN, 0, INT_MAX, 100);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(PtInRegion(wide, 0, 50));
    // The corner of the bounding box lies outside the curve, even at the lowest coordinate.
    EXPECT_FALSE(PtInRegion(wide, INT_MIN, 0));
    SetLastError(0);
    EXPECT_EQ(CreateEllipticRgn(0, INT_MIN, 10, INT_MAX), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The limit is 1 << 20 rows, that is 1048576: one row more is refused, while exactly that many
    // succeed below.
    EXPECT_EQ(CreateEllipticRgn(0, 0, 10, (1 << 20) + 1), nullptr);
    HRGN tall = CreateEllipticRgn(0, 0, 10, 1 << 20);
    EXPECT_NE(tall, nullptr);
    for (HRGN r : {all, wide, tall})
        DeleteObject(r);
}

} // namespace
