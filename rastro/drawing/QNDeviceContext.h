#pragma once

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNObject.h"

// The renderer's drawing calls on a device context. Every primitive draws with what is selected into the
// context (pen, brush, font, text colour, background mode) and selects nothing itself. This class never
// makes or releases the handle; QNMemoryDeviceContext and QNWindowDeviceContext own theirs. Drawing
// failures are not reported.
class QNDeviceContext : public QNObject {
public:
    explicit QNDeviceContext(HDC theHandle = nullptr);
    ~QNDeviceContext() override;

    HDC getHandle() const { return itsHandle; }

    // DrawTextA of the whole text in the rectangle with the format; a null text draws nothing.
    void drawText(const char* theText, RECT* theRectangle, UINT theFormat);
    // The text in black one pixel left and one down, then in white in the rectangle; the text colour is
    // left white.
    void drawShadowedText(const char* theText, RECT* theRectangle, UINT theFormat);
    void drawLine(int theX1, int theY1, int theX2, int theY2);
    // The whole outline of the ellipse inscribed in the box.
    void drawEllipseOutline(int theLeft, int theTop, int theRight, int theBottom);
    // A circle of the radius around the centre, filled with the current brush.
    void drawCircle(int theCenterX, int theCenterY, int theRadius);
    // The outline through (left, top), (right, top), (right, bottom), (left, bottom) and back.
    void drawRectangle(int theTop, int theLeft, int theBottom, int theRight);

    // Ticks and arrow heads take their direction from the current position p, read (and moved to (0, 0))
    // with MoveToEx. Arithmetic is single-precision; every conversion to int truncates toward zero.
    //
    // A tick is a segment of the size across the direction from p to (x, y), centred on (x, y): with
    // dx, dy from p to (x, y), len = sqrt(dx² + dy²) and e = size / (2 len), from
    // (x − e dy, y + e dx) to (x + e dy, y − e dx); the current position stays at its second end. A tick
    // of size 0 moves the current position to (x, y), which sets the direction of the next tick.
    void drawTick(int theX, int theY, int theSize);
    // An arrow head is the shaft from p to the tip (x, y) and two barbs from the tip to points size / 2 on
    // either side of the shaft, at the base point (x − k dx, y − k dy) with k = size / (t len), where
    // t = tan(45) with the argument in radians as a float (1.6197752: the base lies about 0.617 size
    // back, as the viewer has always drawn it). The current position ends at the tip.
    //
    // When p is (x, y) there is no direction: both draw nothing and leave the current position at (x, y).
    void drawArrowHead(int theX, int theY, int theSize);

    // SelectObject; the previous object.
    HGDIOBJ selectObject(HGDIOBJ theObject);
    COLORREF setTextColor(COLORREF theColor);
    COLORREF getTextColor() const;
    COLORREF setBkColor(COLORREF theColor);
    int setBkMode(int theMode);
    int setROP2(int theMode);
    BOOL beginPath();
    BOOL endPath();

protected:
    void setHandle(HDC theHandle) { itsHandle = theHandle; }

private:
    // From the current position to a target, in single precision.
    struct Direction {
        POINT from;
        float x, y, dx, dy, length;
    };
    // MoveToEx to (0, 0), answering where the current position was.
    POINT takeCurrentPosition();
    // The direction from the current position to (x, y); false, with the current position moved to (x, y),
    // when the two are the same point.
    bool takeDirection(int theX, int theY, Direction& theDirection);

    HDC itsHandle;
};
