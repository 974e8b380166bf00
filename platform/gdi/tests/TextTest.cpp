// Text: faces found for the names the renderer asks for, cell heights, extents as sums of advances,
// DrawTextA placement for its format flags, clipping, background, paths, prefixes and bad input.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDiagnostics.h"
#include "platform/gdi/tests/GdiTestSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Everything here must work without a display.
const bool withoutDisplay = [] {
    // Runs while the globals are initialised; the bool exists to give this call a place, and the
    // first test checks that it happened.
    unsetenv("DISPLAY");
    return true;
}();

constexpr COLORREF white = RGB(255, 255, 255);

// Owns the font handle, and copying is ruled out because two owners would delete it twice. Declare
// it before the surface that uses it: locals are destroyed in reverse order, so the surface lets
// go of the font before it is deleted.
class Font {
public:
    Font(const char* face, int height, int weight = 0, bool italic = false)
        : handle(CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, 0, 0, 0, 0, 0, face)) {}
    ~Font() { DeleteObject(handle); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    GdiDiagnostics::Face face() const {
        GdiDiagnostics::Face f;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(GdiDiagnostics::face(handle, f));
        return f;
    }
    HFONT handle;
};

// A surface with a font selected and white text in transparent mode.
struct TextSurface : GdiTestSurface {
    TextSurface(int width, int height, HFONT font) : GdiTestSurface(width, height) {
        old = SelectObject(dc, font);
        SetTextColor(dc, white);
        SetBkMode(dc, TRANSPARENT);
    }
    // Runs before the base destructor, so the context is still there to take its old font back.
    ~TextSurface() { SelectObject(dc, old); }
    SIZE extent(const std::string& text) const {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size));
        return size;
    }
    // The rectangle is taken by value: DrawTextA gets the address of the copy, and the caller's
    // rectangle stays as it was for later comparisons.
    int draw(const std::string& text, RECT rect, UINT format) {
        return DrawTextA(dc, text.c_str(), int(text.size()), &rect, format);
    }
    HGDIOBJ old;
};

TEST(GdiText, FaceNamesResolveToMetricCompatibleFaces) {
    ASSERT_TRUE(withoutDisplay);
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    struct FaceCase {
        const char* name;
        int height, weight;
        const char* family;
        const char* style;
    };
    // Weights 600 and 700 must lead to the bold face, 0 and 400 to the regular one. "ARIAL" shows
    // that case does not matter in names.
    const FaceCase cases[] = {
        {"Arial", 16, 600, "Liberation Sans", "Bold"},    {"Arial", 16, 700, "Liberation Sans", "Bold"},
        {"Arial", 23, 400, "Liberation Sans", "Regular"}, {"Arial", 16, 0, "Liberation Sans", "Regular"},
        {"MS Sans Serif", 10, 0, "Liberation Sans", "Regular"}, {"Dialog", 20, 700, "Liberation Sans", "Bold"},
        {"ARIAL", 16, 400, "Liberation Sans", "Regular"},  {"Times New Roman", 16, 400, "Liberation Serif", "Regular"},
        {"Courier New", 16, 700, "Liberation Mono", "Bold"},
    };
    for (const FaceCase& c : cases) {
        Font font(c.name, c.height, c.weight);
        ASSERT_NE(font.handle, nullptr) << c.name;
        const GdiDiagnostics::Face face = font.face();
        EXPECT_EQ(face.family, c.family) << c.name << " " << c.weight;
        EXPECT_EQ(face.style, c.style) << c.name << " " << c.weight;
        // Bold has to come from a face whose own style is Bold, not from a thickened regular one.
        EXPECT_FALSE(face.emboldened);
    }
    // A name nothing matches gets the default face; a name longer than 31 characters is cut there.
    for (const char* name : {"No Such Face Anywhere", "Arial padded well beyond the thirty-one characters"}) {
        Font font(name, 16);
        ASSERT_NE(font.handle, nullptr) << name;
        EXPECT_FALSE(font.face().family.empty());
        TextSurface surface(60, 20, font.handle);
        surface.draw("Text", RECT{0, 0, 60, 20}, 0x120);
        // Ink on the surface proves that the fallback face can draw, not just that a handle was
        // returned.
        EXPECT_GT(surface.inkBox().right, 0) << name;
    }
}

TEST(GdiText, HeightsAndMetrics) {
    // A positive height asks for the whole cell, a negative one for the em. INT_MIN is the hard
    // case, as its positive counterpart does not fit in an int.
    Font cell("Arial", 16), em("Arial", -16), huge("Arial", 1000000), hugeEm("Arial", INT_MIN), none("Arial", 0);
    struct MetricCase {
        HFONT font;
        int height; // 0: only consistency checked
    };
    // Expected cells: 16 stays 16, a million is cut to 512, and 0 falls back to 16. The two
    // negative heights are only checked for consistency.
    for (const MetricCase& c : {MetricCase{cell.handle, 16}, MetricCase{em.handle, 0}, MetricCase{huge.handle, 512},
                                MetricCase{none.handle, 16}, MetricCase{hugeEm.handle, 0}}) {
        GdiTestSurface surface(1, 1);
        SelectObject(surface.dc, c.font);
        TEXTMETRICA m{};
        ASSERT_TRUE(GetTextMetricsA(surface.dc, &m));
        if (c.height) {
            EXPECT_EQ(m.tmHeight, c.height);
        }
        EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
        EXPECT_GT(m.tmAscent, m.tmDescent);
        SIZE size{};
        GetTextExtentPoint32A(surface.dc, "x", 1, &size);
        EXPECT_EQ(size.cy, m.tmHeight);
        // Puts the stock font back so that no context holds the tested font when it is deleted at
        // the end.
        SelectObject(surface.dc, GetStockObject(SYSTEM_FONT));
    }
    GdiTestSurface surface(1, 1);
    SelectObject(surface.dc, em.handle);
    TEXTMETRICA m{};
    GetTextMetricsA(surface.dc, &m);
    EXPECT_GT(m.tmHeight, 16); // an em of 16 has a taller cell
    // The cell less its internal leading is the em, which is the 16 that height -16 asked for.
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 16);
    SelectObject(surface.dc, GetStockObject(SYSTEM_FONT));
}

TEST(GdiText, ExtentIsTheSumOfTheAdvances) {
    Font font("Arial", 16, 600);
    // Measuring needs a context with the font but no room to draw, so one pixel is enough.
    TextSurface surface(1, 1, font.handle);
    // Holds bytes above 127 as well; each must count as one character, or the sum over single
    // bytes would differ from the whole.
    const std::string text = "Patient: O'Brien, 12.5 mm \xE9\x80 W1";
    long sum = 0;
    for (char c : text)
        sum += surface.extent(std::string(1, c)).cx;
    // Exact equality rules out kerning and any rounding over the whole string.
    EXPECT_EQ(surface.extent(text).cx, sum);
    EXPECT_EQ(surface.extent(text).cy, 16);
    EXPECT_GT(surface.extent("\x80").cx, 0);      // the euro sign of Windows-1252
    EXPECT_EQ(surface.extent("\x01\t\r\n").cx, 0); // control characters take no room
    // Starts at 1 so that the 0 below must have been written by the call.
    SIZE size{1, 1};
    EXPECT_TRUE(GetTextExtentPoint32A(surface.dc, "", 0, &size));
    EXPECT_EQ(size.cx, 0);
    // A negative length and a null text fail, unlike the empty text above.
    EXPECT_FALSE(GetTextExtentPoint32A(surface.dc, "abc", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(surface.dc, nullptr, 3, &size));
    // Bold is wider than regular.
    Font regular("Arial", 16, 400);
    TextSurface plain(1, 1, regular.handle);
    EXPECT_GT(surface.extent("Mammography").cx, plain.extent("Mammography").cx);
}

// Where DrawTextA puts the ink: the ink of the text drawn at the origin, moved to where the flags say.
TEST(GdiText, FormatFlagsPlaceTheInk) {
    Font font("Arial", 16, 600);
    const RECT area{20, 10, 180, 90};
    struct FlagCase {
        UINT format;
        std::string text;
        int lines;
    };
    const FlagCase cases[] = {{0x120, "Hg 42", 1}, {0x122, "Hg 42", 1}, {0x128, "Hg 42", 1}, {0x12A, "Hg 42", 1},
                              {293, "Hg 42", 1},   {260, "Hg 42\nHg 42\nHg 42", 3}};
    // Drawn at the origin, so the ink box gives the distance from the corner of the text cell to
    // the ink. Adding it to a computed cell position predicts the ink there.
    TextSurface reference(200, 100, font.handle);
    reference.draw("Hg 42", RECT{0, 0, 200, 100}, 0x120);
    const RECT ink = reference.inkBox();
    const SIZE size = reference.extent("Hg 42");
    // Without ink the comparisons below would have nothing to go by, so the test stops here.
    ASSERT_GT(ink.right, 0);
    for (const FlagCase& c : cases) {
        TextSurface surface(200, 100, font.handle);
        const int returned = surface.draw(c.text, area, c.format);
        int x = area.left, y = area.top;
        if (c.format & DT_RIGHT)
            x = area.right - size.cx;
        // The area is 160 wide from 20: a text 40 wide would start at 20 + (160 - 40) / 2 = 80.
        if (c.format & DT_CENTER)
            x = area.left + (area.right - area.left - size.cx) / 2;
        // Vertical placement applies to single lines only; other text starts at the top whatever
        // the flags say.
        if (c.format & DT_SINGLELINE) {
            if (c.format & DT_BOTTOM)
                y = area.bottom - size.cy;
            // For a cell of 16 in the 80 rows from 10, y is 10 + (80 - 16) / 2 = 42, and the value
            // returned is 42 + 16 - 10 = 48.
            if (c.format & DT_VCENTER)
                y = area.top + (area.bottom - area.top - size.cy) / 2;
        }
        const RECT got = surface.inkBox();
        // One pixel of tolerance leaves room for rounding in the placement.
        EXPECT_NEAR(got.left, x + ink.left, 1) << c.format;
        EXPECT_NEAR(got.right, x + ink.right, 1) << c.format;
        EXPECT_NEAR(got.top, y + ink.top, 1) << c.format;
        // The bottom ink belongs to the last line: three lines of 16 move it down by 2 * 16 = 32.
        EXPECT_NEAR(got.bottom, y + (c.lines - 1) * size.cy + ink.bottom, 1) << c.format;
        // The height drawn, or for bottom and centred single lines the offset of the text's bottom.
        EXPECT_EQ(returned, (c.format & (DT_BOTTOM | DT_VCENTER)) && (c.format & DT_SINGLELINE)
                                ? y + size.cy - area.top
                                : c.lines * size.cy)
            << c.format;
    }
}

TEST(GdiText, LinesBreakAtCarriageReturnsAndLineFeeds) {
    Font font("Arial", 16);
    std::string pictures[3];
    int i = 0;
    for (const char* text : {"ab\r\ncd", "ab\ncd", "ab\rcd"}) {
        TextSurface surface(60, 40, font.handle);
        // 32 is two lines of 16. Were "\r\n" taken as two breaks, the first text would give 48.
        EXPECT_EQ(surface.draw(text, RECT{0, 0, 60, 40}, 0), 32);
        pictures[i++] = surface.picture();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
    TextSurface single(60, 40, font.handle);
    // As a single line the break does not start a new row, so both the height and the ink stay
    // within 16.
    EXPECT_EQ(single.draw("ab\ncd", RECT{0, 0, 60, 40}, DT_SINGLELINE), 16);
    EXPECT_LE(single.inkBox().bottom, 16);
    RECT measure{5, 5, 6, 6};
    // Measuring keeps the top left corner and moves the other one: right becomes 5 plus the width
    // of the wider line, bottom 5 + 32 = 37. The length of -1 means up to the terminating zero.
    EXPECT_EQ(DrawTextA(single.dc, "ab\ncd", -1, &measure, DT_CALCRECT), 32);
    EXPECT_EQ(measure.right, 5 + single.extent("ab").cx);
    EXPECT_EQ(measure.bottom, 5 + 32);
}

TEST(GdiText, ClippedToTheRectangleUnlessNoClip) {
    Font font("Arial", 16);
    TextSurface clipped(100, 40, font.handle), free(100, 40, font.handle);
    // Only 10 rows high against a cell of 16, and 20 wide against eight W, so clipping has to work
    // in both directions.
    const RECT small{10, 10, 30, 20};
    clipped.draw("WWWWWWWW", small, DT_SINGLELINE);
    free.draw("WWWWWWWW", small, DT_SINGLELINE | DT_NOCLIP);
    const RECT a = clipped.inkBox(), b = free.inkBox();
    EXPECT_GE(a.left, 10);
    EXPECT_GE(a.top, 10);
    EXPECT_LE(a.right, 30);
    EXPECT_LE(a.bottom, 20);
    // Without clipping the ink must pass the rectangle on the right and below, which also shows
    // that the clipped text had something to lose.
    EXPECT_GT(b.right, 60);
    EXPECT_GT(b.bottom, 20);
}

TEST(GdiText, OpaqueModeFillsTheCellWithTheBackgroundColour) {
    Font font("Arial", 16);
    TextSurface surface(80, 30, font.handle);
    SetBkMode(surface.dc, OPAQUE);
    SetBkColor(surface.dc, RGB(0, 0, 200));
    surface.draw("Hi there", RECT{5, 4, 80, 30}, 0x120);
    const SIZE size = surface.extent("Hi there");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = GetPixel(surface.dc, x, y);
            // The cell is the measured extent moved to (5,4), not the rectangle: the rest of the
            // rectangle must stay black.
            const bool cell = x >= 5 && x < 5 + size.cx && y >= 4 && y < 4 + size.cy;
            if (cell)
                EXPECT_TRUE(c == white || c == RGB(0, 0, 200)) << x << "," << y;
            else
                EXPECT_EQ(c, RGB(0, 0, 0)) << x << "," << y;
        }
}

// Outlined text: the glyphs drawn into a path, then the path filled with a white brush through the
// exclusive-or mix, invert exactly the glyph pixels; doing it again restores the picture.
TEST(GdiText, FilledPathInvertsTheGlyphPixels) {
    Font font("Dialog", 20, 700);
    const RECT box{4, 2, 150, 40};
    TextSurface plain(150, 40, font.handle);
    plain.draw("Full Res", box, 0x120);
    const std::string glyphs = plain.picture();

    TextSurface outlined(150, 40, font.handle);
    // The background changes from pixel to pixel, so an inversion is recognised against each
    // pixel's own colour and not against one flat shade.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 150; ++x)
            SetPixel(outlined.dc, x, y, RGB(BYTE(x * 7), BYTE(y * 13), BYTE(x ^ y)));
    const std::vector<BYTE> before = outlined.snapshot();
    // The first pass inverts and the second must restore, since applying the same exclusive-or
    // twice cancels out.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<BYTE> atStart = outlined.snapshot();
        EXPECT_TRUE(BeginPath(outlined.dc));
        outlined.draw("Full Res", box, 0x120);
        EXPECT_TRUE(EndPath(outlined.dc));
        EXPECT_EQ(outlined.snapshot(), atStart); // text inside the path draws nothing
        // White sets all 24 bits, so the mix flips each channel: pixel (1,1) goes from (7,13,0) to
        // (248,242,255).
        const int oldMix = SetROP2(outlined.dc, R2_XORPEN);
        HGDIOBJ oldBrush = SelectObject(outlined.dc, GetStockObject(WHITE_BRUSH));
        EXPECT_TRUE(FillPath(outlined.dc));
        // Brush and mix are restored in each pass so that the second pass begins with the same
        // state as the first.
        SelectObject(outlined.dc, oldBrush);
        SetROP2(outlined.dc, oldMix);
        if (pass == 0) {
            std::string inverted;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 150; ++x) {
                    const COLORREF c = GetPixel(outlined.dc, x, y);
                    // Builds a picture in the format of picture(), with '#' where the colour is
                    // the exact inverse, so that it can be compared with the plainly drawn text.
                    inverted += c == (RGB(BYTE(x * 7), BYTE(y * 13), BYTE(x ^ y)) ^ 0xFFFFFF) ? '#' : '.';
                }
                inverted += '\n';
            }
            EXPECT_EQ(inverted, glyphs);
        }
    }
    EXPECT_EQ(outlined.snapshot(), before);
    EXPECT_FALSE(FillPath(outlined.dc)); // the path is used up
    // No path is open any more, so there is nothing to end either.
    EXPECT_FALSE(EndPath(outlined.dc));
}

TEST(GdiText, AmpersandsMarkUnderlinedCharactersUnlessNoPrefix) {
    Font font("Arial", 16);
    TextSurface doubled(80, 20, font.handle), literal(80, 20, font.handle), marked(80, 20, font.handle),
        bare(80, 20, font.handle);
    // A doubled ampersand stands for one literal "&" and underlines nothing, so it must look like
    // "A&B" drawn without prefix handling.
    doubled.draw("A&&B", RECT{0, 0, 80, 20}, 0x120);
    literal.draw("A&B", RECT{0, 0, 80, 20}, 0x120 | DT_NOPREFIX);
    EXPECT_EQ(doubled.picture(), literal.picture());
    marked.draw("A&B", RECT{0, 0, 80, 20}, 0x120);
    bare.draw("AB", RECT{0, 0, 80, 20}, 0x120);
    TEXTMETRICA m{};
    GetTextMetricsA(marked.dc, &m);
    const std::string a = marked.picture(), b = bare.picture();
    ASSERT_EQ(a.size(), b.size());
    int differences = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            // A row of the picture is 80 characters and a line break, so i / 81 is the row: index
            // 1300 lies in row 16.
            EXPECT_EQ(int(i / 81), m.tmAscent + 1); // only the underline row differs
            ++differences;
        }
    // Keeps the loop from passing when no underline was drawn at all.
    EXPECT_GT(differences, 0);
}

TEST(GdiText, BadInputIsRefusedOrDrawnWithinBounds) {
    Font font("Arial", 16, 600);
    TextSurface surface(64, 32, font.handle);
    const std::string longText(10000, 'W');
    const long one = surface.extent("W").cx;
    // The width grows linearly over 10000 characters, with no cut at the surface or at some buffer
    // size.
    EXPECT_EQ(surface.extent(longText).cx, 10000 * one);
    EXPECT_EQ(surface.draw(longText, RECT{0, 0, 64, 32}, 0x120), 16);
    // The line is centred in 32 rows: offset (32 - 16) / 2 = 8 plus its height of 16 gives 24,
    // however far the text overflows sideways.
    EXPECT_EQ(surface.draw(longText, RECT{0, 0, 64, 32}, 293), 16 + 8);
    EXPECT_EQ(surface.draw(longText, RECT{-40000, 0, 64, 32}, 0x122), 16);
    EXPECT_EQ(surface.draw(longText, RECT{0, 0, 64, 32}, 0), 16);
    std::string manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines += "ab\n";
    // The last "\n" does not add an empty line: 5000 breaks count as 5000 lines.
    EXPECT_EQ(surface.draw(manyLines, RECT{0, 0, 64, 32}, 0), 5000 * 16);
    // Widths beyond the range of int, a start next to INT_MAX and swapped edges. No result is
    // compared; the calls only have to come back.
    for (RECT extreme : {RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, RECT{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX},
                         RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}}) {
        for (UINT format : {0x120u, 0x12Au, 293u, 0u})
            surface.draw("Hg", extreme, format);
    }
    RECT r{0, 0, 10, 10};
    // Only -1 stands for a terminated string; other negative lengths are refused with 0.
    EXPECT_EQ(DrawTextA(surface.dc, "abc", -2, &r, 0), 0);
    EXPECT_EQ(DrawTextA(surface.dc, nullptr, 3, &r, 0), 0);
    EXPECT_EQ(DrawTextA(surface.dc, "abc", 3, nullptr, 0), 0);
    EXPECT_EQ(DrawTextA(surface.dc, "", -1, &r, 0), 0);
    // Every byte value draws (the default font of a new context included).
    std::string all;
    // Starts at 1 because a zero byte would end the string when it is drawn with length -1.
    for (int c = 1; c < 256; ++c)
        all += char(c);
    HDC fresh = CreateCompatibleDC(surface.dc);
    SelectObject(fresh, GetStockObject(DEFAULT_GUI_FONT));
    RECT wide{0, 0, 64, 32};
    EXPECT_GT(DrawTextA(surface.dc, all.c_str(), -1, &wide, DT_NOCLIP), 0);
    SelectObject(fresh, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA m{};
    EXPECT_TRUE(GetTextMetricsA(fresh, &m));
    EXPECT_EQ(m.tmHeight, 16);
    DeleteDC(fresh);
}

} // namespace
