// The annotation processor: text placement, the DICOM overlay's line steps and offsets, rulers, the CAD
// summary's first line, the image-number line, shapes, icons, XOR drawing, failing fonts and bad input; and
// a scene of every kind drawn onto a 1024 x 1024 bitmap compared with its golden picture (geometry to the
// pixel, texts masked) and its texts checked by their ink.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiFaults.h"
#include "platform/gdi/tests/GdiTestSurface.h"
#include "rastro/drawing/QNDeviceContext.h"
#include "rastro/drawing/QNFont.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/image/QNImage.h"
#include "rastro/processors/QNAnnotationProcessor.h"
#include "rastro/tests/unit/AnnotationScene.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using namespace annotation_scene;
constexpr COLORREF kGround = RGB(64, 64, 64);
constexpr UINT kBottom = DT_BOTTOM, kRight = DT_RIGHT;

// An image that only lends its size to the drawing.
struct SizedImage {
    QNImage image;
    SizedImage(int width, int height) {
        image.setWidth(width);
        image.setHeight(height);
    }
};

// A surface, a device context on it and a processor that draws there for an image of the surface's size.
class Drawing {
public:
    Drawing(int width, int height) : itsSurface(width, height, 24, kGround), itsImage(width, height), itsDc(itsSurface.dc) {
        itsProcessor.setDrawingContext(&itsImage.image, &itsState, &itsDc);
        // As apply1 leaves it for the steps.
        SetBkMode(itsSurface.dc, TRANSPARENT);
    }
    QNPresentationState itsState;
    QNAnnotationProcessor itsProcessor;
    GdiTestSurface itsSurface;
    SizedImage itsImage;
    QNDeviceContext itsDc;

    bool apply() { return itsProcessor.apply1(&itsImage.image, &itsState, &itsDc); }
    RECT boxOf(const QNText& text) const {
        RECT box;
        text.getBoundingBox(box.left, box.top, box.right, box.bottom);
        return box;
    }
    // The ink box of one colour inside a rectangle (all 0 when there is none).
    RECT inkOf(COLORREF color, RECT within) const {
        RECT box{within.right, within.bottom, within.left, within.top};
        for (int y = std::max<int>(0, within.top); y < std::min<int>(itsSurface.height, within.bottom); ++y)
            for (int x = std::max<int>(0, within.left); x < std::min<int>(itsSurface.width, within.right); ++x)
                if (GetPixel(itsSurface.dc, x, y) == color) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right <= box.left ? RECT{0, 0, 0, 0} : box;
    }
};

class AnnotationProcessorTest : public RecordedLogTest {
protected:
    void TearDown() override {
        GdiFaults::clearAll();
        QNShadowMode::set(false);
    }
};

// ---- Placing texts -------------------------------------------------------------------------------------------

TEST_F(AnnotationProcessorTest, PlaceTextFollowsTheAreaTable) {
    Drawing d(400, 300);
    struct Case {
        int area, line, size, v, extra;
        RECT box;
        UINT format;
    };
    // lh = (int)(size * 1.2): 12 for 10, 19 for 16, 0 for 0.
    const Case cases[] = {
        {0, 0, 10, 0, 0, {0, 12, 400, 300}, 0x120},
        {0, 2, 10, 5, 0, {0, 41, 400, 300}, 0x120},
        {1, 1, 16, 26, 0, {0, 64, 400, 300}, 0x122},
        {2, 0, 10, 0, 0, {0, 0, 400, 300}, 0x128},
        {2, 3, 10, 26, 0, {0, 0, 400, 238}, 0x128},
        {3, 1, 16, 0, 0, {0, 0, 400, 281}, 0x12A},
        {4, 5, 10, 0, 12, {12, 145, 400, 300}, 0x120},
        {5, 2, 10, 0, 0, {197, 24, 400, 300}, 0x120},
        {6, 0, 15, 0, 7, {0, 143, 400, 300}, 0x122},
        {7, 1, 10, 0, 12, {198, 0, 400, 276}, 0x128},
        {8, 0, 10, 0, 0, {0, 0, 0, 0}, 0},
        {-1, 0, 10, 0, 0, {0, 0, 0, 0}, 0},
        {0, 0, 0, 0, 0, {0, 0, 400, 300}, 0x120},
    };
    for (const Case& c : cases) {
        QNText text("x");
        d.itsProcessor.placeText(&text, c.area, c.line, c.size, c.v, c.extra);
        const RECT box = d.boxOf(text);
        EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}),
                  std::vector<LONG>({c.box.left, c.box.top, c.box.right, c.box.bottom}))
            << "area " << c.area << " line " << c.line;
        EXPECT_EQ(static_cast<UINT>(text.getStyle()), c.format) << "area " << c.area;
    }
    // Lines and offsets far beyond the int range stop at its ends instead of wrapping.
    QNText far("x");
    d.itsProcessor.placeText(&far, 0, 2000000000, 1000000, 2000000000, 0);
    EXPECT_EQ(d.boxOf(far).top, INT32_MAX);
    d.itsProcessor.placeText(nullptr, 0, 0, 10, 0, 0);
}

// The overlay's line steps and offsets: a "BOLD_" text at 12 in bold 15 and the next at 5 + 2 * 12 = 29 in
// white; a view code in a top corner moves areas 0 and 1 down by size + 16 (38); the ruler's tick length
// + 2 moves the left-middle texts right (12).
TEST_F(AnnotationProcessorTest, OverlayTextsStepAndMoveAsTheirNeighboursAsk) {
    Drawing d(400, 300);
    QNDICOMOverlay& overlay = *d.itsState.getDICOMOverlay();
    overlay.setFontName("Arial");
    overlay.setFontSize(10);
    overlay.addText(0, "BOLD_Same");
    overlay.addText(0, "Same");
    overlay.addText(4, "Left");
    d.itsState.setDICOMTextOverlayShown(true);
    d.itsProcessor.renderDICOMOverlay();
    QNText* first = overlay.getText(0, 0);
    QNText* second = overlay.getText(0, 1);
    EXPECT_EQ(d.boxOf(*first).top, 12);
    EXPECT_EQ(d.boxOf(*second).top, 29);
    EXPECT_EQ(first->getColor(), 0x00FFFFu);
    EXPECT_EQ(second->getColor(), 0xFFFFFFu);
    EXPECT_EQ(d.boxOf(*overlay.getText(4, 0)).left, 0);
    // The bold text is drawn larger than the regular one: its yellow ink is wider and taller.
    const RECT bold = d.inkOf(0x00FFFF, {0, 12, 400, 29});
    const RECT regular = d.inkOf(0xFFFFFF, {0, 29, 400, 50});
    EXPECT_GT(bold.right - bold.left, regular.right - regular.left);
    EXPECT_GT(bold.bottom - bold.top, regular.bottom - regular.top);
    EXPECT_GE(bold.top, 12);
    EXPECT_GE(regular.top, 29);

    QNDICOMOverlay::DisplaySettings settings;
    settings.flags[QNDICOMOverlay::DisplaySettings::kRulerShown] = true;
    settings.values[QNDICOMOverlay::DisplaySettings::kRulerTickLength] = 10;
    overlay.setDisplaySettings(settings);
    d.itsState.getViewCodeOverlay()->setViewCode("LMLO");
    d.itsState.getViewCodeOverlay()->setPosition(1);
    d.itsProcessor.renderDICOMOverlayArea(0);
    d.itsProcessor.renderDICOMOverlayArea(4);
    EXPECT_EQ(d.boxOf(*first).top, 38);
    EXPECT_EQ(d.boxOf(*second).top, 26 + 5 + 24);
    EXPECT_EQ(d.boxOf(*overlay.getText(4, 0)).left, 12);
    // A view code at the bottom moves the bottom areas instead.
    overlay.addText(2, "Bottom");
    d.itsState.getViewCodeOverlay()->setPosition(3);
    d.itsProcessor.renderDICOMOverlayArea(0);
    d.itsProcessor.renderDICOMOverlayArea(2);
    EXPECT_EQ(d.boxOf(*first).top, 12);
    EXPECT_EQ(d.boxOf(*overlay.getText(2, 0)).bottom, 300 - 26);
    expectNone();
}

// A CAD summary in area 1 below three overlay texts of area 1 starts at line index 4.
TEST_F(AnnotationProcessorTest, CADSummaryStartsBelowTheOverlayTextsOfItsArea) {
    Drawing d(400, 300);
    QNDICOMOverlay& overlay = *d.itsState.getDICOMOverlay();
    for (const char* text : {"a", "b", "c"})
        overlay.addText(1, text);
    QNCADMarkingSummaryOverlay& summary = *d.itsState.getCADMarkingSummaryOverlay();
    summary.setPosition(1);
    summary.addTextLine("CAD 1");
    summary.addTextLine("CAD 2");
    d.itsState.setDICOMTextOverlayShown(true);
    d.itsProcessor.renderCADMarkingSummary();
    // Size 10: lh 12; line index 4 is at (4 + 1) * 12.
    EXPECT_EQ(d.boxOf(*summary.getTextLine(0)).top, 60);
    EXPECT_EQ(d.boxOf(*summary.getTextLine(1)).top, 72);
    EXPECT_EQ(summary.getTextLine(0)->getStyle(), 0x122);
    // Without the overlay shown the summary starts at line index 1.
    d.itsState.setDICOMTextOverlayShown(false);
    d.itsProcessor.renderCADMarkingSummary();
    EXPECT_EQ(d.boxOf(*summary.getTextLine(0)).top, 24);
    // An empty summary draws nothing.
    Drawing empty(100, 50);
    empty.itsProcessor.renderCADMarkingSummary();
    EXPECT_EQ(empty.itsSurface.inkBox().right, 0);
    expectNone();
}

// ---- Rulers --------------------------------------------------------------------------------------------------

std::string RulerPicture(const std::function<void(HDC)>& draw, int width, int height) {
    GdiTestSurface surface(width, height);
    HGDIOBJ pen = SelectObject(surface.dc, GetStockObject(WHITE_PEN));
    draw(surface.dc);
    SelectObject(surface.dc, pen);
    return surface.picture();
}

// Four divisions from 10 to 110: ticks at 10, 35, 60, 85 and 110, the first and the last twice as long; a
// ruler of no division or fewer draws its base line only.
TEST_F(AnnotationProcessorTest, RulerTicksFallOnTheirDivisions) {
    QNAnnotationProcessor processor;
    auto segments = [](std::vector<std::vector<int>> lines) {
        return [lines](HDC dc) {
            for (const auto& l : lines) {
                MoveToEx(dc, l[0], l[1], nullptr);
                LineTo(dc, l[2], l[3]);
            }
        };
    };
    EXPECT_EQ(RulerPicture([&](HDC dc) { processor.drawRulerHorizontal(dc, 10, 110, 30, 4, true, 5); }, 120, 50),
              RulerPicture(segments({{10, 30, 110, 30}, {10, 30, 10, 40}, {35, 30, 35, 35}, {60, 30, 60, 35},
                                     {85, 30, 85, 35}, {110, 30, 110, 40}}),
                           120, 50));
    EXPECT_EQ(RulerPicture([&](HDC dc) { processor.drawRulerVertical(dc, 10, 110, 30, 4, false, 5); }, 50, 120),
              RulerPicture(segments({{30, 10, 30, 110}, {30, 10, 20, 10}, {30, 35, 25, 35}, {30, 60, 25, 60},
                                     {30, 85, 25, 85}, {30, 110, 20, 110}}),
                           50, 120));
    // Three divisions of 100: steps of 33.33 truncated.
    EXPECT_EQ(RulerPicture([&](HDC dc) { processor.drawRulerHorizontal(dc, 0, 100, 10, 3, false, 4); }, 120, 30),
              RulerPicture(segments({{0, 10, 100, 10}, {0, 10, 0, 2}, {33, 10, 33, 6}, {66, 10, 66, 6},
                                     {100, 10, 100, 2}}),
                           120, 30));
    for (int divisions : {0, -3}) {
        EXPECT_EQ(RulerPicture([&](HDC dc) { processor.drawRulerHorizontal(dc, 10, 110, 30, divisions, true, 5); },
                               120, 50),
                  RulerPicture(segments({{10, 30, 110, 30}}), 120, 50));
        EXPECT_EQ(RulerPicture([&](HDC dc) { processor.drawRulerVertical(dc, 10, 110, 30, divisions, true, 5); },
                               50, 120),
                  RulerPicture(segments({{30, 10, 30, 110}}), 50, 120));
    }
    processor.drawRulerHorizontal(nullptr, 0, 10, 0, 1, true, 1);
    processor.drawRulerVertical(nullptr, 0, 10, 0, 1, true, 1);
    const std::vector<LogLine> logged = lines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].text, "QNAnnotationProcessor::drawRulerHorizontal : Invalid Argument theHdc == NULL.");
    EXPECT_EQ(logged[1].text, "QNAnnotationProcessor::drawRulerVertical : Invalid Argument theHdc == NULL.");
}

// ---- Texts of the image-number line and the magnifier ------------------------------------------------------

// The line's parts come left to right without overlap; the intent text starts five blank widths after the
// end of the second status text.
TEST_F(AnnotationProcessorTest, ImageNumberLinePartsFollowEachOther) {
    Drawing d(800, 100);
    d.itsState.setStatusText("IM: 12");
    QNText caption("LOSSY 10:1");
    caption.setColor(0x00FF00);
    d.itsState.setLossyCompressionAnnotation(&caption);
    d.itsState.setSecondStatusText("SE: 3");
    d.itsState.setPresentationIntentText("NOT FOR DIAGNOSTIC");
    d.itsState.setPresentationIntentTextColor(0x0000FF);
    d.itsProcessor.renderImageNumber();
    const RECT all{0, 0, 800, 100};
    const RECT white = d.inkOf(0xFFFFFF, all), green = d.inkOf(0x00FF00, all), red = d.inkOf(0x0000FF, all);
    ASSERT_GT(white.right, 0);
    ASSERT_GT(green.right, 0);
    ASSERT_GT(red.right, 0);
    // The second status text is white too: the white ink reaches past the caption.
    EXPECT_LT(white.left, green.left);
    EXPECT_GT(white.right, green.right);
    EXPECT_GT(red.left, white.right);
    // Measured in the annotation font, the intent starts where the widths add up.
    HFONT font = d.itsProcessor.createFont("Arial", 16);
    HGDIOBJ previous = SelectObject(d.itsSurface.dc, font);
    auto width = [&](const char* s) {
        SIZE size;
        GetTextExtentPoint32A(d.itsSurface.dc, s, static_cast<int>(std::strlen(s)), &size);
        return static_cast<int>(size.cx);
    };
    const int secondEnd = white.right;
    SelectObject(d.itsSurface.dc, previous);
    DeleteObject(font);
    EXPECT_GE(red.left - secondEnd, width("     ") - 2);
    EXPECT_EQ(d.inkOf(0x0000FF, all).top, red.top);
    for (const RECT& r : {white, green, red})
        EXPECT_LT(r.bottom, 30);
    expectNone();
}

// "%0.2f x" up to a zoom of 9.5, "Full Res" above it; the text inverts what lies under it (drawn twice it is
// gone), in the glass's box by its type.
TEST_F(AnnotationProcessorTest, ZoomTextShowsTheFactorUpToFullResolution) {
    struct Case {
        double zoom;
        int type;
        const char* text;
        RECT box;
    };
    const Case cases[] = {
        {9.5, 1, "9.50 x", {100, 50, 300, 250}},
        {9.51, 1, "Full Res", {100, 50, 300, 250}},
        {2.0, 0, "2.00 x", {150, 66, 300, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Drawing d(400, 300);
        auto glass = std::make_unique<QNMagnifyGlass>();
        glass->left = 100;
        glass->top = 50;
        glass->right = 300;
        glass->bottom = 250;
        glass->zoomFactor = c.zoom;
        glass->type = c.type;
        d.itsState.setMagnifyGlass(std::move(glass));
        d.itsProcessor.renderMagnifyGlassZoomFactorText();
        const std::vector<BYTE> drawn = d.itsSurface.snapshot();

        // The same text filled through XOR from its glyph path by hand.
        GdiTestSurface expected(400, 300, 24, kGround);
        HFONT font = CreateFontA(20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Dialog");
        HGDIOBJ previous = SelectObject(expected.dc, font);
        RECT box = c.box;
        BeginPath(expected.dc);
        DrawTextA(expected.dc, c.text, -1, &box, 0x120);
        EndPath(expected.dc);
        SetROP2(expected.dc, R2_XORPEN);
        HBRUSH brush = CreateSolidBrush(0xFFFFFF);
        HGDIOBJ oldBrush = SelectObject(expected.dc, brush);
        FillPath(expected.dc);
        SelectObject(expected.dc, oldBrush);
        DeleteObject(brush);
        SelectObject(expected.dc, previous);
        DeleteObject(font);
        EXPECT_EQ(drawn, expected.snapshot());
        EXPECT_NE(drawn, GdiTestSurface(400, 300, 24, kGround).snapshot());

        d.itsProcessor.renderMagnifyGlassZoomFactorText();
        EXPECT_EQ(d.itsSurface.snapshot(), GdiTestSurface(400, 300, 24, kGround).snapshot());
    }
    expectNone();
}

// Texts in the shadow mode: white glyphs with a black copy one pixel left and down; an opaque text on black.
TEST_F(AnnotationProcessorTest, ShadowedAndOpaqueTexts) {
    Drawing d(200, 60);
    QNText text("Shadow");
    text.setBoundingBox(20, 10, 200, 60);
    text.setStyle(0x120);
    text.setColor(0x00FFFF);
    QNShadowMode::set(true);
    d.itsProcessor.renderText(&text, false);
    const RECT white = d.inkOf(0xFFFFFF, {0, 0, 200, 60});
    const RECT black = d.inkOf(0x000000, {0, 0, 200, 60});
    EXPECT_EQ(d.inkOf(0x00FFFF, {0, 0, 200, 60}).right, 0);
    EXPECT_EQ(black.left, white.left - 1);
    EXPECT_EQ(black.bottom, white.bottom + 1);
    // The text colour the annotation changed is given back.
    EXPECT_EQ(GetTextColor(d.itsSurface.dc), 0x000000u);

    QNShadowMode::set(false);
    Drawing o(200, 60);
    text.setOpaqueBackground(true);
    SetTextColor(o.itsSurface.dc, 0x123456);
    o.itsProcessor.renderText(&text, false);
    // The line's cell is filled black around the glyphs.
    const RECT cell = o.inkOf(0x000000, {0, 0, 200, 60}), glyphs = o.inkOf(0x00FFFF, {0, 0, 200, 60});
    EXPECT_EQ(cell.top, 10);
    EXPECT_LT(cell.top, glyphs.top);
    EXPECT_LE(cell.left, glyphs.left);
    EXPECT_GT(cell.bottom, glyphs.bottom);
    EXPECT_EQ(GetTextColor(o.itsSurface.dc), 0x123456u);
    EXPECT_EQ(GetBkMode(o.itsSurface.dc), TRANSPARENT);
    expectNone();
}

// ---- Shapes, icons and XOR -------------------------------------------------------------------------------------

// A point of an unknown shape is reported and the rest are still drawn; a transparent icon copies its
// pixels but the pure red ones.
TEST_F(AnnotationProcessorTest, UnknownPointsAreSkippedAndIconsKeepTheirKeyColour) {
    Drawing d(100, 60);
    QNAnnotationCollection& graphics = *d.itsState.getAnnotationCollection(QNPresentationState::kAnnotations);
    graphics.addAnnotation(Point(10, 10, 5, 4, 1, 0x00FFFF));
    graphics.addAnnotation(Point(30, 10, 1, 4, 1, 0x00FFFF));
    graphics.addAnnotation(new QNIcon(50, 30, 20, 10, IconBitmap(), false));
    ASSERT_TRUE(d.apply());
    expectOnly(1, "QNAnnotationProcessor::renderPoint: Invalid Point type.");
    // The upright cross: 7 + 7 pixels less the end pixels, the centre once.
    EXPECT_EQ(d.inkOf(0x00FFFF, {20, 0, 40, 20}).left, 27);
    int icon = 0, kept = 0;
    for (int y = 30; y < 40; ++y)
        for (int x = 50; x < 70; ++x) {
            const COLORREF c = GetPixel(d.itsSurface.dc, x, y);
            icon += c != kGround;
            kept += c == kGround && x - 50 == 2 * (y - 30);
            EXPECT_NE(c, 0x0000FFu);
        }
    EXPECT_EQ(icon, 200 - 10);
    EXPECT_EQ(kept, 10);
    // An icon wider than its bitmap copies only the bitmap; one without a bitmap is reported.
    QNIcon wide(0, 0, 1000000, 1000000, IconBitmap(), false);
    d.itsProcessor.renderIcon(&wide);
    QNIcon empty(0, 0, 5, 5, nullptr, true);
    d.itsProcessor.renderIcon(&empty);
    expectOnly(2, "QNAnnotationProcessor::renderIcon : Invalid Data aBitmapXOR == NULL.");
}

// The cross-reference lines and the 3D cursor are drawn with XOR: twice drawn, the bitmap is as it was.
TEST_F(AnnotationProcessorTest, XorDrawingTwiceRestoresTheBitmap) {
    Drawing d(1024, 1024);
    Fill(d.itsState);
    ASSERT_TRUE(d.apply());
    const std::vector<BYTE> before = d.itsSurface.snapshot();
    ASSERT_TRUE(d.itsProcessor.drawThreeDCursor(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    const std::vector<BYTE> once = d.itsSurface.snapshot();
    EXPECT_NE(once, before);
    ASSERT_TRUE(d.itsProcessor.drawThreeDCursor(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    EXPECT_EQ(d.itsSurface.snapshot(), before);
    ASSERT_TRUE(d.itsProcessor.drawCrossReferenceLine(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    EXPECT_NE(d.itsSurface.snapshot(), before);
    EXPECT_EQ(GetTextColor(d.itsSurface.dc), 0xFF0080u);
    ASSERT_TRUE(d.itsProcessor.drawCrossReferenceLine(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    EXPECT_EQ(d.itsSurface.snapshot(), before);
    EXPECT_EQ(GetROP2(d.itsSurface.dc), R2_COPYPEN);
    lines();

    EXPECT_FALSE(d.itsProcessor.drawThreeDCursor(&d.itsImage.image, nullptr, &d.itsDc, true));
    EXPECT_FALSE(d.itsProcessor.drawCrossReferenceLine(&d.itsImage.image, &d.itsState, nullptr, true));
    const std::vector<LogLine> logged = lines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], (LogLine{1, "QNAnnotationProcessor::create : Invalid Data itsPresentationState == NULL || "
                                     "itsDeviceContext == NULL."}));
    EXPECT_FALSE(d.itsProcessor.apply1(nullptr, &d.itsState, &d.itsDc));
}

// ---- Failures and bad input --------------------------------------------------------------------------------

// Without fonts every text step draws nothing (the zoom text says so) and the shapes are still drawn.
TEST_F(AnnotationProcessorTest, WithoutFontsTheShapesAreStillDrawn) {
    Drawing d(1024, 1024);
    Fill(d.itsState);
    GdiFaults::arm(GdiFault::Font);
    ASSERT_TRUE(d.apply());
    GdiFaults::clearAll();
    const std::vector<LogLine> logged = lines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged[0], (LogLine{1, "QNAnnotationProcessor::renderMagnifyGlassZoomFactorText: Failed to create a new "
                                     "font. Error Code 8"}));
    // The ruler needs its font too; the graphic annotations do not.
    EXPECT_EQ(d.inkOf(0xFFFFFF, {980, 290, 1000, 710}).right, 0);
    EXPECT_GT(d.inkOf(0xFF8000, {140, 550, 410, 710}).right, 0);
    // Pens that cannot be made: the shapes use the pen the context holds.
    GdiFaults::arm(GdiFault::Pen);
    EXPECT_TRUE(d.apply());
    lines();
}

// Annotations far off the bitmap, absurd sizes, texts of 10 000 characters, rulers of no division and an
// empty CAD summary: drawn as far as visible, never out of bounds (AddressSanitizer watches), quickly.
TEST_F(AnnotationProcessorTest, BadInputIsClippedOrSkipped) {
    Drawing d(256, 256);
    const int far = 1000000;
    QNAnnotationCollection& graphics = *d.itsState.getAnnotationCollection(QNPresentationState::kAnnotations);
    graphics.addAnnotation(Line(-far, -far, far, far, 0x00FFFF, 3));
    QNLine* marked = Line(far, far, far, far, 0x00FFFF);
    marked->setShowEndMarkers(true);
    marked->setShowArrow(true);
    graphics.addAnnotation(marked);
    QNLine* extreme = Line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0x00FFFF);
    extreme->setShowEndMarkers(true);
    extreme->setShowArrow(true);
    extreme->setArrowSize(INT32_MAX);
    graphics.addAnnotation(extreme);
    auto* ellipse = new QNEllipse();
    ellipse->setCoordinates(-far, -far, far, far);
    graphics.addAnnotation(ellipse);
    graphics.addAnnotation(Point(INT32_MAX, INT32_MIN, 3, INT32_MAX, 1, 0x00FFFF));
    graphics.addAnnotation(Point(INT32_MIN, 0, 0, 4, INT32_MAX, 0x00FFFF));
    graphics.addAnnotation(Point(INT32_MAX, INT32_MAX, 1, 4, 1, 0x00FFFF));
    auto* rectangle = new QNRectangle();
    rectangle->setTop(-far);
    rectangle->setLeft(-far);
    rectangle->setBottom(far);
    rectangle->setRight(far);
    graphics.addAnnotation(rectangle);
    graphics.addAnnotation(new QNIcon(INT32_MAX - 5, INT32_MAX - 5, 20, 10, IconBitmap(), false));
    graphics.addAnnotation(new QNIcon(-far, -far, -5, -5, IconBitmap(), false));
    const std::string longText(10000, 'W');
    graphics.addAnnotation(Text(longText.c_str(), {-far, -far, far, far}, 293, 0x00FFFF));
    graphics.addAnnotation(Text(longText.c_str(), {0, 0, 256, 256}, 260, 0x00FFFF));
    d.itsState.setStatusText(longText.c_str());
    d.itsState.setSecondStatusText(longText.c_str());
    QNDICOMOverlay& overlay = *d.itsState.getDICOMOverlay();
    overlay.setFontName(RWCString(std::string(200, 'F').c_str()));
    overlay.setFontSize(INT32_MAX);
    for (int area = 0; area < 8; ++area)
        overlay.addText(area, RWCString(("BOLD_" + longText).c_str()));
    QNDICOMOverlay::DisplaySettings settings;
    using S = QNDICOMOverlay::DisplaySettings;
    settings.flags[S::kRulerShown] = true;
    settings.values[S::kVerticalRulerTopY] = -far;
    settings.values[S::kVerticalRulerLength] = INT32_MAX;
    settings.values[S::kHorizontalRulerLeftX] = far;
    settings.values[S::kHorizontalRulerLength] = -far;
    settings.values[S::kRulerDivisions] = 0;
    settings.values[S::kRulerTickLength] = INT32_MAX;
    overlay.setDisplaySettings(settings);
    d.itsState.setDICOMTextOverlayShown(true);
    d.itsState.getViewCodeOverlay()->setViewCode(RWCString(longText.c_str()));
    d.itsState.getViewCodeOverlay()->setPosition(77);
    d.itsState.getCADMarkingSummaryOverlay()->setPosition(-4);
    auto glass = std::make_unique<QNMagnifyGlass>();
    glass->left = INT32_MIN;
    glass->top = INT32_MIN;
    glass->right = INT32_MAX;
    glass->bottom = INT32_MAX;
    glass->zoomFactor = 1e300;
    d.itsState.setMagnifyGlass(std::move(glass));
    ASSERT_TRUE(d.apply());
    EXPECT_TRUE(d.itsProcessor.drawThreeDCursor(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    lines();
    // The diagonal line crosses the whole bitmap.
    EXPECT_EQ(GetPixel(d.itsSurface.dc, 128, 128), 0x00FFFFu);
    // A ruler of many divisions ends.
    QNAnnotationProcessor processor;
    GdiTestSurface surface(64, 64);
    processor.drawRulerHorizontal(surface.dc, INT32_MIN, INT32_MAX, 10, 100000, true, INT32_MAX);
}

// ---- The scene -------------------------------------------------------------------------------------------------

std::string GoldenPath(const char* name) { return std::string(QN_RASTRO_TEST_DATA) + "/annotations/" + name; }

// The surface's pixels, blue-green-red without row padding.
std::vector<std::uint8_t> Pixels(const GdiTestSurface& surface) {
    std::vector<std::uint8_t> packed;
    packed.reserve(static_cast<std::size_t>(surface.width) * surface.height * 3);
    for (int y = 0; y < surface.height; ++y)
        packed.insert(packed.end(), surface.bits + static_cast<std::ptrdiff_t>(y) * surface.stride,
                      surface.bits + static_cast<std::ptrdiff_t>(y) * surface.stride + surface.width * 3);
    return packed;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& bgr) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGR;
    return png_image_write_to_file(&image, path.c_str(), 0, bgr.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& bgr) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGR;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    bgr.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, bgr.data(), 0, nullptr) != 0;
}

// The scene drawn as the canvas renderer composes it: the annotations, then the cross-reference lines and the
// 3D cursor with XOR.
std::vector<std::uint8_t> DrawScene(bool texts, bool shadow, QNPresentationState* keep = nullptr) {
    Drawing d(1024, 1024);
    QNShadowMode::set(shadow);
    Fill(d.itsState, texts);
    EXPECT_TRUE(d.apply());
    EXPECT_TRUE(d.itsProcessor.drawCrossReferenceLine(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    EXPECT_TRUE(d.itsProcessor.drawThreeDCursor(&d.itsImage.image, &d.itsState, &d.itsDc, true));
    if (keep) {
        // The boxes the drawing gave the texts, copied out.
        QNDICOMOverlay& from = *d.itsState.getDICOMOverlay();
        QNDICOMOverlay& to = *keep->getDICOMOverlay();
        for (int area = 0; area < 8; ++area)
            for (int i = 0; i < from.getTextCount(area); ++i)
                from.getText(area, i)->copy(to.getText(area, i));
        d.itsState.getViewCodeOverlay()->getViewCode()->copy(keep->getViewCodeOverlay()->getViewCode());
        QNCADMarkingSummaryOverlay& summary = *d.itsState.getCADMarkingSummaryOverlay();
        for (int i = 0; i < summary.getTextLineCount(); ++i)
            summary.getTextLine(i)->copy(keep->getCADMarkingSummaryOverlay()->getTextLine(i));
    }
    QNShadowMode::set(false);
    return Pixels(d.itsSurface);
}

struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

class AnnotationSceneTest : public AnnotationProcessorTest, public ::testing::WithParamInterface<bool> {};

// Every text of the scene lands where its placement puts it, and the rest of the picture, the geometry,
// equals the golden picture to the pixel; in the shadow mode every shape has its black, wider shadow and
// every text a black copy one pixel left and down.
TEST_P(AnnotationSceneTest, SceneMatchesItsGoldenPictureAndPlacesItsTexts) {
    const bool shadow = GetParam();
    QNPresentationState placed;
    Fill(placed);
    const std::vector<std::uint8_t> scene = DrawScene(true, shadow, &placed);
    const std::vector<std::uint8_t> bare = DrawScene(false, shadow);
    lines();
    const int w = 1024, h = 1024;
    // The texts' ink: what differs from the scene drawn with empty texts, grown by a pixel.
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(w) * h), masked(ink.size());
    for (std::size_t i = 0; i < ink.size(); ++i)
        ink[i] = std::memcmp(&scene[3 * i], &bare[3 * i], 3) != 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[static_cast<std::size_t>(y) * w + x])
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            masked[static_cast<std::size_t>(y + dy) * w + x + dx] = 1;

    const std::string path = GoldenPath(shadow ? "scene-shadow.png" : "scene.png");
    if (std::getenv("QN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WritePng(path, w, h, scene)) << path;
    }
    int gw = 0, gh = 0;
    std::vector<std::uint8_t> golden;
    ASSERT_TRUE(ReadPng(path, gw, gh, golden)) << path;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (!masked[i] && std::memcmp(&scene[3 * i], &golden[3 * i], 3) != 0 && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
    // The geometry is there: the texts take only a small part of what is drawn.
    int drawn = 0, text = 0;
    for (std::size_t i = 0; i < ink.size(); ++i) {
        drawn += scene[3 * i] != 64 || scene[3 * i + 1] != 64 || scene[3 * i + 2] != 64;
        text += ink[i];
    }
    EXPECT_GT(drawn - text, 5000);

    // Each placed text's ink starts at its box's anchored edges: left or right, top or bottom.
    auto inkIn = [&](int left, int top, int right, int bottom) {
        InkBox box;
        for (int y = std::max(0, top); y < std::min(h, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(w, right); ++x)
                if (ink[static_cast<std::size_t>(y) * w + x]) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    };
    auto check = [&](const QNText& text, const std::string& name) {
        SCOPED_TRACE(name + " \"" + text.getText().data() + "\"");
        RECT b;
        text.getBoundingBox(b.left, b.top, b.right, b.bottom);
        const UINT format = static_cast<UINT>(text.getStyle());
        const bool right = format & kRight, bottom = format & kBottom;
        // A window of the first glyphs at the anchored corner, as high as the largest font.
        const int x0 = right ? b.right - 40 : b.left, x1 = right ? b.right : b.left + 40;
        const int y0 = bottom ? b.bottom - 30 : b.top, y1 = bottom ? b.bottom : b.top + 30;
        const InkBox box = inkIn(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        ASSERT_FALSE(box.empty());
        if (right) {
            EXPECT_LE(b.right - box.right, 4);
        } else {
            EXPECT_LE(box.left - b.left, 4);
        }
        // A text's shadow lies one pixel left and down.
        const int slack = shadow ? 1 : 0;
        EXPECT_GE(box.left, b.left - slack);
        if (bottom) {
            EXPECT_LE(box.bottom, b.bottom + slack);
            EXPECT_LE(b.bottom - box.bottom, 8);
        } else {
            EXPECT_GE(box.top, b.top);
            EXPECT_LE(box.top - b.top, 10);
        }
    };
    QNDICOMOverlay& overlay = *placed.getDICOMOverlay();
    for (int area = 0; area < 8; ++area)
        for (int i = 0; i < overlay.getTextCount(area); ++i)
            check(*overlay.getText(area, i), "area " + std::to_string(area));
    check(*placed.getViewCodeOverlay()->getViewCode(), "view code");
    for (int i = 0; i < placed.getCADMarkingSummaryOverlay()->getTextLineCount(); ++i)
        check(*placed.getCADMarkingSummaryOverlay()->getTextLine(i), "summary");
    // The summary of area 2 lies below the overlay's two texts there: line indices 3 and 4.
    RECT first;
    placed.getCADMarkingSummaryOverlay()->getTextLine(0)->getBoundingBox(first.left, first.top, first.right,
                                                                          first.bottom);
    EXPECT_EQ(first.bottom, 1024 - 3 * 14 - 0);
    // The image-number line on the top row, from x = 0.
    const InkBox number = inkIn(0, 0, 700, 19);
    ASSERT_FALSE(number.empty());
    EXPECT_LE(number.left, 2);
}

INSTANTIATE_TEST_SUITE_P(ShadowMode, AnnotationSceneTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Shadowed" : "Plain"; });

} // namespace
