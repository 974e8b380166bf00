/*
 * Draws what lies over the image, such as texts, rulers, shapes and icons, into a GDI device
 * context. The entries apply1, drawCrossReferenceLine and drawThreeDCursor store image,
 * presentation state and device context through setDrawingContext; the render methods read them
 * from there, so an entry has to run first. apply2 sets the drawing order, and drawAnnotations
 * picks the method by the annotation's kind. A placed text takes two steps: placeText writes box
 * and format into the QNText, then renderText reads them back and draws. Guard objects restore the
 * fonts and pens they replace.
 */
#include "rastro/processors/QNAnnotationProcessor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "rastro/base/ClampedInt.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/drawing/QNAnnotation.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNDICOMOverlay.h"
#include "rastro/drawing/QNDeviceContext.h"
#include "rastro/drawing/QNEllipse.h"
#include "rastro/drawing/QNFont.h"
#include "rastro/drawing/QNIcon.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNMGViewCodeOverlay.h"
#include "rastro/drawing/QNMemoryDeviceContext.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNRectangle.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/drawing/QNText.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/image/QNImage.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/presentation/QNPresentationState.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// A COLORREF holds red in its lowest byte, so this is pure red, not blue; renderIcon leaves out
// pixels of this colour.
constexpr COLORREF kTransparentKey = 0x0000FF;
constexpr int kBold = 700;

// A font selected into a device context while the object lives, then deselected and deleted. A font that
// could not be made selects nothing.
class SelectedFont {
public:
    // Takes over the font handle: callers create the font inside the call, and this object alone
    // deletes it.
    SelectedFont(HDC hdc, HFONT font) : itsHdc(hdc), itsFont(font), itsPrevious(font ? SelectObject(hdc, font) : nullptr) {}
    ~SelectedFont() {
        if (itsFont) {
            // The old font goes back first, since a GDI object must not be deleted while it is
            // selected.
            SelectObject(itsHdc, itsPrevious);
            DeleteObject(itsFont);
        }
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    explicit operator bool() const { return itsFont != nullptr; }

private:
    HDC itsHdc;
    HFONT itsFont;
    HGDIOBJ itsPrevious;
};

// The pen of a shape: made from the annotation's style, width and colour (white under XOR, with the XOR
// mix mode) and selected while the object lives; both are restored and the pen deleted when it goes.
class ShapePen {
public:
    ShapePen(HDC hdc, const QNAnnotation& shape, bool xorPen) : itsHdc(hdc), itsXor(xorPen) {
        // White through XOR inverts each pixel, so 0x204060 becomes 0xDFBF9F, and the same stroke
        // drawn again restores it.
        if (itsXor)
            itsRop = SetROP2(hdc, R2_XORPEN);
        // GDI draws dashed and dotted styles only at a width of 1 or less; a thicker pen comes out
        // solid.
        itsPen = CreatePen(shape.getStyle(), shape.getThickness(), itsXor ? kWhite : shape.getColor());
        // Without a pen the shape is still drawn, with whichever pen the context holds.
        if (itsPen)
            itsPrevious = SelectObject(hdc, itsPen);
    }
    ~ShapePen() {
        if (itsXor)
            SetROP2(itsHdc, itsRop);
        if (itsPen) {
            SelectObject(itsHdc, itsPrevious);
            DeleteObject(itsPen);
        }
    }
    ShapePen(const ShapePen&) = delete;
    ShapePen& operator=(const ShapePen&) = delete;

private:
    HDC itsHdc;
    bool itsXor;
    int itsRop = 0;
    HPEN itsPen = nullptr;
    HGDIOBJ itsPrevious = nullptr;
};

// Adds in 64 bits, so two int operands cannot overflow before ClampedInt narrows the result.
int Sum(std::int64_t a, std::int64_t b) { return ClampedInt(a + b); }

// The font and line step of a DICOM overlay text of a style class: bold or regular, size s + delta.
struct OverlayStyle {
    // False for a class outside 0 to 10; no font of its own is then chosen for the text.
    bool known;
    bool bold;
    int delta;
};

// The step is added to the overlay's or the annotation font size: at size 20, class 4 gives bold
// 25 and class 9 regular 15.
OverlayStyle StyleOf(int styleClass) {
    switch (styleClass) {
    case 0:
    case 6:
        return {true, false, 0};
    case 1:
    case 4:
    case 7:
        return {true, true, 5};
    case 2:
    case 8:
        return {true, true, -5};
    case 3:
    case 5:
        return {true, true, 0};
    case 9:
        return {true, false, -5};
    case 10:
        return {true, false, 5};
    default:
        return {false, false, 0};
    }
}

// Which of the six overlay fonts (regular s + 5, s, s - 5, bold s + 5, s, s - 5) a style takes.
int FontIndexOf(const OverlayStyle& style) { return (style.bold ? 3 : 0) + (style.delta > 0 ? 0 : style.delta == 0 ? 1 : 2); }

} // namespace

QNAnnotationProcessor::QNAnnotationProcessor()
    : itsDeviceContext(nullptr), itsSourceImage(nullptr), itsPresentationState(nullptr) {
    setClassName("QNAnnotationProcessor");
}

QNAnnotationProcessor::~QNAnnotationProcessor() = default;

// Keeps the pointers as given, so all three must outlive the drawing. The entries call this before
// they test for null, so a refused call replaces the earlier context too.
void QNAnnotationProcessor::setDrawingContext(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                                              QNDeviceContext* theDeviceContext) {
    itsSourceImage = theSourceImage;
    itsPresentationState = thePresentationState;
    itsDeviceContext = theDeviceContext;
}

HDC QNAnnotationProcessor::hdc() const { return itsDeviceContext ? itsDeviceContext->getHandle() : nullptr; }

// Without an image both extents are 0, and boxes that reach to the image's edge shrink
// accordingly.
int QNAnnotationProcessor::imageWidth() const { return itsSourceImage ? itsSourceImage->getWidth() : 0; }

int QNAnnotationProcessor::imageHeight() const { return itsSourceImage ? itsSourceImage->getHeight() : 0; }

HFONT QNAnnotationProcessor::createFont(const RWCString& theFace, int theSize, int theWeight) const {
    // A positive height asks GDI for the cell height, internal leading included. A weight of 0
    // leaves the weight to the font mapper. The caller owns the handle.
    return CreateFontA(theSize, 0, 0, 0, theWeight, 0, 0, 0, 0, 0, 0, 0, 0, theFace.data());
}

HFONT QNAnnotationProcessor::createFont(const QNFont* theFont) const {
    // The null result can go straight into SelectedFont, which then leaves the context's font in
    // place.
    if (!theFont) {
        logWarning("createFont: Invalid Argument theFont == NULL");
        return nullptr;
    }
    return createFont(theFont->getFaceName(), theFont->getSize(), theFont->getWeight());
}

// Measures with the font selected at that moment, so it has to run before the guard of the drawing
// font ends. A failure counts as width 0, and the next text of a row starts at the same x.
int QNAnnotationProcessor::measure(const RWCString& theString) const {
    SIZE extent{0, 0};
    if (!GetTextExtentPoint32A(hdc(), theString.data(), static_cast<int>(theString.length()), &extent))
        return 0;
    return extent.cx;
}

// Placing ------------------------------------------------------------------------------------------------

void QNAnnotationProcessor::placeText(QNText* theText, int theArea, int theLine, int theSize, int theOffset,
                                      int theExtraOffset) {
    if (!theText)
        return;
    // All positions are worked out in 64 bits and clamped once at the end, so large line numbers
    // or sizes do not wrap around.
    const std::int64_t w = imageWidth(), h = imageHeight();
    const std::int64_t i = theLine, s = theSize, v = theOffset, d = theExtraOffset;
    // The line height is 1.2 times the font size without its fraction: size 16 gives 19.
    const std::int64_t lh = Truncated(static_cast<double>(theSize) * 1.2);
    std::int64_t left = 0, top = 0, right = w, bottom = h;
    UINT format = kPlacedFormat;
    switch (theArea) {
    case 0:
    case 1:
        top = v + (i + 1) * lh;
        format |= theArea == 1 ? kRight : 0;
        break;
    case 2:
    case 3:
        bottom = h - i * lh - v;
        format |= kBottom | (theArea == 3 ? kRight : 0);
        break;
    // Left side, centred on the height: at height 512 and size 16 the top is 256 - 8 = 248. The
    // line number is not used, so several texts here share one place. The extra offset moves the
    // text in from the left edge.
    case 4:
        left = d;
        top = h / 2 - s / 2;
        break;
    // Top middle: the box starts 3 pixels left of the centre. Lines count from the very top, and
    // neither offset applies.
    case 5:
        left = w / 2 - 3;
        top = i * lh;
        break;
    case 6:
        // Right side, at the same height as area 4 but without the extra offset.
        top = h / 2 - s / 2;
        format |= kRight;
        break;
    // Bottom middle, growing upwards; here the extra offset lifts the text from the lower edge.
    case 7:
        left = w / 2 - 2;
        bottom = h - i * lh - d;
        format |= kBottom;
        break;
    // An unknown area gets an empty box and no format flags.
    default:
        left = top = right = bottom = 0;
        format = 0;
        break;
    }
    theText->setBoundingBox(ClampedInt(left), ClampedInt(top), ClampedInt(right), ClampedInt(bottom));
    theText->setStyle(static_cast<int>(format));
}

// Texts --------------------------------------------------------------------------------------------------

void QNAnnotationProcessor::renderText(QNText* theText, bool theOutlined) {
    // Unless outlined, the text is drawn with the font the caller has selected; its box and format
    // must have been set beforehand.
    if (!theText || !itsDeviceContext)
        return;
    QNDeviceContext& dc = *itsDeviceContext;
    const HDC handle = hdc();
    const bool opaque = theText->isOpaqueBackground();
    int oldMode = 0;
    COLORREF oldBackground = 0;
    // Mode and background colour are saved, because the same context serves the texts drawn
    // afterwards, which expect a transparent background.
    if (opaque) {
        oldMode = SetBkMode(handle, OPAQUE);
        oldBackground = SetBkColor(handle, kBlack);
    }
    const RWCString text = theText->getText();
    RECT box;
    theText->getBoundingBox(box.left, box.top, box.right, box.bottom);
    const UINT format = static_cast<UINT>(theText->getStyle());
    // This branch uses neither the text's own colour nor, once the fixed font is made, the font
    // the caller selected.
    if (theOutlined) {
        // The glyphs become a path that is filled with white through XOR: they invert what lies below.
        SelectedFont font(handle, createFont("Dialog", 20, kBold));
        const COLORREF oldText = SetTextColor(handle, kWhite);
        // Between beginPath and endPath the text is only recorded; nothing appears before
        // FillPath.
        dc.beginPath();
        dc.drawText(text.data(), &box, format);
        dc.endPath();
        // Mix mode and brush are set once the path is closed, as they matter only to FillPath,
        // which also uses the path up.
        const int oldRop = SetROP2(handle, R2_XORPEN);
        HBRUSH brush = CreateSolidBrush(kWhite);
        HGDIOBJ oldBrush = brush ? SelectObject(handle, brush) : nullptr;
        FillPath(handle);
        SetTextColor(handle, oldText);
        if (brush) {
            SelectObject(handle, oldBrush);
            DeleteObject(brush);
        }
        SetROP2(handle, oldRop);
    } else {
        // The text's own colour replaces the context's for this one text and is put back, so the
        // colour an apply2 step has set survives.
        const COLORREF current = GetTextColor(handle);
        const bool changed = theText->getColor() != current;
        if (changed)
            SetTextColor(handle, theText->getColor());
        // The switch is process-wide and read for each text, so a change shows from the next text
        // on. Outlined texts take no shadow.
        if (QNShadowMode::isOn())
            dc.drawShadowedText(text.data(), &box, format);
        else
            dc.drawText(text.data(), &box, format);
        if (changed)
            SetTextColor(handle, current);
    }
    if (opaque) {
        SetBkMode(handle, oldMode);
        SetBkColor(handle, oldBackground);
    }
}

// Draws one piece of the row at the top of the image, starting at theX, and returns its width so
// the caller can place the next piece. It returns -1 when nothing could be drawn.
int QNAnnotationProcessor::renderText(int theX, COLORREF theColor, const RWCString& theString) {
    if (!itsPresentationState || !itsDeviceContext)
        return -1;
    try {
        SelectedFont font(hdc(), createFont(itsPresentationState->getAnnotationFontName(),
                                            itsPresentationState->getAnnotationFontSize()));
        if (!font)
            return -1;
        QNText text(theString);
        text.setColor(theColor);
        text.setBoundingBox(theX, 0, imageWidth(), imageHeight());
        text.setStyle(static_cast<int>(kPlacedFormat));
        renderText(&text, false);
        // Measured while the font is still selected, so the width matches what was drawn.
        return measure(theString);
    } catch (...) {
        logFatal("renderText : Caught unhandled exception while rendering image number.");
        throw;
    }
}

// Like the renderText above, but font weight and size follow the text's style class: at annotation
// size 16, class 2 gives bold 11. It returns 0, not -1, when nothing can be drawn.
int QNAnnotationProcessor::renderStyledText(int theX, QNText* theText) {
    if (!theText || !itsPresentationState || !itsDeviceContext)
        return 0;
    const int size = itsPresentationState->getAnnotationFontSize();
    const OverlayStyle style = StyleOf(theText->getStyleClass());
    SelectedFont font(hdc(), style.known ? createFont(itsPresentationState->getAnnotationFontName(),
                                                      Sum(size, style.delta), style.bold ? kBold : 0)
                                         : nullptr);
    // Box and format are written only when the styled font exists. For an unknown class or a
    // failed font, the text keeps those it carries and is drawn and measured in the context's
    // font.
    if (font) {
        theText->setBoundingBox(theX, 0, imageWidth(), imageHeight());
        theText->setStyle(static_cast<int>(kPlacedFormat));
    }
    renderText(theText, false);
    return measure(theText->getText());
}

void QNAnnotationProcessor::renderMagnifyGlassZoomFactorText() {
    const QNMagnifyGlass* glass = itsPresentationState ? itsPresentationState->getMagnifyGlass() : nullptr;
    if (!glass || !itsDeviceContext)
        return;
    char zoom[64];
    // A factor above 9.5 is shown as words: 9.6 gives "Full Res", while 2 gives "2.00 x".
    if (glass->zoomFactor > 9.5)
        std::strcpy(zoom, "Full Res");
    else
        QNFormat::print(zoom, sizeof zoom, "%0.2f x", glass->zoomFactor);
    SelectedFont font(hdc(), createFont(itsPresentationState->getAnnotationFontName(),
                                        itsPresentationState->getAnnotationFontSize()));
    if (!font) {
        logWarning("renderMagnifyGlassZoomFactorText: Failed to create a new font. Error Code %d",
                   static_cast<int>(GetLastError()));
        return;
    }
    QNText text{RWCString(zoom)};
    text.setColor(kWhite);
    // Widened to 64 bits so that the differences of the glass's edges cannot overflow.
    const std::int64_t l = glass->left, t = glass->top, r = glass->right, b = glass->bottom;
    // Type 0 starts the text a quarter of the width in and a twelfth of the height down: a glass
    // from 100 to 300 across and 60 to 300 down puts it at 150, 80. Type 1 uses the whole
    // rectangle; another type leaves the text's initial box.
    if (glass->type == 0)
        text.setBoundingBox(ClampedInt(l + (r - l) / 4), ClampedInt(t + (b - t) / 12), glass->right, glass->bottom);
    else if (glass->type == 1)
        text.setBoundingBox(glass->left, glass->top, glass->right, glass->bottom);
    text.setStyle(static_cast<int>(kPlacedFormat));
    // Outlined, so the label inverts the pixels beneath it instead of relying on one colour to
    // stand out.
    renderText(&text, true);
}

void QNAnnotationProcessor::renderImageNumber() {
    if (!itsPresentationState)
        return;
    const QNPresentationState& state = *itsPresentationState;
    // x is where the next piece of the row starts. The piece widths are floored at 0, because a -1
    // for a failed piece would pull the row to the left.
    int x = std::max(0, renderText(0, kWhite, state.getStatusText()));
    QNText caption;
    // A copy is drawn, because renderStyledText writes box and format into its text and the state
    // is only read here.
    state.getLossyCompressionAnnotation().copy(&caption);
    if (!caption.getText().isNull()) {
        // With a status text 80 wide, a space of 5 and a caption of 120, x goes 80, 85, 205, and
        // the second status text starts at 210 after its own space.
        x = Sum(x, std::max(0, renderText(x, kWhite, " ")));
        x = Sum(x, renderStyledText(x, &caption));
    }
    if (!state.getSecondStatusText().isNull()) {
        x = Sum(x, std::max(0, renderText(x, kWhite, " ")));
        x = Sum(x, std::max(0, renderText(x, kWhite, state.getSecondStatusText())));
    }
    if (!state.getPresentationIntentText().isNull()) {
        x = Sum(x, std::max(0, renderText(x, kWhite, "     ")));
        // The last piece of the row, so its width is not added.
        renderText(x, state.getPresentationIntentTextColor(), state.getPresentationIntentText());
    }
}

void QNAnnotationProcessor::renderViewCode() {
    QNMGViewCodeOverlay* overlay = itsPresentationState ? itsPresentationState->getViewCodeOverlay() : nullptr;
    if (!overlay || !overlay->isPresent() || !overlay->getViewCode() || !itsDeviceContext)
        return;
    const int size = itsPresentationState->getAnnotationFontSize();
    QNText* text = overlay->getViewCode();
    // The code is drawn 8 units larger than the annotation font and bold.
    SelectedFont font(hdc(), createFont(overlay->getFontName(), Sum(size, 8), kBold));
    // The plain size sets the line height: at size 16 the font is 24, but a code in area 0 starts
    // at 19. Box, format and colour are written into the state's own text.
    placeText(text, overlay->getPosition(), 0, size, 0, 0);
    text->setColor(kWhite);
    renderText(text, false);
}

// The DICOM text overlay and its ruler ----------------------------------------------------------------------

void QNAnnotationProcessor::renderDICOMOverlay() {
    QNDICOMOverlay* overlay = itsPresentationState ? itsPresentationState->getDICOMOverlay() : nullptr;
    if (!overlay || !itsDeviceContext)
        return;
    try {
        // Stays selected through all areas, since texts of style class 0 or of an unknown class
        // are drawn with it.
        SelectedFont font(hdc(), createFont(overlay->getFontName(), overlay->getFontSize()));
        if (!font)
            return;
        for (int area = 0; area < QNDICOMOverlay::kAreaCount; ++area)
            renderDICOMOverlayArea(area);
    } catch (...) {
        logFatal("renderDICOMOverlay : Caught unhandled exception while rendering dicom overlay.");
        throw;
    }
}

void QNAnnotationProcessor::renderDICOMOverlayArea(int theArea) {
    QNDICOMOverlay* overlay = itsPresentationState ? itsPresentationState->getDICOMOverlay() : nullptr;
    if (!overlay || !itsDeviceContext)
        return;
    const int count = overlay->getTextCount(theArea);
    // Leaves before the six fonts are made.
    if (count == 0)
        return;
    const int s = overlay->getFontSize();
    const QNDICOMOverlay::DisplaySettings settings = overlay->getDisplaySettings();
    using Settings = QNDICOMOverlay::DisplaySettings;
    // Clears the ruler's ticks with 2 pixels to spare: a tick length of 10 gives 12. placeText
    // uses this only in areas 4 and 7.
    const int extra = settings.flags[Settings::kRulerShown]
                          ? Sum(settings.values[Settings::kRulerTickLength], 2)
                          : 0;
    // The running distance from the upper or lower edge, on top of the line number. placeText
    // applies it in areas 0 to 3.
    std::int64_t v = 0;
    const QNMGViewCodeOverlay* viewCode = itsPresentationState->getViewCodeOverlay();
    if (viewCode && viewCode->isPresent() && viewCode->getViewCode()) {
        const int position = viewCode->getPosition();
        // A view code in one corner pushes both areas on its edge, so the left and right columns
        // stay level. At size 16 they move by 32.
        const bool top = (position == 0 || position == 1) && (theArea == 0 || theArea == 1);
        const bool bottom = (position == 2 || position == 3) && (theArea == 2 || theArea == 3);
        if (top || bottom)
            v = std::int64_t{s} + 16;
    }
    const HDC handle = hdc();
    // Regular s + 5, s, s - 5, then bold s + 5, s, s - 5.
    HFONT fonts[6];
    // For size 16 the sizes are 21, 16 and 11, first regular, then bold. FontIndexOf counts on
    // this order.
    for (int k = 0; k < 6; ++k)
        fonts[k] = createFont(overlay->getFontName(), Sum(s, 5 - 5 * (k % 3)), k < 3 ? 0 : kBold);
    try {
        for (int i = 0; i < count; ++i) {
            QNText* text = overlay->getText(theArea, i);
            // A missing text still uses up its line number, so its row stays empty.
            if (!text)
                continue;
            // Placed before this line's own size step is added, so a step moves only the lines
            // that follow.
            placeText(text, theArea, i, s, ClampedInt(v), extra);
            const int styleClass = text->getStyleClass();
            const OverlayStyle style = StyleOf(styleClass);
            // These texts use the font renderDICOMOverlay selected and are forced to white; the
            // other classes keep their own colour.
            if (styleClass == 0 || !style.known) {
                text->setColor(kWhite);
                renderText(text, false);
                continue;
            }
            // Class 7, bold and 5 larger, gives 3 + 0, the fourth font.
            HFONT chosen = fonts[FontIndexOf(style)];
            // A font that could not be made falls back to the selected one, and the lines after it
            // do not shift.
            if (!chosen) {
                renderText(text, false);
                continue;
            }
            HGDIOBJ previous = SelectObject(handle, chosen);
            renderText(text, false);
            SelectObject(handle, previous);
            // A larger line pushes the following ones away from the edge, a smaller one draws them
            // closer. At size 16 in area 0, a class 1 line starts at 19 and the line after it at
            // 38 + 5 = 43.
            v += style.delta;
        }
    } catch (...) {
        for (HFONT font : fonts)
            if (font)
                DeleteObject(font);
        throw;
    }
    // Each chosen font was deselected after its text, so the handles can be deleted here.
    for (HFONT font : fonts)
        if (font)
            DeleteObject(font);
}

void QNAnnotationProcessor::renderRuler() {
    QNDICOMOverlay* overlay = itsPresentationState ? itsPresentationState->getDICOMOverlay() : nullptr;
    if (!overlay || !itsDeviceContext)
        return;
    using Settings = QNDICOMOverlay::DisplaySettings;
    const Settings settings = overlay->getDisplaySettings();
    if (!settings.flags[Settings::kRulerShown])
        return;
    QNStepGuard::run(*this, "renderRuler: ", "rendering dicom overlay", true, false, [&] {
        const HDC handle = hdc();
        SelectedFont font(handle, createFont(overlay->getFontName(), overlay->getFontSize()));
        if (!font)
            return false;
        // A stock pen is only selected and deselected, never deleted.
        HGDIOBJ previousPen = SelectObject(handle, GetStockObject(WHITE_PEN));
        const int* value = settings.values;
        const int divisions = value[Settings::kRulerDivisions], tick = value[Settings::kRulerTickLength];
        // The settings hold start and length, the drawing takes start and end: a top of 20 and a
        // length of 300 run to 320.
        drawRulerVertical(handle, value[Settings::kVerticalRulerTopY],
                          Sum(value[Settings::kVerticalRulerTopY], value[Settings::kVerticalRulerLength]),
                          value[Settings::kVerticalRulerX], divisions, settings.flags[Settings::kVerticalTicksRight],
                          tick);
        drawRulerHorizontal(handle, value[Settings::kHorizontalRulerLeftX],
                            Sum(value[Settings::kHorizontalRulerLeftX], value[Settings::kHorizontalRulerLength]),
                            value[Settings::kHorizontalRulerY], divisions,
                            settings.flags[Settings::kHorizontalTicksDown], tick);
        SelectObject(handle, previousPen);
        return true;
    });
}

namespace {

// A ruler along one axis: from a1 to a2 at b, its ticks growing along the other axis; along y when vertical.
void DrawRuler(HDC hdc, bool vertical, int a1, int a2, int b, int divisions, bool positive, int tickLength) {
    // Points are given as (along, across); for a vertical ruler the two are swapped into x and y.
    auto line = [&](int fromA, int fromB, int toA, int toB) {
        MoveToEx(hdc, vertical ? fromB : fromA, vertical ? fromA : fromB, nullptr);
        // LineTo leaves out its end point, so a tick of length 5 paints five pixels, the first on
        // the base line.
        LineTo(hdc, vertical ? toB : toA, vertical ? toA : toB);
    };
    line(a1, b, a2, b);
    // Fewer than one division leaves just the base line and keeps the step below from dividing by
    // zero.
    if (divisions < 1)
        return;
    // Widened before the sign change and the doubling below, either of which could overflow an
    // int.
    const std::int64_t tick = positive ? std::int64_t{tickLength} : -std::int64_t{tickLength};
    const float step = static_cast<float>(static_cast<double>(std::int64_t{a2} - a1) / divisions);
    // The 64-bit counter can pass the largest int, so the loop ends even for that many divisions.
    // There is one tick more than there are divisions.
    for (std::int64_t i = 0; i <= divisions; ++i) {
        // The first and last ticks are twice as long, marking the ruler's ends.
        const std::int64_t length = (i == 0 || i == divisions) ? 2 * tick : tick;
        // Each position is computed from the start, so rounding does not add up. From 20 to 320
        // with 10 divisions the ticks stand 30 apart; from 0 to 100 with 3, the inner ones fall on
        // 33 and 66.
        const int a = Sum(a1, Truncated(static_cast<float>(i) * step));
        line(a, b, a, Sum(b, length));
    }
}

} // namespace

void QNAnnotationProcessor::drawRulerHorizontal(HDC theHdc, int theX1, int theX2, int theY, int theDivisions,
                                                bool theDown, int theTickLength) {
    // A null handle is logged and nothing is drawn. The ticks grow towards larger y when theDown
    // is set, otherwise towards smaller y.
    if (!theHdc)
        logWarning("drawRulerHorizontal : Invalid Argument theHdc == NULL.");
    else
        DrawRuler(theHdc, false, theX1, theX2, theY, theDivisions, theDown, theTickLength);
}

void QNAnnotationProcessor::drawRulerVertical(HDC theHdc, int theY1, int theY2, int theX, int theDivisions,
                                              bool theRight, int theTickLength) {
    // The same along y: the ticks grow towards larger x when theRight is set.
    if (!theHdc)
        logWarning("drawRulerVertical : Invalid Argument theHdc == NULL.");
    else
        DrawRuler(theHdc, true, theY1, theY2, theX, theDivisions, theRight, theTickLength);
}

void QNAnnotationProcessor::renderCADMarkingSummary() {
    QNCADMarkingSummaryOverlay* summary =
        itsPresentationState ? itsPresentationState->getCADMarkingSummaryOverlay() : nullptr;
    if (!summary || !itsDeviceContext)
        return;
    SelectedFont font(hdc(), createFont(summary->getFontName(), summary->getFontSize(), summary->getFontWeight()));
    // The summary shares its area with the DICOM texts, so it starts after them, with one line
    // left free. With three texts there, first is 4; in area 2, at size 16 and height 512, the
    // first summary line ends at 512 - 76 = 436.
    std::int64_t first = 1;
    const QNDICOMOverlay* overlay = itsPresentationState->getDICOMOverlay();
    // Hidden overlay texts take no room, so they count only while shown.
    if (itsPresentationState->isDICOMTextOverlayShown() && overlay)
        first += overlay->getTextCount(summary->getPosition());
    const int count = summary->getTextLineCount();
    for (int i = 0; i < count; ++i) {
        QNText* line = summary->getTextLine(i);
        placeText(line, summary->getPosition(), ClampedInt(first + i), summary->getFontSize(), 0, 0);
        line->setColor(kWhite);
        renderText(line, false);
    }
}

// Shapes -------------------------------------------------------------------------------------------------

void QNAnnotationProcessor::renderLine(QNLine* theLine, bool theXor) {
    if (!theLine || !itsDeviceContext)
        return;
    QNDeviceContext& dc = *itsDeviceContext;
    // The pen stays selected for markers and arrow head as well, so they share the line's colour,
    // width and XOR mode.
    ShapePen pen(hdc(), *theLine, theXor);
    dc.drawLine(theLine->getStartX(), theLine->getStartY(), theLine->getEndX(), theLine->getEndY());
    // The three switches are independent and their marks add up. Ticks go to both ends, the arrow
    // head to the start point alone.
    if (theLine->getShowEndMarkers()) {
        dc.drawTick(theLine->getStartX(), theLine->getStartY(), 7);
        dc.drawTick(theLine->getEndX(), theLine->getEndY(), 7);
    }
    if (theLine->getShowEndMarker()) {
        dc.drawTick(theLine->getStartX(), theLine->getStartY(), 0);
        dc.drawTick(theLine->getEndX(), theLine->getEndY(), 7);
    }
    if (theLine->getShowArrow())
        dc.drawArrowHead(theLine->getStartX(), theLine->getStartY(), theLine->getArrowSize());
}

void QNAnnotationProcessor::renderEllipse(QNEllipse* theEllipse) {
    if (!theEllipse || !itsDeviceContext)
        return;
    ShapePen pen(hdc(), *theEllipse, false);
    int x1, y1, x2, y2;
    theEllipse->getCoordinates(x1, y1, x2, y2);
    itsDeviceContext->drawEllipseOutline(x1, y1, x2, y2);
}

void QNAnnotationProcessor::renderPoint(QNPoint* thePoint) {
    if (!thePoint || !itsDeviceContext)
        return;
    QNDeviceContext& dc = *itsDeviceContext;
    const int x = thePoint->getX(), y = thePoint->getY();
    auto at = [](int c, int delta) { return Sum(c, delta); };
    switch (thePoint->getShape()) {
    case QNPoint::kFilledCircle: {
        // Each case makes its own pen, so an unknown shape touches nothing in the context. The
        // thickness serves as both pen width and circle argument here.
        ShapePen pen(hdc(), *thePoint, false);
        dc.drawCircle(x, y, thePoint->getThickness());
        break;
    }
    // The arms of both crosses reach 3 pixels from the centre, whatever size the point carries.
    case QNPoint::kUprightCross: {
        ShapePen pen(hdc(), *thePoint, false);
        dc.drawLine(x, at(y, -3), x, at(y, 3));
        dc.drawLine(at(x, -3), y, at(x, 3), y);
        break;
    }
    case QNPoint::kDiagonalCross: {
        ShapePen pen(hdc(), *thePoint, false);
        dc.drawLine(at(x, -3), at(y, -3), at(x, 3), at(y, 3));
        dc.drawLine(at(x, 3), at(y, -3), at(x, -3), at(y, 3));
        break;
    }
    case QNPoint::kCircleOutline: {
        ShapePen pen(hdc(), *thePoint, false);
        const int size = thePoint->getSize();
        // The size is the distance from centre to edge: x 100 and size 5 give 95 to 105. It is
        // widened before negation, as the lowest int has no positive counterpart.
        dc.drawEllipseOutline(Sum(x, -std::int64_t{size}), Sum(y, -std::int64_t{size}), Sum(x, size), Sum(y, size));
        break;
    }
    default:
        logWarning("renderPoint: Invalid Point type.");
        break;
    }
}

void QNAnnotationProcessor::renderRectangle(QNRectangle* theRectangle) {
    if (!theRectangle || !itsDeviceContext)
        return;
    ShapePen pen(hdc(), *theRectangle, false);
    // Top comes before left here, unlike in the text boxes.
    itsDeviceContext->drawRectangle(theRectangle->getTop(), theRectangle->getLeft(), theRectangle->getBottom(),
                                    theRectangle->getRight());
}

void QNAnnotationProcessor::renderIcon(QNIcon* theIcon) {
    if (!theIcon || !itsDeviceContext)
        return;
    HBITMAP bitmap = theIcon->getBitmap();
    if (!bitmap) {
        logError("renderIcon : Invalid Data aBitmapXOR == NULL.");
        return;
    }
    try {
        QNMemoryDeviceContext memory;
        // GDI reads a bitmap's pixels through a context it is selected into; if the selection
        // fails, the icon is skipped.
        HGDIOBJ previous = memory.select(bitmap);
        if (!previous)
            return;
        // Never more pixels than the bitmap has.
        BITMAP description{};
        GetObjectA(bitmap, sizeof description, &description);
        const int width = std::min(theIcon->getWidth(), static_cast<int>(description.bmWidth));
        const int height = std::min(theIcon->getHeight(), static_cast<int>(std::abs(description.bmHeight)));
        const HDC target = hdc();
        // A transparent icon is copied pixel by pixel, so that the image shows through wherever
        // the key colour stands. CLR_INVALID means the pixel could not be read, and it is skipped
        // too.
        if (theIcon->isTransparent()) {
            for (int x = 0; x < width; ++x)
                for (int y = 0; y < height; ++y) {
                    const COLORREF color = GetPixel(memory.getHandle(), x, y);
                    if (color != kTransparentKey && color != CLR_INVALID)
                        SetPixel(target, Sum(theIcon->getX(), x), Sum(theIcon->getY(), y), color);
                }
        } else if (width > 0 && height > 0) {
            // Without a key colour one block copy does the whole icon.
            BitBlt(target, theIcon->getX(), theIcon->getY(), width, height, memory.getHandle(), 0, 0, SRCCOPY);
        }
        // Releases the icon's bitmap, which can be selected into only one context at a time.
        memory.select(previous);
    } catch (...) {
        logFatal("renderIcon : Caught unhandled exception while rendering icon.");
        throw;
    }
}

void QNAnnotationProcessor::drawAnnotations(QNAnnotationCollection* theCollection, bool theXor) {
    // The image is tested here because the cross-reference and 3D cursor entries do not test it
    // themselves.
    if (!itsSourceImage || !theCollection || !itsPresentationState || !itsDeviceContext)
        return;
    const int count = theCollection->getCount();
    for (int i = 0; i < count; ++i) {
        QNAnnotation* annotation = theCollection->annotationAt(i);
        if (!annotation)
            continue;
        // The kind is fixed by each class's constructor, so it tells the real class.
        switch (annotation->getType()) {
        // Only texts and lines follow theXor; the other kinds are drawn the normal way. A text is
        // drawn with the box and format it already carries, without placeText.
        case QNAnnotation::kText:
            renderText(static_cast<QNText*>(annotation), theXor);
            break;
        case QNAnnotation::kLine:
            renderLine(static_cast<QNLine*>(annotation), theXor);
            break;
        case QNAnnotation::kEllipse:
            renderEllipse(static_cast<QNEllipse*>(annotation));
            break;
        case QNAnnotation::kPoint:
            renderPoint(static_cast<QNPoint*>(annotation));
            break;
        case QNAnnotation::kRectangle:
            renderRectangle(static_cast<QNRectangle*>(annotation));
            break;
        case QNAnnotation::kIcon:
            renderIcon(static_cast<QNIcon*>(annotation));
            break;
        default:
            break;
        }
    }
}

// Entries ------------------------------------------------------------------------------------------------

bool QNAnnotationProcessor::apply1(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                                   QNDeviceContext* theDeviceContext) {
    setDrawingContext(theSourceImage, thePresentationState, theDeviceContext);
    // apply2 uses state and context without a test of its own and relies on this one.
    if (!theSourceImage || !thePresentationState || !theDeviceContext)
        return false;
    return QNStepGuard::run(*this, "apply1 : ", "rendering annotations", true, false, [&] {
        itsDeviceContext->setTextColor(kWhite);
        itsDeviceContext->setBkColor(kBlack);
        // Texts leave the image visible between their glyphs unless they ask for an opaque
        // background.
        itsDeviceContext->setBkMode(TRANSPARENT);
        apply2();
        return true;
    });
}

// Later steps paint over earlier ones, so their order decides what stays on top. Cross-reference
// lines and the 3D cursor are not drawn here but through their own entries.
void QNAnnotationProcessor::apply2() {
    // Each step is guarded: a QNException is logged and the next step runs; anything else is passed on.
    auto step = [this](const char* prefix, const char* activity, auto body) {
        QNStepGuard::run(*this, prefix, activity, false, false, [&] {
            body();
            return true;
        });
    };
    QNStepGuard::run(*this, "apply2 : ", "rendering annotations", true, false, [&] {
        QNPresentationState& state = *itsPresentationState;
        QNDeviceContext& dc = *itsDeviceContext;
        const HDC handle = hdc();
        if (state.getMagnifyGlass())
            step("apply2 : ", "rendering Zoom Factor Text inside Magnifying Glass",
                 [&] { renderMagnifyGlassZoomFactorText(); });
        step("apply2 : ", "rendering image number", [&] { renderImageNumber(); });
        const QNMGViewCodeOverlay* viewCode = state.getViewCodeOverlay();
        if (viewCode && viewCode->isPresent()) {
            // The view code passes every failure on.
            try {
                renderViewCode();
            } catch (...) {
                logFatal("apply2 : Caught unhandled exception while rendering viewcode.");
                throw;
            }
        }
        if (state.isDICOMTextOverlayShown())
            step("apply2 : ", "rendering DICOM Overlay", [&] { renderDICOMOverlay(); });
        // The ruler has its own switch and is drawn even while the overlay's texts are hidden.
        const QNDICOMOverlay* overlay = state.getDICOMOverlay();
        if (overlay && overlay->getDisplaySettings().flags[QNDICOMOverlay::DisplaySettings::kRulerShown])
            step("apply2: ", "rendering the ruler", [&] { renderRuler(); });
        step("apply2: ", "rendering cut line annotations", [&] {
            dc.setTextColor(kCutLineTextColor);
            drawAnnotations(state.getAnnotationCollection(QNPresentationState::kUnusedAnnotations), false);
        });
        step("apply2 : ", "rendering remaining annotations", [&] {
            dc.setTextColor(kAnnotationTextColor);
            // The font description is a local copy of the process-wide font, fetched at every
            // drawing, so a font changed by cacheJavaIDs shows the next time. The selected font
            // lasts until the step ends.
            const QNFont font = QNFont::getAnnotationFont();
            SelectedFont selected(handle, createFont(&font));
            drawAnnotations(state.getAnnotationCollection(QNPresentationState::kAnnotations), false);
        });
        step("apply2 : ", "rendering spine annotations", [&] {
            dc.setTextColor(kSpineLabelTextColor);
            const QNFont font = QNFont::getSpineLabelFont();
            SelectedFont selected(handle, createFont(&font));
            drawAnnotations(state.getAnnotationCollection(QNPresentationState::kSpineLabels), false);
        });
        step("apply2 : ", "MG CAD Markings", [&] {
            // No font is selected for this step, so texts among the markings use the one the
            // context came with.
            dc.setTextColor(kWhite);
            drawAnnotations(state.getAnnotationCollection(QNPresentationState::kCADMarkings), false);
        });
        // Runs outside a step, so an exception goes straight to the guard around the whole of
        // apply2.
        if (state.isCADMarkingSummaryShown())
            renderCADMarkingSummary();
        return true;
    });
}

// Returns false for a missing state or context and when a QNException stops the drawing. With
// theXor, a line drawn a second time at the same place restores the pixels beneath it.
bool QNAnnotationProcessor::drawCrossReferenceLine(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                                                   QNDeviceContext* theDeviceContext, bool theXor) {
    setDrawingContext(theSourceImage, thePresentationState, theDeviceContext);
    if (!thePresentationState || !theDeviceContext) {
        logWarning("create : Invalid Data itsPresentationState == NULL || itsDeviceContext == NULL.");
        return false;
    }
    try {
        try {
            itsDeviceContext->setBkColor(kBlack);
            itsDeviceContext->setBkMode(TRANSPARENT);
            itsDeviceContext->setTextColor(kCrossReferenceTextColor);
            drawAnnotations(itsPresentationState->getAnnotationCollection(QNPresentationState::kCrossReferenceLines),
                            theXor);
            return true;
        } catch (const QNException& e) {
            logError("drawCrossReferenceLine : Caught exception %s.", e.why());
            return false;
        } catch (...) {
            // Anything but a QNException is logged here and once more by the outer handler before
            // it reaches the caller.
            logFatal("drawCrossReferenceLine2 : Caught unhandled exception while rendering Cross Reference Line.");
            throw;
        }
    } catch (const QNException& e) {
        logError("drawCrossReferenceLine1 : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        logFatal("drawCrossReferenceLine1 : Caught unhandled exception while rendering Cross Reference Line.");
        throw;
    }
}

bool QNAnnotationProcessor::drawThreeDCursor(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                                             QNDeviceContext* theDeviceContext, bool theXor) {
    setDrawingContext(theSourceImage, thePresentationState, theDeviceContext);
    if (!thePresentationState || !theDeviceContext) {
        logWarning("create : Invalid Data itsPresentationState == NULL || itsDeviceContext == NULL.");
        return false;
    }
    // Guarded with the same settings as the steps of apply2: a QNException is logged, anything
    // else is passed on. The text colour is left as the context has it.
    return QNStepGuard::run(*this, "drawThreeDCursor : ", "rendering 3D cursor", false, false, [&] {
        itsDeviceContext->setBkColor(kBlack);
        itsDeviceContext->setBkMode(TRANSPARENT);
        drawAnnotations(itsPresentationState->getAnnotationCollection(QNPresentationState::kThreeDCursor), theXor);
        return true;
    });
}
