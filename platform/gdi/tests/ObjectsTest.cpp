// Objects and device contexts: selection returns the previous object, what may be deleted when, handle
// checks, the virtual screen, and the failures forced through the fault seam.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDiagnostics.h"
#include "platform/gdi/GdiFaults.h"
#include "platform/gdi/tests/GdiTestSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// Drives the object and context functions and judges them by return values, last error codes and
// the pixels they leave. The fixture takes the number of live objects before a test and compares
// it afterwards, so a test has to give back what it creates, including objects made around a
// forced failure. Most checks depend on order: a selected object must be swapped out, or its
// context deleted, before it can be deleted itself.
class GdiObjects : public ::testing::Test {
protected:
    void SetUp() override { live = GdiDiagnostics::liveObjects(); }
    void TearDown() override {
        // Disarmed in TearDown rather than in the tests, so a fault left armed by a test that
        // stopped early cannot fail creations in the next one.
        GdiFaults::clearAll();
        EXPECT_EQ(GdiDiagnostics::liveObjects(), live) << "objects left behind";
    }
    // A baseline, not an expected zero: objects that were alive before the test do not count
    // against it.
    std::size_t live = 0;
};

// Pen, brush and font are held independently, so each selection hands back the stock default of
// its own kind, undisturbed by the others.
TEST_F(GdiObjects, SelectionReturnsThePreviousObjectOfItsKind) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFontA(16, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen);
    // Selecting what is already selected returns that same object.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), GetStockObject(WHITE_PEN));
    // Defaults of a new context.
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(SetTextColor(dc, RGB(7, 8, 9)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // 3 is neither TRANSPARENT nor OPAQUE; the refusal shows as 0 instead of the previous mode.
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    DeleteDC(dc); // the selected brush and font outlive the context
    // The pen had been swapped out above, but brush and font were still selected when the context
    // went. That they can be deleted now shows that DeleteDC gives up its selections.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(GdiObjects, SelectedObjectsCannotBeDeletedUntilDeselected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(dc, pen);
    // Cleared so that ERROR_BUSY below can only come from the refused deletion.
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    // Putting the old pen back ends the hold on the new one, so the same DeleteObject call now
    // succeeds.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
    // A deleted handle stays refused, even when its slot holds a new object.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The new pen is alive while the old handle is tried again: the two must differ, and selecting
    // the old one must give null instead of picking up the new pen.
    HPEN next = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    EXPECT_NE(next, pen);
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    EXPECT_TRUE(DeleteObject(next));
    // Stock objects are never deleted.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    RECT r{0, 0, 1, 1};
    // The stock brush still fills after its deletion reported success, so that call left it
    // untouched.
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiObjects, ABitmapLivesInOneContextAtATimeAndOutlivesIt) {
    GdiTestSurface surface(4, 4);
    HDC other = CreateCompatibleDC(nullptr);
    // The surface's own context holds the bitmap, which blocks both a second selection and
    // deletion.
    EXPECT_EQ(SelectObject(other, surface.bitmap), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    EXPECT_FALSE(DeleteObject(surface.bitmap));

    // Drawn through a context that is then deleted without deselecting: the pixels stay with the bitmap,
    // which can then go into another context.
    HDC painter = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // Two pixels of 24 bits take 6 bytes, padded to a stride of 8. The positive height stores the
    // bottom row first.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    BYTE* bits = nullptr;
    HBITMAP icon = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    SelectObject(painter, icon);
    SetPixel(painter, 0, 0, RGB(255, 0, 0));
    DeleteDC(painter);
    // Pixels lie in memory as blue, green, red, so offset 2 within the row is the red byte of its
    // first pixel.
    EXPECT_EQ(bits[8 + 2], 255); // bottom-up: row 0 is the second in memory (stride 8)
    HGDIOBJ defaultBitmap = SelectObject(other, icon);
    ASSERT_NE(defaultBitmap, nullptr);
    EXPECT_EQ(GetPixel(other, 0, 0), RGB(255, 0, 0));
    // The icon has to leave the context before it can be deleted; selecting the default bitmap
    // again does that.
    EXPECT_EQ(SelectObject(other, defaultBitmap), icon);
    EXPECT_TRUE(DeleteObject(icon));
    EXPECT_TRUE(DeleteObject(defaultBitmap)); // shared stock bitmap: stays
    DeleteDC(other);
}

TEST_F(GdiObjects, ForeignAndWrongKindHandlesAreRefused) {
    int local = 0;
    // The address of a stack variable, an arbitrary number and null: the calls must recognise that
    // these are not handles without reading what they point to.
    const HDC foreign[] = {reinterpret_cast<HDC>(&local), reinterpret_cast<HDC>(std::uintptr_t(0x1234)), nullptr};
    for (HDC dc : foreign) {
        EXPECT_FALSE(LineTo(dc, 5, 5));
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), nullptr);
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_FALSE(DeleteObject(dc));
        RECT r{0, 0, 1, 1};
        EXPECT_EQ(DrawTextA(dc, "x", 1, &r, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    GdiTestSurface surface(2, 2);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(surface.dc, other), nullptr); // a context is not selected
    RECT r{0, 0, 2, 2};
    // The cast hides a pen behind a brush type, so the kind has to be checked at run time.
    EXPECT_EQ(FillRect(surface.dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_PEN))), 0);
    EXPECT_FALSE(DeleteObject(other)); // contexts go through DeleteDC
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(SelectObject(surface.dc, region), nullptr); // no clip regions
    EXPECT_EQ(GetDIBits(surface.dc, reinterpret_cast<HBITMAP>(region), 0, 1, nullptr, nullptr, 0), 0);
    DeleteObject(region);
    DeleteDC(other);
}

TEST_F(GdiObjects, TheScreenIsATwentyFourBitDeviceWithoutPixels) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // Drawing on the screen reports success although nothing is stored, which is why GetPixel
    // below has no colour to return.
    EXPECT_TRUE(LineTo(screen, 10, 10));
    EXPECT_TRUE(Ellipse(screen, 0, 0, 10, 10));
    EXPECT_EQ(GetPixel(screen, 1, 1), CLR_INVALID);
    HBITMAP compatible = CreateCompatibleBitmap(screen, 3, 2);
    BITMAP described{};
    GetObjectA(compatible, sizeof described, &described);
    EXPECT_EQ(described.bmBitsPixel, 24);
    EXPECT_EQ(SelectObject(screen, compatible), nullptr); // bitmaps go into memory contexts only
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_NE(SelectObject(memory, compatible), nullptr);
    EXPECT_TRUE(BitBlt(screen, 0, 0, 3, 2, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0); // only screen contexts are released
    DeleteDC(memory);
    DeleteObject(compatible);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The first release ended the handle, so a second one is refused with 0.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    HDC window = GetWindowDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 24);
    ReleaseDC(nullptr, window);
}

TEST_F(GdiObjects, ArmedFaultsFailTheirCallsAsManyTimesAsAsked) {
    struct Case {
        GdiFault fault;
        // HGDIOBJ as the common result lets creators of pens, contexts, bitmaps and the rest share
        // one table.
        std::function<HGDIOBJ()> make;
    };
    // Made before a fault is armed, because the compatible bitmap case needs a working context
    // throughout.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {GdiFault::Pen, [] { return CreatePen(PS_SOLID, 1, 0); }},
        {GdiFault::Brush, [] { return CreateSolidBrush(0); }},
        {GdiFault::Region, [] { return CreateRectRgn(0, 0, 1, 1); }},
        {GdiFault::Region, [] { return CreateEllipticRgn(0, 0, 4, 4); }},
        {GdiFault::ScreenContext, [] { return GetDC(nullptr); }},
        {GdiFault::ScreenContext, [] { return GetWindowDC(nullptr); }},
        {GdiFault::MemoryContext, [] { return CreateCompatibleDC(nullptr); }},
        {GdiFault::Bitmap, [&] { return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0); }},
        {GdiFault::Bitmap, [] { return CreateBitmap(2, 2, 1, 1, nullptr); }},
        {GdiFault::Bitmap, [&] { return CreateCompatibleBitmap(dc, 2, 2); }},
        {GdiFault::Font, [] { return CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"); }},
    };
    // Fits each kind in the table: DeleteObject refuses contexts, and those then go to DeleteDC,
    // the ones from GetDC and GetWindowDC included.
    const auto release = [](HGDIOBJ object) {
        if (!DeleteObject(object))
            DeleteDC(static_cast<HDC>(object));
    };
    for (const Case& c : cases) {
        // A count of 2 fails exactly the next two calls, and the fault then disarms itself.
        GdiFaults::arm(c.fault, 2);
        SetLastError(0);
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(c.make(), nullptr);
        HGDIOBJ made = c.make(); // the third call succeeds again
        EXPECT_NE(made, nullptr);
        release(made);
        // Without a count the fault does not wear off, so five calls in a row fail until clear is
        // called.
        GdiFaults::arm(c.fault); // until cleared
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.make(), nullptr);
        GdiFaults::clear(c.fault);
        made = c.make();
        EXPECT_NE(made, nullptr);
        release(made);
    }
    // Combining regions fails with the region fault too; the target keeps its pixels.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(1, 1, 2, 2);
    // Armed only after both regions exist, since creating them would use up the one failure.
    GdiFaults::arm(GdiFault::Region, 1);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), ERROR);
    // Region a is source and target at once. Point (1,1) is what the subtraction would remove, so
    // finding it shows that the failed call wrote nothing.
    EXPECT_TRUE(PtInRegion(a, 1, 1));
    // The second try cuts one pixel out of the 4 by 4 square, and the hole makes the region
    // complex.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), COMPLEXREGION);
    DeleteObject(a);
    DeleteObject(b);
    DeleteDC(dc);
}

} // namespace
