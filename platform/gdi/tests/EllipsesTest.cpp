// Ellipse and Arc: the box convention (right and bottom exclusive), outline and fill, small and
// degenerate boxes, wide and inside-frame pens, partial arcs, and boxes far outside the bitmap.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/GdiTestSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// Both colours differ from the black that the surface starts with and from each other, so a single
// GetPixel tells outline, fill and untouched pixels apart.
constexpr COLORREF penColour = RGB(255, 0, 0);
constexpr COLORREF brushColour = RGB(0, 0, 255);

// 'P' pen, 'B' brush, '.' untouched.
std::string penAndBrush(const GdiTestSurface& surface) {
    std::string out;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            const COLORREF c = GetPixel(surface.dc, x, y);
            out += c == penColour ? 'P' : c == brushColour ? 'B' : '.';
        }
        out += '\n';
    }
    return out;
}

// The documented rule, evaluated directly: the pixel centre lies in the ellipse inscribed in the box.
bool inEllipse(long long l, long long t, long long r, long long b, long long x, long long y) {
    // Corners may come in either order. Sorting them first makes an inverted box give the same set
    // as its upright twin.
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Everything is doubled so that pixel centres and the box centre stay whole numbers. For the
    // box 1,0,6,5 both sides are 5. Pixel (2,0) gives X = -2, Y = -4 and 100 + 400 <= 625, so it
    // is in. Pixel (1,0) gives -4, -4 and 400 + 400 > 625, so it is out.
    const long long a = r - l, h = b - t, X = 2 * x + 1 - (l + r), Y = 2 * y + 1 - (t + b);
    // The size checks matter when both sides are zero: the inequality would then read 0 <= 0 and
    // accept every pixel.
    return a > 0 && h > 0 && X * X * h * h + Y * Y * a * a <= a * a * h * h;
}

// Keeps a pen and a brush selected for the length of a scope. Declare it after its surface:
// destruction runs in reverse, and the destructor still needs the surface's device context.
struct Drawing {
    explicit Drawing(GdiTestSurface& surface, int penWidth = 1, int penStyle = PS_SOLID) : dc(surface.dc) {
        pen = CreatePen(penStyle, penWidth, penColour);
        brush = CreateSolidBrush(brushColour);
        oldPen = SelectObject(dc, pen);
        oldBrush = SelectObject(dc, brush);
    }
    ~Drawing() {
        // The old objects go back first because GDI does not delete a pen or brush that is still
        // selected. This also displaces any stock object a test selected in the meantime.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    HDC dc;
    HPEN pen;
    HBRUSH brush;
    HGDIOBJ oldPen, oldBrush;
};

struct BoxCase {
    const char* name;
    RECT box;
    std::string picture;
};

TEST(GdiEllipses, BoxConventionOutlineAndFill) {
    using S = GdiTestSurface;
    // In the 4x4 box the corner pixel gives 9 * 16 + 9 * 16 = 288 > 256 and drops out, while its
    // neighbour gives 16 + 144 = 160 and stays. The partly outside box is the 5x5 figure with its
    // centre pixel at (0, 0), so just its lower right quarter shows.
    const BoxCase cases[] = {
        {"1x1", {1, 1, 2, 2}, S::rows({".......", ".P.....", ".......", ".......", ".......", "......."})},
        {"2x2", {1, 1, 3, 3}, S::rows({".......", ".PP....", ".PP....", ".......", ".......", "......."})},
        {"3x3", {1, 1, 4, 4}, S::rows({".......", ".PPP...", ".PBP...", ".PPP...", ".......", "......."})},
        {"4x4", {1, 1, 5, 5}, S::rows({".......", "..PP...", ".PBBP..", ".PBBP..", "..PP...", "......."})},
        {"5x5", {1, 0, 6, 5}, S::rows({"..PPP..", ".PBBBP.", ".PBBBP.", ".PBBBP.", "..PPP..", "......."})},
        {"7x5", {0, 0, 7, 5}, S::rows({".PPPPP.", "PBBBBBP", "PBBBBBP", "PBBBBBP", ".PPPPP.", "......."})},
        {"one row", {1, 2, 6, 3}, S::rows({".......", ".......", ".PPPPP.", ".......", ".......", "......."})},
        {"inverted", {6, 5, 1, 0}, S::rows({"..PPP..", ".PBBBP.", ".PBBBP.", ".PBBBP.", "..PPP..", "......."})},
        {"no width", {3, 1, 3, 5}, S::rows({".......", ".......", ".......", ".......", ".......", "......."})},
        {"no height", {1, 4, 6, 4}, S::rows({".......", ".......", ".......", ".......", ".......", "......."})},
        {"partly outside", {-2, -2, 3, 3}, S::rows({"BBP....", "BBP....", "PP.....", ".......", ".......", "......."})},
    };
    for (const BoxCase& c : cases) {
        GdiTestSurface surface(7, 6);
        Drawing drawing(surface);
        // Success is expected for the empty boxes too: they paint nothing but are not an error.
        EXPECT_TRUE(Ellipse(surface.dc, c.box.left, c.box.top, c.box.right, c.box.bottom)) << c.name;
        EXPECT_EQ(penAndBrush(surface), c.picture) << c.name;
    }
}

// Over many boxes: the outline is the set's pixels with a 4-neighbour outside it, the brush the rest,
// and an elliptic region holds exactly the pixels Ellipse paints.
TEST(GdiEllipses, OutlineFillAndRegionAgreeWithTheRule) {
    std::mt19937 random(11);
    // The range reaches past both sides of the 22 pixel surface, and the corners are drawn
    // independently, so boxes can be clipped, inverted or empty.
    std::uniform_int_distribution<int> coordinate(-4, 26);
    for (int i = 0; i < 200; ++i) {
        const int l = coordinate(random), t = coordinate(random), r = coordinate(random), b = coordinate(random);
        GdiTestSurface surface(22, 22);
        {
            Drawing drawing(surface);
            Ellipse(surface.dc, l, t, r, b);
        }
        // The region is built from the same unsorted corners as the ellipse. A handle is required
        // even when the box has no width or height, since PtInRegion is asked about it below.
        HRGN region = CreateEllipticRgn(l, t, r, b);
        ASSERT_NE(region, nullptr);
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x) {
                const bool in = inEllipse(l, t, r, b, x, y);
                // Neighbours are tested against the formula and not against the bitmap. An ellipse
                // cut off by the surface's side therefore gets no outline along the cut, because
                // its neighbours beyond the side still count as inside.
                const bool edge = in && !(inEllipse(l, t, r, b, x - 1, y) && inEllipse(l, t, r, b, x + 1, y) &&
                                          inEllipse(l, t, r, b, x, y - 1) && inEllipse(l, t, r, b, x, y + 1));
                const COLORREF expected = edge ? penColour : in ? brushColour : surface.background;
                ASSERT_EQ(GetPixel(surface.dc, x, y), expected) << l << "," << t << "," << r << "," << b << " at "
                                                                << x << "," << y;
                ASSERT_EQ(PtInRegion(region, x, y) != 0, in);
            }
        DeleteObject(region);
    }
}

TEST(GdiEllipses, ArcWithOneRadialDrawsTheWholeOutline) {
    // The sizes run from a single pixel to a box that sticks out on both the left and the right of
    // the 16 pixel surface.
    const RECT boxes[] = {{1, 1, 2, 2}, {1, 1, 3, 3}, {0, 0, 7, 5}, {2, 1, 15, 12}, {-3, 4, 20, 9}};
    for (const RECT& box : boxes) {
        GdiTestSurface arc(16, 14), ellipse(16, 14);
        {
            Drawing a(arc), e(ellipse);
            // Without a fill, the ellipse's picture holds its outline alone and can be compared
            // directly with the arc's.
            SelectObject(ellipse.dc, GetStockObject(NULL_BRUSH));
            // Start and end are both the box's top left corner, so the two radials coincide. That
            // must mean a full turn and not an empty sweep.
            Arc(arc.dc, box.left, box.top, box.right, box.bottom, box.left, box.top, box.left, box.top);
            Ellipse(ellipse.dc, box.left, box.top, box.right, box.bottom);
        }
        EXPECT_EQ(arc.picture(), ellipse.picture()) << box.left << "," << box.top;
        EXPECT_EQ(arc.pictureOf(brushColour).find('#'), std::string::npos); // an arc never fills
    }
}

TEST(GdiEllipses, ArcKeepsTheCounterClockwiseSweep) {
    GdiTestSurface arc(9, 9), ellipse(9, 9);
    {
        Drawing a(arc), e(ellipse);
        SelectObject(ellipse.dc, GetStockObject(NULL_BRUSH));
        // From the radial through pixel (8, 4) (angle 0) counter-clockwise to the one through (4, 0) (90°):
        // the upper right quarter, x + 0.5 >= 4.5 and y + 0.5 <= 4.5.
        Arc(arc.dc, 0, 0, 9, 9, 8, 4, 4, 0);
        Ellipse(ellipse.dc, 0, 0, 9, 9);
    }
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // The full outline serves as the reference, and the arc must equal it cut down to one
            // quarter. The centre of the 9x9 box is the centre of pixel (4, 4), so column 4 and
            // row 4 both belong to the quarter.
            const bool outline = GetPixel(ellipse.dc, x, y) == penColour;
            EXPECT_EQ(GetPixel(arc.dc, x, y) == penColour, outline && x >= 4 && y <= 4) << x << "," << y;
        }
}

TEST(GdiEllipses, WidePenPaintsABandAroundTheBox) {
    for (int width : {2, 3, 4}) {
        for (int style : {PS_SOLID, PS_INSIDEFRAME}) {
            GdiTestSurface surface(24, 20);
            {
                Drawing drawing(surface, width, style);
                Ellipse(surface.dc, 4, 3, 19, 16);
            }
            // The band reaches grow pixels outside the box and shrink pixels inside, together the
            // pen width. A solid pen of width 3 gives 1 and 2, so the outer box is 3,2,20,17 and
            // the inner one 6,5,17,14. An inside-frame pen of width 3 gives 0 and 3.
            const int grow = style == PS_INSIDEFRAME ? 0 : width / 2, shrink = width - grow;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x) {
                    const bool outer = inEllipse(4 - grow, 3 - grow, 19 + grow, 16 + grow, x, y);
                    const bool inner = inEllipse(4 + shrink, 3 + shrink, 19 - shrink, 16 - shrink, x, y);
                    // The inner test must come first, since an inner pixel lies in the outer
                    // ellipse as well.
                    const COLORREF expected = inner ? brushColour : outer ? penColour : surface.background;
                    ASSERT_EQ(GetPixel(surface.dc, x, y), expected)
                        << "width " << width << " style " << style << " at " << x << "," << y;
                }
            if (style == PS_INSIDEFRAME) { // the figure stays inside its box
                const RECT ink = surface.inkBox();
                EXPECT_EQ(ink.left, 4);
                EXPECT_EQ(ink.top, 3);
                EXPECT_EQ(ink.right, 19);
                EXPECT_EQ(ink.bottom, 16);
            }
        }
    }
}

TEST(GdiEllipses, NullPenAndHollowBrush) {
    GdiTestSurface surface(7, 6);
    Drawing drawing(surface);
    // Without a pen the brush does not spread into the outline: the pixels a thin pen would have
    // covered stay untouched, leaving a 3x3 block of the 5x5 figure.
    SelectObject(surface.dc, GetStockObject(NULL_PEN));
    Ellipse(surface.dc, 1, 0, 6, 5);
    EXPECT_EQ(penAndBrush(surface),
              GdiTestSurface::rows({".......", "..BBB..", "..BBB..", "..BBB..", ".......", "......."}));
    SelectObject(surface.dc, drawing.pen);
    SelectObject(surface.dc, GetStockObject(NULL_BRUSH));
    // The brush pixels of the first figure must be cleared, or they would show through the hollow
    // interior of the second.
    surface.fill(RGB(0, 0, 0));
    Ellipse(surface.dc, 1, 0, 6, 5);
    EXPECT_EQ(penAndBrush(surface),
              GdiTestSurface::rows({"..PPP..", ".P...P.", ".P...P.", ".P...P.", "..PPP..", "......."}));
}

TEST(GdiEllipses, BoxesFarOutsideAreDrawnClippedOrRefused) {
    // The largest coordinate the curve calls accept. A box from -big to big is 2^31 wide, which no
    // longer fits in an int.
    const int big = 1 << 30;
    GdiTestSurface surface(8, 8);
    Drawing drawing(surface);
    // Inside a box of 2^31 pixels: all brush.
    EXPECT_TRUE(Ellipse(surface.dc, -big, -big, big, big));
    EXPECT_EQ(surface.pictureOf(brushColour).find('.'), std::string::npos);
    // Its top edge, 46341 pixels either side of x = 0, crosses row 0.
    surface.fill(RGB(0, 0, 0));
    EXPECT_TRUE(Ellipse(surface.dc, -big, 0, big, big));
    EXPECT_EQ(surface.pictureOf(penColour).substr(0, 9), "########\n");
    // Each picture row is eight characters and a newline, so row 1 starts at index 9. It is all
    // brush because the outline is one pixel thick and already lies on row 0.
    EXPECT_EQ(surface.pictureOf(brushColour).substr(9, 9), "########\n");
    // Beyond 2^30 the curve calls refuse the box and draw nothing.
    surface.fill(RGB(0, 0, 0));
    // Cleared first so that an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(Ellipse(surface.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // One edge a single step past the limit is enough for a refusal.
    EXPECT_FALSE(Arc(surface.dc, 0, 0, big + 1, 4, 0, 0, 0, 0));
    // A right edge of 0 means no ink at all, as any changed pixel would make it at least 1.
    EXPECT_EQ(surface.inkBox().right, 0);
}

} // namespace
