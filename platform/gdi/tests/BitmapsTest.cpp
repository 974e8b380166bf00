// Bitmaps: section layouts (row strides, colour tables, row order), device-dependent bitmaps, reading
// pixels out with GetDIBits, block transfers clipped at every edge, single pixels and bad sizes.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/GdiTestSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// A bitmap header followed by room for 256 palette entries, more than the one that BITMAPINFO
// declares. The vector zeroes its bytes, so compression and image size start at 0. The accessors
// point into that storage.
struct Info {
    explicit Info(int width, int height, int bpp) : bytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)) {
        header().biSize = sizeof(BITMAPINFOHEADER);
        header().biWidth = width;
        header().biHeight = height;
        header().biPlanes = 1;
        header().biBitCount = WORD(bpp);
    }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    BITMAPINFOHEADER& header() { return get()->bmiHeader; }
    RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(bytes.data() + sizeof(BITMAPINFOHEADER)); }
    std::vector<BYTE> bytes;
};

TEST(GdiBitmaps, EightBitSectionHasItsPaletteAndPaddedRows) {
    // The negative height asks for top-down rows, so row y starts at bits + 8 * y.
    Info info(5, -3, 8);
    for (int i = 0; i < 256; ++i)
        info.colors()[i] = RGBQUAD{0, BYTE(i), BYTE(255 - i), 0}; // blue, green, red
    HDC dc = CreateCompatibleDC(nullptr);
    BYTE* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    BITMAP described{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof described, &described), int(sizeof described));
    EXPECT_EQ(described.bmWidth, 5);
    EXPECT_EQ(described.bmHeight, 3);
    EXPECT_EQ(described.bmWidthBytes, 8); // 5 bytes padded to 4-byte multiples
    EXPECT_EQ(described.bmBitsPixel, 8);
    EXPECT_EQ(described.bmBits, bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // A colour lands as the index of the nearest palette entry; reading gives that entry's colour.
    EXPECT_EQ(SetPixel(dc, 4, 1, RGB(255 - 40, 41, 0)), RGB(255 - 40, 40, 0));
    // Entry 40 is (215, 40, 0) and entry 41 is (214, 41, 0); both are one step away from the
    // requested (215, 41, 0), and the lower index is expected.
    EXPECT_EQ(bits[1 * 8 + 4], 40);
    // Writing through the pointer must show up in GetPixel, because the section's memory is the
    // bitmap itself. Entry 200 has red 255 - 200 = 55.
    bits[2 * 8 + 0] = 200;
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(55, 200, 0));
    // The old bitmap goes back in before the deletion, since a GDI object should not be deleted
    // while a context has it selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GdiBitmaps, TwentyFourBitRowsAreBlueGreenRedPaddedAndOrderedByTheHeightSign) {
    for (int sign : {-1, 1}) {
        Info info(5, 3 * sign, 24);
        HDC dc = CreateCompatibleDC(nullptr);
        BYTE* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SetPixel(dc, 1, 0, RGB(10, 20, 30));
        const int row = sign < 0 ? 0 : 2; // top-down: row 0 first in memory; bottom-up: last
        // Five pixels take 15 bytes, padded to 16 per row. Column 1 starts at byte 3, with blue
        // first.
        EXPECT_EQ(bits[row * 16 + 3], 30);
        EXPECT_EQ(bits[row * 16 + 4], 20);
        EXPECT_EQ(bits[row * 16 + 5], 10);
        BITMAP described{};
        GetObjectA(bitmap, sizeof described, &described);
        EXPECT_EQ(described.bmWidthBytes, 16);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST(GdiBitmaps, MonochromeBitmapReadsOutBottomUpInFourByteRows) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 10, 3); // like the new context's default: monochrome
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 10, 3};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    SetPixel(dc, 9, 0, RGB(255, 255, 255));
    // Not quite white, yet the expected bits below show it stored as a 1.
    SetPixel(dc, 3, 2, RGB(250, 250, 250));
    BITMAP described{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof described, &described), int(sizeof described));
    EXPECT_EQ(described.bmBitsPixel, 1);
    EXPECT_EQ(described.bmPlanes, 1);
    EXPECT_EQ(described.bmWidthBytes, 2); // device-dependent rows: 16-bit words
    EXPECT_EQ(described.bmBits, nullptr);

    Info info(described.bmWidth, described.bmHeight, described.bmPlanes * described.bmBitsPixel);
    // With a null buffer the call only fills in the header. Ten pixels fit in one 4-byte row, so
    // three rows need 12 bytes, and the buffer is sized from that answer.
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, nullptr, info.get(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(info.header().biSizeImage, 12u);
    // The filler differs from zero, so the comparison also proves that the padding bytes are
    // written.
    std::vector<BYTE> rows(info.header().biSizeImage, 0xEE);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, rows.data(), info.get(), DIB_RGB_COLORS), 3);
    // The leftmost pixel is the top bit: pixel 3 gives 0x10, pixel 0 gives 0x80 and pixel 9 is the
    // second bit of the second byte, 0x40.
    const std::vector<BYTE> expected{0x10, 0, 0, 0, /* row 2 */ 0, 0, 0, 0, /* row 1 */ 0x80, 0x40, 0, 0 /* row 0 */};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(info.colors()[0].rgbRed, 0);
    EXPECT_EQ(info.colors()[1].rgbRed, 255);
    // Part of the scan lines, counted from the bottom.
    std::vector<BYTE> one(4, 0xEE);
    EXPECT_EQ(GetDIBits(dc, bitmap, 2, 5, one.data(), info.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(one, (std::vector<BYTE>{0x80, 0x40, 0, 0}));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The elliptic glass mask: a monochrome bitmap filled black, an ellipse with the white stock brush and
// the context's default black pen, read out bottom-up. The set bits are the ellipse's inside.
TEST(GdiBitmaps, EllipticMaskReadsOutAsItsInside) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 6);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetBkMode(dc, OPAQUE);
    RECT all{0, 0, 8, 6};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, 0, 0, 8, 6);
    Info info(8, 6, 1);
    GetDIBits(dc, bitmap, 0, 6, nullptr, info.get(), DIB_RGB_COLORS);
    std::vector<BYTE> rows(info.header().biSizeImage);
    // Eight pixels fill one byte, but each row is padded to four, and six rows make 24.
    ASSERT_EQ(rows.size(), 24u);
    GetDIBits(dc, bitmap, 0, 6, rows.data(), info.get(), DIB_RGB_COLORS);
    // The black outline merges with the black ground, leaving the inside: 0x3C is pixels 2 to 5
    // and 0x7E pixels 1 to 6. The top and bottom rows are all outline. The shape is symmetric, so
    // this array alone would not reveal a wrong row order.
    const BYTE inside[6] = {0x00, 0x3C, 0x7E, 0x7E, 0x3C, 0x00}; // rows 5 .. 0
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(rows[std::size_t(r) * 4], inside[r]) << "row " << r;
        EXPECT_EQ(rows[std::size_t(r) * 4 + 1], 0);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GdiBitmaps, DeviceDependentBitmapTakesWordAlignedRows) {
    // Twelve pixels need two bytes, which is already a 16-bit multiple, so the rows are F0 0F, AA
    // FF and 00 55. The low four bits of each second byte lie beyond the width; in the first row
    // they are the only bits set there, and the expected text shows zeros.
    const BYTE rows[] = {0xF0, 0x0F, /* pad */ 0xAA, 0xFF, 0x00, 0x55};
    HBITMAP bitmap = CreateBitmap(12, 3, 1, 1, rows);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::string seen;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x)
            seen += GetPixel(dc, x, y) == RGB(255, 255, 255) ? '1' : '0';
    EXPECT_EQ(seen, "111100000000" "101010101111" "000000000101");
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Every pixel of the target holds the source pixel it maps to when both lie inside their bitmaps, and is
// unchanged otherwise.
TEST(GdiBitmaps, BlockTransferIsClippedAtEveryEdge) {
    struct Move {
        int x, y, width, height, sourceX, sourceY;
    };
    // The moves overhang the target's and the source's edges, and a zero or negative width copies
    // nothing while the call still succeeds. In the last two, position plus size exceeds the int
    // range.
    const Move moves[] = {{0, 0, 4, 4, 0, 0},      {-2, -2, 4, 4, 0, 0},  {4, 4, 4, 4, 0, 0},   {-2, 3, 4, 4, 0, 0},
                          {3, -2, 4, 4, 0, 0},     {1, 1, 9, 9, -2, -1},  {0, 0, 6, 6, 2, 3},   {2, 1, 3, 2, 1, 1},
                          {0, 0, 0, 5, 0, 0},      {0, 0, -3, 5, 0, 0},   {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
                          {1, 1, INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {5, 5, INT_MAX, INT_MAX, 0, 0}};
    // Red and green are at least 1 and blue is 99, so a copied pixel cannot be mistaken for the
    // black of an untouched one.
    const auto sourceColour = [](int x, int y) { return RGB(BYTE(10 * x + 1), BYTE(10 * y + 1), 99); };
    for (const Move& m : moves) {
        // Fresh surfaces for each move keep pixels of an earlier copy from hiding a mistake.
        GdiTestSurface source(4, 4), target(6, 6);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(source.dc, x, y, sourceColour(x, y));
        EXPECT_TRUE(BitBlt(target.dc, m.x, m.y, m.width, m.height, source.dc, m.sourceX, m.sourceY, SRCCOPY));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Computed in 64 bits so that the expectation itself cannot overflow. For the move
                // to (-2, -2), target pixel (0, 0) maps to source pixel (2, 2), and target column
                // 2 is already past the block.
                const long long sx = (long long)x - m.x + m.sourceX, sy = (long long)y - m.y + m.sourceY;
                const bool inBlock = x >= m.x && y >= m.y && (long long)x < (long long)m.x + m.width &&
                                     (long long)y < (long long)m.y + m.height;
                const bool mapped = inBlock && sx >= 0 && sy >= 0 && sx < 4 && sy < 4;
                const COLORREF expected = mapped ? sourceColour(int(sx), int(sy)) : RGB(0, 0, 0);
                ASSERT_EQ(GetPixel(target.dc, x, y), expected)
                    << "move " << m.x << "," << m.y << " " << m.width << "x" << m.height << " from " << m.sourceX
                    << "," << m.sourceY << " at " << x << "," << y;
            }
    }
}

TEST(GdiBitmaps, BlockTransferConvertsBetweenDepths) {
    // Grey palette to colour through the palette.
    GdiTestSurface grey(3, 1, 8), colour(3, 1, 24), mono(3, 1, 1);
    // On the 8-bit surface these bytes are palette indices, and the copy has to look up their
    // colours.
    grey.bits[0] = 0;
    grey.bits[1] = 128;
    grey.bits[2] = 255;
    BitBlt(colour.dc, 0, 0, 3, 1, grey.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(colour.dc, 2, 0), RGB(255, 255, 255));
    // Colour to monochrome: the source's background colour gives 1, everything else 0.
    SetBkColor(colour.dc, RGB(128, 128, 128));
    BitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
    // Only the middle pixel matches the background colour, and pixel 1 is bit 0x40.
    EXPECT_EQ(mono.bits[0], 0x40);
    // Monochrome to colour: 0 takes the target's text colour, 1 its background colour.
    SetTextColor(colour.dc, RGB(1, 2, 3));
    SetBkColor(colour.dc, RGB(4, 5, 6));
    // The source is still the 0, 1, 0 pattern from the previous copy, so these steps depend on
    // their order.
    BitBlt(colour.dc, 0, 0, 3, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(4, 5, 6));
    // Within one bitmap the block is read before it is written.
    GdiTestSurface same(4, 1);
    for (int x = 0; x < 4; ++x)
        SetPixel(same.dc, x, 0, RGB(BYTE(x + 1), 0, 0));
    // The reds 1, 2, 3, 4 must become 1, 1, 2, 3. Copying in place from left to right would spread
    // the first pixel and leave 1 at the end.
    BitBlt(same.dc, 1, 0, 3, 1, same.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(same.dc, 3, 0), RGB(3, 0, 0));
    EXPECT_FALSE(BitBlt(same.dc, 0, 0, 1, 1, same.dc, 0, 0, 0x00EE0086)); // only source copy
}

TEST(GdiBitmaps, PixelsOutsideTheBitmapAreRefused) {
    GdiTestSurface surface(3, 2);
    // One point lies just past the left, right and bottom edges in turn, and the last has both
    // coordinates at their extremes.
    for (POINT p : {POINT{-1, 0}, POINT{3, 0}, POINT{0, 2}, POINT{INT_MIN, INT_MAX}}) {
        EXPECT_EQ(GetPixel(surface.dc, p.x, p.y), CLR_INVALID);
        EXPECT_EQ(SetPixel(surface.dc, p.x, p.y, RGB(9, 9, 9)), CLR_INVALID);
    }
    EXPECT_EQ(surface.picture().find('#'), std::string::npos);
    // A new memory context holds a 1 x 1 monochrome bitmap that reads black and is never drawn on.
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetPixel(fresh, 0, 0), RGB(0, 0, 0));
    // The handle table gives its one default bitmap to each new memory context, so a write through
    // one context would show in the others.
    EXPECT_EQ(SetPixel(fresh, 0, 0, RGB(255, 255, 255)), CLR_INVALID);
    DeleteDC(fresh);
}

TEST(GdiBitmaps, BadSizesAndFormatsAreRefused) {
    struct Bad {
        const char* name;
        LONG width, height;
        WORD bpp, planes;
        DWORD compression;
    };
    // Each entry spoils one property of an otherwise acceptable header. INT_MIN has no positive
    // counterpart in an int, so that height cannot simply be negated, and 65536 x 65536 pixels at
    // 3 bytes are far more than 32 bits can count.
    const Bad bad[] = {{"zero width", 0, 4, 24, 1, 0},     {"zero height", 4, 0, 24, 1, 0},
                       {"negative width", -4, 4, 24, 1, 0}, {"most negative height", 4, INT_MIN, 8, 1, 0},
                       {"beyond a gigabyte", 65536, 65536, 24, 1, 0}, {"widest", INT_MAX, 1, 24, 1, 0},
                       {"32 bits", 4, 4, 32, 1, 0},          {"4 bits", 4, 4, 4, 1, 0},
                       {"compressed", 4, 4, 8, 1, 1},        {"two planes", 4, 4, 8, 2, 0}};
    for (const Bad& b : bad) {
        Info info(b.width, b.height, b.bpp);
        info.header().biPlanes = b.planes;
        info.header().biCompression = b.compression;
        // Starts out non-null, so the check below proves that a failed call clears the caller's
        // pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << b.name;
        EXPECT_EQ(bits, nullptr) << b.name;
    }
    Info good(4, 4, 24);
    // The header is valid here, so the refusal comes from the palette mode; the next call has no
    // header at all.
    EXPECT_EQ(CreateDIBSection(nullptr, good.get(), DIB_PAL_COLORS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);

    // An empty size gives a 1 x 1 monochrome bitmap; a negative one nothing.
    HDC dc = CreateCompatibleDC(nullptr);
    // Both bitmaps are created before the first pass, and the loop deletes each after looking at
    // it.
    for (HBITMAP b : {CreateBitmap(0, 0, 1, 1, nullptr), CreateCompatibleBitmap(dc, 0, 7)}) {
        BITMAP described{};
        ASSERT_EQ(GetObjectA(b, sizeof described, &described), int(sizeof described));
        EXPECT_EQ(described.bmWidth, 1);
        EXPECT_EQ(described.bmHeight, 1);
        EXPECT_EQ(described.bmBitsPixel, 1);
        DeleteObject(b);
    }
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(dc, 4, -1), nullptr);
    // Eight bits per pixel are refused here, although CreateDIBSection accepts that depth.
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
    BITMAP tooSmall{};
    HBITMAP b = CreateBitmap(2, 2, 1, 1, nullptr);
    // A buffer shorter than BITMAP yields 0, while a null buffer asks for the size needed.
    EXPECT_EQ(GetObjectA(b, 4, &tooSmall), 0);
    EXPECT_EQ(GetObjectA(b, 0, nullptr), int(sizeof(BITMAP)));
    DeleteObject(b);
    DeleteDC(dc);
}

} // namespace
