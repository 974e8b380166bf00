#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"

class QNAnnotationCollection;
class QNDeviceContext;
class QNEllipse;
class QNFont;
class QNIcon;
class QNImage;
class QNLine;
class QNPoint;
class QNPresentationState;
class QNRectangle;
class QNText;

// Draws what lies on top of a rendered image, in a fixed order: the magnifier's zoom text, the
// image-number line, the mammography view code, the DICOM text overlay with its ruler, the cut lines, the
// graphic annotations, the spine labels, the CAD markings and the CAD marking summary; and, through their
// own entries, the cross-reference lines and the 3D cursor, both drawn with the XOR pen so that drawing
// them twice restores the picture. It draws on a device context with the bitmap the renderer has just
// filled, reading what to draw from a presentation state; the source image's width W and height H bound
// the corner texts.
//
// Each entry keeps its three arguments (borrowed) while it draws; the processor owns nothing. Fonts are
// made for each use and deleted after it. Coordinates that lie far off the bitmap are drawn as far as
// they are visible, never wrapped.
class QNAnnotationProcessor : public QNObject {
public:
    // DrawTextA formats of the placed texts: one line, not clipped, on the right, at the bottom.
    static constexpr UINT kPlacedFormat = 0x120;
    static constexpr UINT kRight = 0x2;
    static constexpr UINT kBottom = 0x8;
    // Text colours of the drawing steps.
    static constexpr COLORREF kCutLineTextColor = 0xC8808C;
    static constexpr COLORREF kAnnotationTextColor = 0xC04080;
    static constexpr COLORREF kSpineLabelTextColor = 0xC8808C;
    static constexpr COLORREF kCrossReferenceTextColor = 0xFF0080;

    QNAnnotationProcessor();
    ~QNAnnotationProcessor() override;

    // Draws everything but the cross-reference lines and the 3D cursor (text colour white, background
    // black and transparent first). False without drawing when the image, the state or the device context
    // is missing. A failing step is logged and the next one runs; what no step may survive is logged and
    // passed on.
    bool apply1(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                QNDeviceContext* theDeviceContext);
    // The cross-reference lines (text colour 0xFF0080) and the 3D cursor; with theXor they invert what lies
    // under them. False, with a warning, without a state or device context; false after a logged
    // QNException.
    bool drawCrossReferenceLine(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                                QNDeviceContext* theDeviceContext, bool theXor);
    bool drawThreeDCursor(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                          QNDeviceContext* theDeviceContext, bool theXor);

    // Stores the three pointers the drawing steps use, as each entry does first; they stay until the next
    // entry or call replaces them.
    void setDrawingContext(QNImage* theSourceImage, QNPresentationState* thePresentationState,
                           QNDeviceContext* theDeviceContext);

    // The drawing steps, on the stored device context, image and state.
    //
    // placeText sets the text's bounding box and format for its screen area (0 top left, 1 top right,
    // 2 bottom left, 3 bottom right, 4 left middle, 5 top centre, 6 right middle, 7 bottom centre), its
    // line index i, font size s, vertical offset v and extra offset d, with the line height
    // lh = (int)(s * 1.2):
    //   0: (0, v + (i + 1) lh, W, H) 0x120        1: the same, 0x122
    //   2: (0, 0, W, H - i lh - v) 0x128          3: the same, 0x12A
    //   4: (d, H/2 - s/2, W, H) 0x120             5: (W/2 - 3, i lh, W, H) 0x120
    //   6: (0, H/2 - s/2, W, H) 0x122             7: (W/2 - 2, 0, W, H - i lh - d) 0x128
    //   any other area: (0, 0, 0, 0), format 0.
    void placeText(QNText* theText, int theArea, int theLine, int theSize, int theOffset, int theExtraOffset);
    // A text annotation in its bounding box with its format. Outlined: in "Dialog" 20 bold, its glyphs
    // inverting what lies under them (XOR). Otherwise in its colour, or, under the shadow mode, white with
    // a black shadow one pixel left and down; an opaque text on black.
    void renderText(QNText* theText, bool theOutlined);
    // A string in the annotation font at x on the top line; its width, or -1 when the font cannot be made.
    int renderText(int theX, COLORREF theColor, const RWCString& theString);
    // A text in the annotation font chosen by its style class at x on the top line; its width.
    int renderStyledText(int theX, QNText* theText);
    void renderLine(QNLine* theLine, bool theXor);
    void renderEllipse(QNEllipse* theEllipse);
    void renderPoint(QNPoint* thePoint);
    void renderRectangle(QNRectangle* theRectangle);
    void renderIcon(QNIcon* theIcon);
    void drawAnnotations(QNAnnotationCollection* theCollection, bool theXor);
    void renderMagnifyGlassZoomFactorText();
    void renderImageNumber();
    void renderViewCode();
    void renderDICOMOverlay();
    void renderDICOMOverlayArea(int theArea);
    void renderRuler();
    void renderCADMarkingSummary();
    // A ruler from x1 to x2 on row y (from y1 to y2 in column x) with n divisions: the base line and n + 1
    // ticks of length t at x1 + (int)(i * step), step = (x2 - x1) / n as a float, the first and the last
    // twice as long; ticks point down (right) or, with the flag clear, up (left). A ruler of fewer than one
    // division draws only its base line.
    void drawRulerHorizontal(HDC theHdc, int theX1, int theX2, int theY, int theDivisions, bool theDown,
                             int theTickLength);
    void drawRulerVertical(HDC theHdc, int theY1, int theY2, int theX, int theDivisions, bool theRight,
                           int theTickLength);

    // CreateFontA(size, 0, 0, 0, weight, 0, ..., face): weight 0 unless given. Null when it cannot be made
    // (a null QNFont is logged as a warning).
    HFONT createFont(const RWCString& theFace, int theSize, int theWeight = 0) const;
    HFONT createFont(const QNFont* theFont) const;

private:
    void apply2();
    HDC hdc() const;
    int imageWidth() const;
    int imageHeight() const;
    // The width of the string in the selected font.
    int measure(const RWCString& theString) const;

    QNDeviceContext* itsDeviceContext;
    QNImage* itsSourceImage;
    QNPresentationState* itsPresentationState;
};
