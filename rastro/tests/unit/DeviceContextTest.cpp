// The drawing calls on device contexts: tick and arrow geometry to the pixel, shadowed text, the shapes,
// and the memory and window contexts with their failures.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiFaults.h"
#include "platform/gdi/tests/GdiTestSurface.h"
#include "rastro/base/QNException.h"
#include "rastro/drawing/QNDeviceContext.h"
#include "rastro/drawing/QNMemoryDeviceContext.h"
#include "rastro/drawing/QNWindowDeviceContext.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using DeviceContextLogTest = RecordedLogTest;

struct Segment {
    int x1, y1, x2, y2;
};

// What the call draws on a 160 x 160 picture with a white pen (a width of 1), and where it leaves the
// current position.
struct Drawn {
    std::vector<BYTE> pixels;
    POINT position;
};

Drawn Draw(const std::function<void(QNDeviceContext&)>& draw) {
    GdiTestSurface surface(160, 160);
    HGDIOBJ pen = SelectObject(surface.dc, GetStockObject(WHITE_PEN));
    QNDeviceContext context(surface.dc);
    draw(context);
    Drawn drawn;
    GetCurrentPositionEx(surface.dc, &drawn.position);
    SelectObject(surface.dc, pen);
    drawn.pixels = surface.snapshot();
    return drawn;
}

// The same picture drawn with plain segments.
std::vector<BYTE> Segments(const std::vector<Segment>& segments) {
    return Draw([&](QNDeviceContext& context) {
               for (const Segment& s : segments) {
                   MoveToEx(context.getHandle(), s.x1, s.y1, nullptr);
                   LineTo(context.getHandle(), s.x2, s.y2);
               }
           })
        .pixels;
}

} // namespace

TEST(DeviceContextGeometryTest, TicksAndArrowHeadsLandOnTheirPixels) {
    struct Case {
        const char* name;
        POINT from;
        bool arrow;
        int x, y, size;
        std::vector<Segment> expected;
        POINT position;
    };
    const std::vector<Case> cases = {
        // Shaft (0,100)-(100,100); base x = (int)(100 - 15 / 1.6197752) = 90; barbs 100 ± 7.5 truncated.
        {"arrow to the right", {0, 100}, true, 100, 100, 15, {{0, 100, 100, 100}, {100, 100, 90, 107}, {100, 100, 90, 92}}, {100, 100}},
        // Straight down: base y 90, barbs at x 100 ∓ 7.5.
        {"arrow downwards", {100, 0}, true, 100, 100, 15, {{100, 0, 100, 100}, {100, 100, 92, 90}, {100, 100, 107, 90}}, {100, 100}},
        // Diagonal: len 70.710678, h = 0.10606602, k = 0.1309640; base (93, 93); barbs 93 ∓ 5.3 truncated.
        {"arrow on the diagonal", {50, 50}, true, 100, 100, 15, {{50, 50, 100, 100}, {100, 100, 87, 98}, {100, 100, 98, 87}}, {100, 100}},
        // A horizontal tick across a vertical line, 3.5 either side, truncated toward zero.
        {"tick across a vertical line", {50, 0}, false, 50, 50, 7, {{46, 50, 53, 50}}, {53, 50}},
        {"tick across a horizontal line", {0, 50}, false, 50, 50, 7, {{50, 53, 50, 46}}, {50, 46}},
        {"tick of size 0", {0, 50}, false, 50, 50, 0, {}, {50, 50}},
        // Nothing to take a direction from: nothing drawn, the position moves to the target.
        {"tick of length 0", {50, 50}, false, 50, 50, 7, {}, {50, 50}},
        {"arrow of length 0", {100, 100}, true, 100, 100, 15, {}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = Draw([&](QNDeviceContext& context) {
            MoveToEx(context.getHandle(), c.from.x, c.from.y, nullptr);
            if (c.arrow)
                context.drawArrowHead(c.x, c.y, c.size);
            else
                context.drawTick(c.x, c.y, c.size);
        });
        EXPECT_EQ(drawn.pixels, Segments(c.expected));
        EXPECT_EQ(drawn.pixels == Segments({}), c.expected.empty());
        EXPECT_EQ(drawn.position.x, c.position.x);
        EXPECT_EQ(drawn.position.y, c.position.y);
    }
}

TEST(DeviceContextGeometryTest, LineEndTicksFollowTheLineAndExtremeValuesStayDefined) {
    // A line's two end ticks as the annotations draw them: after the line the position is its end, so the
    // start tick lies across the line; the end tick then takes its direction from the start tick's end.
    const Drawn ticked = Draw([](QNDeviceContext& context) {
        context.drawLine(20, 80, 120, 80);
        context.drawTick(20, 80, 7);
        context.drawTick(120, 80, 7);
    });
    // The end tick: from (20, 83) to (120, 80), len 100.045, e = 0.034984.
    EXPECT_EQ(ticked.pixels, Segments({{20, 80, 120, 80}, {20, 76, 20, 83}, {120, 83, 119, 76}}));
    EXPECT_EQ(ticked.position.x, 119);
    EXPECT_EQ(ticked.position.y, 76);

    // Coordinates at the ends of the int range neither overflow nor turn into undefined conversions.
    const Drawn far = Draw([](QNDeviceContext& context) {
        MoveToEx(context.getHandle(), INT_MIN, INT_MIN, nullptr);
        context.drawArrowHead(INT_MAX, INT_MAX, INT_MAX);
    });
    EXPECT_EQ(far.position.x, INT_MAX);
    EXPECT_EQ(far.position.y, INT_MAX);
    const Drawn wide = Draw([](QNDeviceContext& context) {
        MoveToEx(context.getHandle(), 0, 0, nullptr);
        context.drawTick(1, 0, INT_MAX);
        context.drawCircle(INT_MAX, INT_MIN, INT_MAX);
    });
    EXPECT_EQ(wide.position.x, 1);
    EXPECT_EQ(wide.position.y, -1073741824);
}

TEST(DeviceContextShapesTest, RectangleCircleAndEllipseOutline) {
    EXPECT_EQ(Draw([](QNDeviceContext& c) { c.drawRectangle(10, 20, 40, 60); }).pixels,
              Segments({{20, 10, 60, 10}, {60, 10, 60, 40}, {60, 40, 20, 40}, {20, 40, 20, 10}}));
    EXPECT_EQ(Draw([](QNDeviceContext& c) { c.drawEllipseOutline(10, 20, 50, 40); }).pixels,
              Draw([](QNDeviceContext& c) { Arc(c.getHandle(), 10, 20, 50, 40, 0, 0, 0, 0); }).pixels);
    EXPECT_EQ(Draw([](QNDeviceContext& c) { c.drawCircle(80, 80, 12); }).pixels,
              Draw([](QNDeviceContext& c) { Ellipse(c.getHandle(), 68, 68, 92, 92); }).pixels);
}

TEST(DeviceContextTextTest, ShadowedTextIsBlackOneLeftOneDownUnderWhite) {
    auto text = [](bool shadowed) {
        GdiTestSurface surface(120, 40, 24, RGB(128, 128, 128));
        HFONT font = CreateFontA(20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ previous = SelectObject(surface.dc, font);
        SetBkMode(surface.dc, TRANSPARENT);
        SetTextColor(surface.dc, RGB(255, 0, 0));
        QNDeviceContext context(surface.dc);
        RECT box{10, 5, 110, 35};
        if (shadowed) {
            context.drawShadowedText("Shadow", &box, DT_SINGLELINE | DT_NOCLIP);
        } else {
            RECT moved{9, 6, 109, 36};
            SetTextColor(surface.dc, RGB(0, 0, 0));
            DrawTextA(surface.dc, "Shadow", 6, &moved, DT_SINGLELINE | DT_NOCLIP);
            SetTextColor(surface.dc, RGB(255, 255, 255));
            DrawTextA(surface.dc, "Shadow", 6, &box, DT_SINGLELINE | DT_NOCLIP);
        }
        EXPECT_EQ(GetTextColor(surface.dc), RGB(255, 255, 255));
        SelectObject(surface.dc, previous);
        DeleteObject(font);
        return std::make_pair(surface.pictureOf(RGB(0, 0, 0)), surface.pictureOf(RGB(255, 255, 255)));
    };
    const auto shadowed = text(true), reference = text(false);
    EXPECT_NE(shadowed.first.find('#'), std::string::npos);
    EXPECT_EQ(shadowed, reference);

    // A null text draws nothing and still leaves white selected.
    GdiTestSurface surface(10, 10);
    QNDeviceContext context(surface.dc);
    RECT box{0, 0, 10, 10};
    context.drawShadowedText(nullptr, &box, 0);
    EXPECT_EQ(context.getTextColor(), RGB(255, 255, 255));
    EXPECT_EQ(surface.picture().find('#'), std::string::npos);
}

TEST_F(DeviceContextLogTest, MemoryContextOwnsItsHandleAndReportsFailure) {
    {
        QNMemoryDeviceContext memory;
        EXPECT_STREQ(memory.getClassName(), "QNMemoryDeviceContext");
        ASSERT_NE(memory.getHandle(), nullptr);
        HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
        HGDIOBJ previous = memory.select(bitmap);
        EXPECT_NE(previous, nullptr);
        EXPECT_EQ(memory.select(previous), bitmap);
        EXPECT_TRUE(DeleteObject(bitmap));
        HDC handle = memory.getHandle();
        memory.deleteDC();
        EXPECT_EQ(memory.getHandle(), nullptr);
        EXPECT_EQ(GetBkMode(handle), 0); // gone
        EXPECT_EQ(memory.select(GetStockObject(WHITE_PEN)), nullptr);
        expectOnly(1, "QNMemoryDeviceContext::select : Invalid Data itsHandle == NULL");
    }
    GdiFaults::arm(GdiFault::MemoryContext, 1);
    try {
        QNMemoryDeviceContext failing;
        ADD_FAILURE() << "no exception";
    } catch (const QNException& e) {
        EXPECT_STREQ(e.why(), "Failed to allocate memory for the device context.QNMemoryDeviceContext");
    }
    expectOnly(2, "QNMemoryDeviceContext::QNMemoryDeviceContext : Failed to allocate memory for the device context. "
                  "Error Code 8");
}

TEST(WindowDeviceContextTest, TakesAndReleasesScreenContexts) {
    QNWindowDeviceContext window;
    EXPECT_STREQ(window.getClassName(), "QNWindowDeviceContext");
    EXPECT_EQ(window.getHandle(), nullptr);
    HDC first = window.getDC(nullptr);
    ASSERT_NE(first, nullptr);
    HDC second = window.getWindowDC(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetBkMode(first), 0); // released when the second was taken
    EXPECT_NE(GetBkMode(second), 0);
    window.release();
    EXPECT_EQ(window.getHandle(), nullptr);
    EXPECT_EQ(GetBkMode(second), 0);
    GdiFaults::arm(GdiFault::ScreenContext, 1);
    EXPECT_EQ(window.getDC(nullptr), nullptr);
    {
        QNWindowDeviceContext adopted(GetDC(nullptr));
        second = adopted.getHandle();
    }
    EXPECT_EQ(GetBkMode(second), 0);
}
