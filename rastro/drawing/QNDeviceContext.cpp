/*
 * Wraps GDI calls on one device context and builds ticks, arrow heads and shadowed text from them.
 * The context's current position is the state shared between calls: drawTick and drawArrowHead
 * take their direction from where the previous call left it. Both go through takeDirection, which
 * reads the position by moving it away, so the code after it has to place it again. Colours and
 * modes set here stay in the context until changed.
 */
#include "rastro/drawing/QNDeviceContext.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "rastro/base/ClampedInt.h"

namespace {

// The arrow's base lies size / kArrowTangent back from its tip: tan(45) taken in radians, as a float.
const float kArrowTangent = static_cast<float>(std::tan(45.0));

} // namespace

QNDeviceContext::QNDeviceContext(HDC theHandle) : itsHandle(theHandle) { setClassName("QNDeviceContext"); }

QNDeviceContext::~QNDeviceContext() = default;

void QNDeviceContext::drawText(const char* theText, RECT* theRectangle, UINT theFormat) {
    if (theText)
        DrawTextA(itsHandle, theText, static_cast<int>(std::strlen(theText)), theRectangle, theFormat);
}

void QNDeviceContext::drawShadowedText(const char* theText, RECT* theRectangle, UINT theFormat) {
    SetTextColor(itsHandle, RGB(0, 0, 0));
    if (theText && theRectangle) {
        // Works on a copy so that the caller's rectangle is unshifted for the later passes: left
        // 10, top 20 becomes 9, 21.
        RECT shadow = *theRectangle;
        shadow.left -= 1;
        shadow.right -= 1;
        shadow.top += 1;
        shadow.bottom += 1;
        drawText(theText, &shadow, theFormat);
        drawText(theText, theRectangle, theFormat);
    }
    SetTextColor(itsHandle, RGB(255, 255, 255));
    drawText(theText, theRectangle, theFormat);
}

void QNDeviceContext::drawLine(int theX1, int theY1, int theX2, int theY2) {
    MoveToEx(itsHandle, theX1, theY1, nullptr);
    LineTo(itsHandle, theX2, theY2);
}

void QNDeviceContext::drawEllipseOutline(int theLeft, int theTop, int theRight, int theBottom) {
    // Equal start and end points make Arc go round the full ellipse; unlike Ellipse it fills
    // nothing.
    Arc(itsHandle, theLeft, theTop, theRight, theBottom, theLeft, theTop, theLeft, theTop);
}

void QNDeviceContext::drawCircle(int theCenterX, int theCenterY, int theRadius) {
    // 64-bit sums cannot overflow when a centre near the int limits meets a large radius.
    const std::int64_t x = theCenterX, y = theCenterY, r = theRadius;
    Ellipse(itsHandle, ClampedInt(x - r), ClampedInt(y - r), ClampedInt(x + r), ClampedInt(y + r));
}

// The arguments run top, left, bottom, right, unlike a RECT. LineTo leaves out its end pixel,
// which the next side then draws, and the inside stays unfilled.
void QNDeviceContext::drawRectangle(int theTop, int theLeft, int theBottom, int theRight) {
    MoveToEx(itsHandle, theLeft, theTop, nullptr);
    LineTo(itsHandle, theRight, theTop);
    LineTo(itsHandle, theRight, theBottom);
    LineTo(itsHandle, theLeft, theBottom);
    LineTo(itsHandle, theLeft, theTop);
}

POINT QNDeviceContext::takeCurrentPosition() {
    POINT position{0, 0};
    // MoveToEx reports the old position while setting a new one, so callers must move back from
    // (0, 0) before drawing.
    MoveToEx(itsHandle, 0, 0, &position);
    return position;
}

bool QNDeviceContext::takeDirection(int theX, int theY, Direction& theDirection) {
    theDirection.from = takeCurrentPosition();
    theDirection.x = static_cast<float>(theX);
    theDirection.y = static_cast<float>(theY);
    theDirection.dx = theDirection.x - static_cast<float>(theDirection.from.x);
    theDirection.dy = theDirection.y - static_cast<float>(theDirection.from.y);
    theDirection.length = std::sqrt(theDirection.dx * theDirection.dx + theDirection.dy * theDirection.dy);
    // Callers divide by the length, so zero has to stop here.
    if (theDirection.length > 0.0f)
        return true;
    MoveToEx(itsHandle, theX, theY, nullptr);
    return false;
}

void QNDeviceContext::drawTick(int theX, int theY, int theSize) {
    Direction d;
    if (!takeDirection(theX, theY, d))
        return;
    // From (0, 0) to (10, 0) with size 4, the length is 10 and e = 4 / 20 = 0.2, so the tick runs
    // from (10, 2) to (10, -2).
    const float e = static_cast<float>(theSize) / (2.0f * d.length);
    MoveToEx(itsHandle, Truncated(d.x - e * d.dy), Truncated(d.y + e * d.dx), nullptr);
    LineTo(itsHandle, Truncated(d.x + e * d.dy), Truncated(d.y - e * d.dx));
}

void QNDeviceContext::drawArrowHead(int theX, int theY, int theSize) {
    Direction d;
    if (!takeDirection(theX, theY, d))
        return;
    const float size = static_cast<float>(theSize);
    // From (0, 0) to (100, 0) with size 10, h is 0.05 and k about 0.0617: the base x of 93.8 is
    // cut to 93, and the barbs end at (93, 5) and (93, -5).
    const float h = size / (2.0f * d.length);
    const float k = size / (kArrowTangent * d.length);
    const float baseX = static_cast<float>(Truncated(d.x - k * d.dx));
    const float baseY = static_cast<float>(Truncated(d.y - k * d.dy));
    // takeDirection left the position at (0, 0), so the shaft's start must be restored first.
    MoveToEx(itsHandle, d.from.x, d.from.y, nullptr);
    LineTo(itsHandle, theX, theY);
    LineTo(itsHandle, Truncated(baseX - h * d.dy), Truncated(baseY + h * d.dx));
    MoveToEx(itsHandle, theX, theY, nullptr);
    LineTo(itsHandle, Truncated(baseX + h * d.dy), Truncated(baseY - h * d.dx));
    // The second barb ended away from the tip; a following tick or arrow head takes its direction
    // from the position set here.
    MoveToEx(itsHandle, theX, theY, nullptr);
}

HGDIOBJ QNDeviceContext::selectObject(HGDIOBJ theObject) { return SelectObject(itsHandle, theObject); }

COLORREF QNDeviceContext::setTextColor(COLORREF theColor) { return SetTextColor(itsHandle, theColor); }

COLORREF QNDeviceContext::getTextColor() const { return GetTextColor(itsHandle); }

COLORREF QNDeviceContext::setBkColor(COLORREF theColor) { return SetBkColor(itsHandle, theColor); }

int QNDeviceContext::setBkMode(int theMode) { return SetBkMode(itsHandle, theMode); }

int QNDeviceContext::setROP2(int theMode) { return SetROP2(itsHandle, theMode); }

// Until endPath, drawing calls are recorded into the path instead of being drawn.
BOOL QNDeviceContext::beginPath() { return BeginPath(itsHandle); }

BOOL QNDeviceContext::endPath() { return EndPath(itsHandle); }
