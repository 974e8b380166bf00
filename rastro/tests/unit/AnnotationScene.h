/*
 * Builds one fixed scene by filling a caller's presentation state through its setters, overlays
 * and annotation collections. Small factories allocate a line, text or point, set its properties
 * and return a raw pointer, which the fill routine hands straight to a collection and never
 * deletes. Coordinates are literals that reach column 1023 and row 960, so a smaller image would
 * lose part of the scene. Nothing already in the state is cleared, so each picture to be compared
 * needs its own state.
 */
#pragma once

// A presentation state that holds every kind of annotation the renderer draws, for the annotation
// processor's tests and its benchmark: the magnifier's zoom text, the image-number line with a coloured
// lossy-compression caption and a presentation intent, the view code, the DICOM text overlay in all eight
// areas with styled texts and both rulers, cut lines, graphic annotations of every shape with a transparent
// icon and texts, spine labels, CAD markings with their summary, cross-reference lines and a 3D cursor.
// Placed for an image of 1024 columns and at least 1024 rows.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "rastro/drawing/QNAnnotation.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNDICOMOverlay.h"
#include "rastro/drawing/QNEllipse.h"
#include "rastro/drawing/QNIcon.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNMGViewCodeOverlay.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNRectangle.h"
#include "rastro/drawing/QNText.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/presentation/QNPresentationState.h"

namespace annotation_scene {

// A 20 x 10 icon bitmap: a blue frame, a green inside and a pure red (transparent) diagonal.
inline HBITMAP IconBitmap() {
    // Zero initialisation also leaves biCompression at 0, which is BI_RGB, and biSizeImage at 0,
    // which GDI accepts for uncompressed bitmaps.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 20;
    // A negative height makes the bitmap top-down, so row 0 of the loop below is the top row in
    // memory.
    info.bmiHeader.biHeight = -10;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap handle: bits stays valid until the bitmap is deleted
    // and must not be freed separately.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* bytes = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // DIB rows are padded to a multiple of 4 bytes. Here 20 pixels of 3 bytes give 60,
            // which needs no padding; another width could need a rounded-up stride.
            std::uint8_t* p = bytes + y * 60 + 3 * x;
            const bool frame = x == 0 || y == 0 || x == 19 || y == 9;
            // The key colour wins over the frame where they meet: (0,0) and (18,9) lie on the
            // border but become red. The diagonal moves two columns per row, so (4,2) is red while
            // (5,2) is green.
            const bool key = x == 2 * y;
            p[0] = key ? 0 : frame ? 255 : 0;  // blue
            p[1] = key ? 0 : frame ? 0 : 200;  // green
            p[2] = key ? 255 : 0;              // red
        }
    return bitmap;
}

// Style is a GDI pen style, and the default 0 is PS_SOLID. Colours are COLORREF values in
// 0x00BBGGRR order, so 0x0000FF is red and 0x00FFFF is yellow.
inline QNLine* Line(int x1, int y1, int x2, int y2, COLORREF color, int thickness = 1, int style = 0) {
    auto* line = new QNLine();
    line->setStartX(x1);
    line->setStartY(y1);
    line->setEndX(x2);
    line->setEndY(y2);
    line->setColor(color);
    line->setThickness(thickness);
    line->setStyle(style);
    return line;
}

inline QNText* Text(const char* text, RECT box, int format, COLORREF color) {
    auto* annotation = new QNText(text);
    annotation->setBoundingBox(box.left, box.top, box.right, box.bottom);
    annotation->setStyle(format);
    annotation->setColor(color);
    return annotation;
}

inline QNPoint* Point(int x, int y, int shape, int size, int thickness, COLORREF color) {
    auto* point = new QNPoint();
    point->setX(x);
    point->setY(y);
    point->setShape(shape);
    point->setSize(size);
    point->setThickness(thickness);
    point->setColor(color);
    return point;
}

// Fills the state. With texts off, every text is empty (the shapes stay where they are): the difference
// between the two pictures is the texts' ink.
inline void Fill(QNPresentationState& state, bool texts = true) {
    // Only the string is swapped for an empty one. Every object is still created and added, so
    // both variants hold the same number of items at the same places.
    auto t = [texts](const char* text) { return texts ? text : ""; };
    auto glass = std::make_unique<QNMagnifyGlass>();
    // The edges and the size must agree: 800 - 600 and 760 - 560 are both 200. The offsets start
    // equal to the top left corner.
    glass->left = glass->xOffset = 600;
    glass->top = glass->yOffset = 560;
    glass->right = 800;
    glass->bottom = 760;
    glass->size = 200;
    glass->zoomFactor = 2.0;
    glass->type = 0;
    state.setMagnifyGlass(std::move(glass));

    state.setStatusText(t("IM: 12/40"));
    QNText caption(t("BOLD_LOSSY 10:1"));
    caption.applyStylePrefix();
    // Set after the style prefix has been applied, so this red is the last colour given to the
    // caption.
    caption.setColor(0x0000FF);
    state.setLossyCompressionAnnotation(&caption);
    state.setSecondStatusText(t("SE: 3"));
    state.setPresentationIntentText(t("NOT FOR DIAGNOSTIC INTERPRETATION"));
    state.setPresentationIntentTextColor(0x0000FF);

    state.getViewCodeOverlay()->setViewCode(texts ? "RCC" : "");
    state.getViewCodeOverlay()->setPosition(1);

    QNDICOMOverlay& overlay = *state.getDICOMOverlay();
    overlay.setFontName("Arial");
    overlay.setFontSize(14);
    const char* areaTexts[8][3] = {
        {"BOLD_Patient A", "ID 123456", "HILITESM_1950-01-01"},
        {"BOLDWHITELG_Hospital", "MG 2026", "HILITE_kVp 28"},
        {"W 4096 L 2048", "BOLDHILITESM_Zoom 1.0", ""},
        {"Thickness 45 mm", "BOLDWHITEREG_Force 100 N", "HILITELG_Angle 0"},
        {"R", "", ""},
        {"Top centre", "", ""},
        {"L", "", ""},
        {"Bottom centre", "BOLDHILITELG_B", ""},
    };
    for (int area = 0; area < 8; ++area)
        for (const char* text : areaTexts[area])
            if (*text)
                overlay.addText(area, texts ? text : "");
    QNDICOMOverlay::DisplaySettings settings;
    using S = QNDICOMOverlay::DisplaySettings;
    // The vertical ruler spans rows 300 to 700 at column 990 and the horizontal one columns 300 to
    // 700 at row 960. Four divisions of a length of 400 come to 100 each.
    settings.values[S::kVerticalRulerX] = 990;
    settings.values[S::kVerticalRulerTopY] = 300;
    settings.values[S::kVerticalRulerLength] = 400;
    settings.values[S::kHorizontalRulerLeftX] = 300;
    settings.values[S::kHorizontalRulerY] = 960;
    settings.values[S::kHorizontalRulerLength] = 400;
    settings.values[S::kRulerDivisions] = 4;
    settings.values[S::kRulerTickLength] = 10;
    settings.flags[S::kHorizontalTicksDown] = false;
    settings.flags[S::kVerticalTicksRight] = false;
    settings.flags[S::kRulerShown] = true;
    overlay.setDisplaySettings(settings);
    state.setDICOMTextOverlayShown(true);

    QNAnnotationCollection& graphics = *state.getAnnotationCollection(QNPresentationState::kAnnotations);
    QNLine* ruler = Line(150, 200, 450, 260, 0x00FFFF, 2);
    ruler->setShowEndMarkers(true);
    graphics.addAnnotation(ruler);
    QNLine* arrow = Line(500, 420, 380, 300, 0x00FF00, 1);
    arrow->setShowArrow(true);
    arrow->setArrowSize(20);
    graphics.addAnnotation(arrow);
    // This setter is the singular setShowEndMarker, a different method from the setShowEndMarkers
    // used for the first line, so the two lines exercise separate options.
    QNLine* marker = Line(150, 330, 330, 330, 0xFF00FF, 1);
    marker->setShowEndMarker(true);
    graphics.addAnnotation(marker);
    // No colour is set here and no thickness on the rectangle below, so both keep their class
    // defaults; setting them would drop those defaults from the scene.
    auto* ellipse = new QNEllipse();
    ellipse->setCoordinates(150, 400, 330, 520);
    ellipse->setThickness(3);
    graphics.addAnnotation(ellipse);
    auto* rectangle = new QNRectangle();
    rectangle->setTop(560);
    rectangle->setLeft(150);
    rectangle->setBottom(700);
    rectangle->setRight(400);
    rectangle->setColor(0xFF8000);
    graphics.addAnnotation(rectangle);
    // One point for each shape value 0 to 3, spaced 40 columns apart on row 600 and ending before
    // the magnifier's left edge at 600.
    graphics.addAnnotation(Point(440, 600, 0, 4, 4, 0x00FFFF));
    graphics.addAnnotation(Point(480, 600, 1, 4, 1, 0x00FFFF));
    graphics.addAnnotation(Point(520, 600, 2, 4, 1, 0x00FFFF));
    graphics.addAnnotation(Point(560, 600, 3, 9, 2, 0x00FFFF));
    // The 20 and 10 must match the dimensions IconBitmap uses. Each fill creates a new bitmap
    // handle.
    graphics.addAnnotation(new QNIcon(440, 650, 20, 10, IconBitmap(), false));
    graphics.addAnnotation(Text(t("Mass 12.3 mm"), {460, 200, 700, 240}, 293, 0x00FFFF));
    // The line break gives this box two lines of text, unlike the other boxed texts.
    QNText* opaque = Text(t("Area 1.5 cm2\nMean 2048"), {160, 720, 400, 780}, 260, 0x00FFFF);
    opaque->setOpaqueBackground(true);
    graphics.addAnnotation(opaque);

    state.getAnnotationCollection(QNPresentationState::kUnusedAnnotations)
        ->addAnnotation(Line(100, 880, 900, 880, 0xBFC8CB, 1, PS_DOT));

    QNAnnotationCollection& spine = *state.getAnnotationCollection(QNPresentationState::kSpineLabels);
    spine.addAnnotation(Text(t("L1"), {860, 380, 940, 410}, 293, 0xC8808C));
    spine.addAnnotation(Text(t("L2"), {860, 460, 940, 490}, 293, 0xC8808C));
    // The line runs between the two label boxes, which end at row 410 and start at row 460, and
    // extends 10 columns past them on either side.
    spine.addAnnotation(Line(850, 420, 950, 420, 0xC8808C));

    QNAnnotationCollection& cad = *state.getAnnotationCollection(QNPresentationState::kCADMarkings);
    auto* mass = new QNEllipse();
    mass->setCoordinates(620, 250, 700, 330);
    mass->setColor(0xFFFFFF);
    mass->setThickness(2);
    cad.addAnnotation(mass);
    auto* calc = new QNRectangle();
    calc->setTop(250);
    calc->setLeft(720);
    calc->setBottom(310);
    calc->setRight(800);
    calc->setThickness(1);
    calc->setColor(0xFFFFFF);
    cad.addAnnotation(calc);

    QNCADMarkingSummaryOverlay& summary = *state.getCADMarkingSummaryOverlay();
    // Font and size differ from the DICOM overlay's Arial 14, so a mix-up between the two
    // overlays' fonts can show in the picture.
    summary.setFontName("MS Sans Serif");
    summary.setFontSize(12);
    summary.setFontWeight(700);
    summary.setPosition(2);
    summary.addTextLine(t("CAD: 1 mass"));
    summary.addTextLine(t("CAD: 1 calcification cluster"));
    state.setCADMarkingSummaryShown(true);

    QNAnnotationCollection& references = *state.getAnnotationCollection(QNPresentationState::kCrossReferenceLines);
    // The lines run from the first to the last of 1024 columns and slope in opposite directions:
    // 20 rows apart at the left, 60 at the right.
    references.addAnnotation(Line(0, 820, 1023, 800, 0xFF0080, 1));
    references.addAnnotation(Line(0, 840, 1023, 860, 0xFF0080, 1));
    QNAnnotationCollection& cursor = *state.getAnnotationCollection(QNPresentationState::kThreeDCursor);
    // Two lines crossing at (920, 600), with arms of 40 pixels each way.
    cursor.addAnnotation(Line(880, 600, 960, 600, 0x00FF00, 1));
    cursor.addAnnotation(Line(920, 560, 920, 640, 0x00FF00, 1));
}

} // namespace annotation_scene
