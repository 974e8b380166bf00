// Lines: the pixels a thin pen lights (end excluded), dotted pens, wide pens, exclusive-or drawing and
// coordinates far outside the bitmap.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/GdiTestSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF red = RGB(255, 0, 0);

// The move starts a fresh figure, and the current position is left at (x1, y1).
void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The picture of one white line drawn with a pen of the given style and width on a black bitmap.
std::string drawnLine(int width, int height, int style, int penWidth, int x0, int y0, int x1, int y1) {
    GdiTestSurface surface(width, height);
    HPEN pen = CreatePen(style, penWidth, white);
    HGDIOBJ old = SelectObject(surface.dc, pen);
    line(surface.dc, x0, y0, x1, y1);
    // The pen must leave the device context before it can be deleted.
    SelectObject(surface.dc, old);
    DeleteObject(pen);
    return surface.picture();
}

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    std::string picture;
};

TEST(GdiLines, ThinPenLightsOnePixelPerStepWithoutTheEnd) {
    using S = GdiTestSurface;
    // Thin lines step along the longer axis and round the other one. From (0, 0) to (6, 2) the
    // heights are 0, 0.33, 0.67, 1, 1.33 and 1.67, which gives rows 0, 0, 1, 1, 1, 2. The seventh
    // pixel, (6, 2), is the end and stays dark.
    const LineCase cases[] = {
        {"right", 1, 1, 6, 1, S::rows({"........", ".#####..", "........"})},
        {"left", 6, 1, 1, 1, S::rows({"........", "..#####.", "........"})},
        {"down", 2, 0, 2, 3, S::rows({"..#.....", "..#.....", "..#....."})},
        {"diagonal", 0, 0, 3, 3, S::rows({"#.......", ".#......", "..#....."})},
        {"shallow", 0, 0, 6, 2, S::rows({"##......", "..###...", ".....#.."})},
        // Offsets 0, 0.5, 1, 1.5: the halves go to the smaller row, both ways round.
        {"tie forward", 0, 0, 4, 2, S::rows({"##......", "..##....", "........"})},
        {"tie backward", 4, 2, 0, 0, S::rows({".#......", "..##....", "....#..."})},
        {"steep up", 1, 2, 2, 0, S::rows({"........", ".#......", ".#......"})},
        {"zero length", 3, 1, 3, 1, S::rows({"........", "........", "........"})},
    };
    for (const LineCase& c : cases) {
        GdiTestSurface surface(8, 3);
        // A stock pen belongs to the system, so it is neither restored nor deleted here.
        SelectObject(surface.dc, GetStockObject(WHITE_PEN));
        line(surface.dc, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(surface.picture(), c.picture) << c.name;
        // The position moves to the end; a move answers where it was.
        POINT at{};
        // This move hands back the position LineTo left behind. It must be the end point even
        // though that pixel is not lit, and also for the line of zero length.
        MoveToEx(surface.dc, 0, 0, &at);
        EXPECT_EQ(at.x, c.x1) << c.name;
        EXPECT_EQ(at.y, c.y1) << c.name;
        GetCurrentPositionEx(surface.dc, &at);
        EXPECT_EQ(at.x, 0);
    }
}

// A line and its reverse light the same pixels apart from the end each leaves out.
TEST(GdiLines, ReverseDiffersOnlyInTheExcludedEnd) {
    std::mt19937 random(7);
    // Ends may fall outside the 20x20 surface, so clipping must not shift the pixels either way
    // round.
    std::uniform_int_distribution<int> coordinate(-5, 24);
    for (int i = 0; i < 300; ++i) {
        const int x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
        GdiTestSurface forward(20, 20), backward(20, 20);
        SelectObject(forward.dc, GetStockObject(WHITE_PEN));
        SelectObject(backward.dc, GetStockObject(WHITE_PEN));
        line(forward.dc, x0, y0, x1, y1);
        // Each line gets its missing end added by hand, after which both pictures should hold the
        // same set. An end outside the bitmap adds nothing.
        SetPixel(forward.dc, x1, y1, white);
        line(backward.dc, x1, y1, x0, y0);
        SetPixel(backward.dc, x0, y0, white);
        ASSERT_EQ(forward.picture(), backward.picture()) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

TEST(GdiLines, DottedPenRepeatsThreeOnThreeOffAcrossJoinedSegments) {
    GdiTestSurface surface(14, 2);
    HPEN pen = CreatePen(PS_DOT, 1, red);
    HGDIOBJ old = SelectObject(surface.dc, pen);
    SetBkColor(surface.dc, white);
    // In opaque mode the gaps of the dotted pen are painted too, which is why row 0 ends up with
    // white pixels between the red ones.
    SetBkMode(surface.dc, OPAQUE);
    line(surface.dc, 0, 0, 14, 0);
    // The pattern runs on over the joint of two segments and starts again at a move.
    SetBkMode(surface.dc, TRANSPARENT);
    MoveToEx(surface.dc, 0, 1, nullptr);
    // The first segment covers pixels 0 to 3 and so stops one pixel into a gap. The second carries
    // on from there with pixels 4 and 5 dark and 6 to 8 lit. A restart at the joint would light 4
    // to 6 instead.
    LineTo(surface.dc, 4, 1);
    LineTo(surface.dc, 11, 1);
    EXPECT_EQ(surface.pictureOf(red), GdiTestSurface::rows({"###...###...##", "###...###....."}));
    // Opaque gaps take the background colour; transparent ones keep what was there.
    EXPECT_EQ(surface.pictureOf(white), GdiTestSurface::rows({"...###...###..", ".............."}));
    SelectObject(surface.dc, old);
    DeleteObject(pen);
}

TEST(GdiLines, WiderDottedPenDrawsSolid) {
    EXPECT_EQ(drawnLine(12, 5, PS_DOT, 2, 1, 2, 11, 2), drawnLine(12, 5, PS_SOLID, 2, 1, 2, 11, 2));
}

struct WideCase {
    const char* name;
    int width, x0, y0, x1, y1;
    std::string picture;
};

// Wide pens paint the pixels whose point (x + 1/256, y + 1/256) lies within half the width of the
// segment: round ends, the end included.
TEST(GdiLines, WidePensHaveRoundEndsAndKeepTheEnd) {
    using S = GdiTestSurface;
    // The offset of 1/256 decides the ties. With width 2 the row above the segment is 0.996 away
    // and is painted, while the row below is 1.004 away and is not. In the same way the left end
    // gains a pixel and the right end does not. The dot has equal ends, yet a wide pen still
    // paints a full disc, unlike a thin pen.
    const WideCase cases[] = {
        {"width 2", 2, 2, 2, 6, 2, S::rows({"..........", "..#####...", ".######...", "..........", ".........."})},
        {"width 3", 3, 2, 2, 6, 2, S::rows({"..........", ".#######..", ".#######..", ".#######..", ".........."})},
        {"width 3 vertical", 3, 4, 1, 4, 3, S::rows({"...###....", "...###....", "...###....", "...###....", "...###...."})},
        {"width 4 dot", 4, 4, 2, 4, 2, S::rows({"....#.....", "...###....", "..####....", "...###....", ".........."})},
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(drawnLine(10, 5, PS_SOLID, c.width, c.x0, c.y0, c.x1, c.y1), c.picture) << c.name;
}

// Exclusive-or drawing inverts each covered pixel once: drawing the same figures twice restores the
// bitmap, whatever lies below.
TEST(GdiLines, ExclusiveOrDrawnTwiceRestoresTheBitmap) {
    for (int bpp : {24, 8, 1}) {
        GdiTestSurface surface(40, 30, bpp);
        std::mt19937 random(3);
        BYTE* bits = surface.bits;
        // Random content covers the padding as well, so a write past the last pixel of a row would
        // show in the snapshot unless it cancelled out.
        for (int i = 0; i < surface.stride * surface.height; ++i)
            bits[i] = BYTE(random());
        const std::vector<BYTE> before = surface.snapshot();
        // The mode stays on for both passes and applies to the brush inside the ellipse as well as
        // to the pens.
        SetROP2(surface.dc, R2_XORPEN);
        HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
        SelectObject(surface.dc, brush);
        // Exclusive-or undoes itself: 0x5A ^ 0xFF ^ 0xFF is 0x5A again. Figures overlap within a
        // pass, but the second pass repeats the same coverage and so cancels the net change of the
        // first.
        for (int pass = 0; pass < 2; ++pass) {
            for (int width : {1, 2, 5}) {
                HPEN pen = CreatePen(PS_SOLID, width, RGB(255, 255, 255));
                HGDIOBJ old = SelectObject(surface.dc, pen);
                MoveToEx(surface.dc, -3, 2, nullptr);
                LineTo(surface.dc, 37, 25);
                LineTo(surface.dc, 10, 29);
                LineTo(surface.dc, -3, 2);
                Ellipse(surface.dc, 5 + width, 4, 30, 20 + width);
                // Runs counter-clockwise from the top right corner to the bottom left one, over
                // the top and the left side.
                Arc(surface.dc, 0, 0, 40, 30, 40, 0, 0, 30);
                SelectObject(surface.dc, old);
                DeleteObject(pen);
            }
        }
        EXPECT_EQ(surface.snapshot(), before) << bpp << " bits";
        // Selecting a stock brush releases the test's own brush so that the next line can delete
        // it.
        SelectObject(surface.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
}

TEST(GdiLines, MixModesCombinePenAndPixel) {
    struct MixCase {
        int mode;
        BYTE expected; // pen 0xF0 over pixel 0xCC
    };
    // The two values hold every pairing of a pen bit with a pixel bit, so each mode gives its own
    // result. R2_MASKPENNOT is pen and not pixel, 0xF0 & 0x33 = 0x30. R2_MERGENOTPEN is not pen or
    // pixel, 0x0F | 0xCC = 0xCF.
    const MixCase cases[] = {{R2_BLACK, 0x00},   {R2_WHITE, 0xFF},   {R2_COPYPEN, 0xF0}, {R2_NOTCOPYPEN, 0x0F},
                             {R2_XORPEN, 0x3C},  {R2_NOTXORPEN, 0xC3}, {R2_MASKPEN, 0xC0}, {R2_MERGEPEN, 0xFC},
                             {R2_NOP, 0xCC},     {R2_NOT, 0x33},     {R2_MASKPENNOT, 0x30}, {R2_MERGENOTPEN, 0xCF}};
    for (const MixCase& c : cases) {
        // At 8 bits the surface's grey ramp makes the index equal the grey level, so the mix can
        // be read straight from the bytes.
        GdiTestSurface surface(4, 1, 8);
        // The second pixel is a control: the line ends there without lighting it, so it must keep
        // 0xCC.
        surface.bits[0] = surface.bits[1] = 0xCC;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xF0, 0xF0, 0xF0));
        HGDIOBJ old = SelectObject(surface.dc, pen);
        // The call answers the previous mode, and a new device context starts with R2_COPYPEN.
        EXPECT_EQ(SetROP2(surface.dc, c.mode), R2_COPYPEN);
        line(surface.dc, 0, 0, 1, 0);
        EXPECT_EQ(surface.bits[0], c.expected) << c.mode;
        EXPECT_EQ(surface.bits[1], 0xCC) << c.mode;
        SelectObject(surface.dc, old);
        DeleteObject(pen);
    }
    GdiTestSurface surface(1, 1);
    // Valid modes run from 1 to 16. A value just outside is answered with 0 and leaves the current
    // mode in place.
    EXPECT_EQ(SetROP2(surface.dc, 0), 0);
    EXPECT_EQ(SetROP2(surface.dc, 17), 0);
    EXPECT_EQ(GetROP2(surface.dc), R2_COPYPEN);
}

TEST(GdiLines, CoordinatesFarOutsideAreClipped) {
    using S = GdiTestSurface;
    const int big = 1 << 30;
    struct FarCase {
        const char* name;
        int x0, y0, x1, y1, width;
        std::string picture;
    };
    // The spans are as large as 2^32 - 1, from INT_MIN to INT_MAX, so coordinate differences do
    // not fit in an int. Clipping must still leave each visible pixel where the unclipped line
    // would have put it.
    const FarCase cases[] = {
        {"across", -big, 1, big, 1, 1, S::rows({"......", "######", "......", "......"})},
        {"diagonal", -big, -big, big, big, 1, S::rows({"#.....", ".#....", "..#...", "...#.."})},
        // x = (y + 2^30) / 2^31: half-way at row 0 (the smaller column), past it from row 1.
        {"steep", 0, -big, 1, big, 1, S::rows({"#.....", ".#....", ".#....", ".#...."})},
        {"whole range", INT_MIN, 2, INT_MAX, 2, 1, S::rows({"......", "......", "######", "......"})},
        {"beside", -big, 10, big, 10, 1, S::rows({"......", "......", "......", "......"})},
        {"wide across", -big, 1, big, 1, 2, S::rows({"######", "######", "......", "......"})},
        {"wide far", INT_MIN, INT_MIN, INT_MAX, INT_MIN, 5, S::rows({"......", "......", "......", "......"})},
    };
    for (const FarCase& c : cases)
        EXPECT_EQ(drawnLine(6, 4, PS_SOLID, c.width, c.x0, c.y0, c.x1, c.y1), c.picture) << c.name;
}

TEST(GdiLines, FillRectCoversLeftTopInclusiveRightBottomExclusive) {
    using S = GdiTestSurface;
    struct RectCase {
        RECT rect;
        std::string picture;
    };
    // Unlike Ellipse, FillRect does not sort the corners, so an inverted rectangle is as empty as
    // one without width. The last case is wider than an int can hold and must still fill row 0.
    const RectCase cases[] = {
        {{1, 1, 4, 3}, S::rows({".....", ".###.", ".###.", "....."})},
        {{4, 3, 1, 1}, S::rows({".....", ".....", ".....", "....."})}, // inverted: nothing
        {{2, 2, 2, 4}, S::rows({".....", ".....", ".....", "....."})}, // empty
        {{INT_MIN, -5, INT_MAX, 1}, S::rows({"#####", ".....", ".....", "....."})},
    };
    for (const RectCase& c : cases) {
        GdiTestSurface surface(5, 4);
        SetROP2(surface.dc, R2_XORPEN); // a fill replaces pixels whatever the mix mode
        // The return value is 1 even when the rectangle covers nothing.
        EXPECT_EQ(FillRect(surface.dc, &c.rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
        // Filling twice exposes a wrong mix: under exclusive-or the second fill would turn the
        // white pixels black again and the picture would come out blank.
        FillRect(surface.dc, &c.rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_EQ(surface.picture(), c.picture);
    }
}

} // namespace
