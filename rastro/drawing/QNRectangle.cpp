/*
 * Makes and duplicates rectangle outlines and picks the pen of their shadow; clone answers null
 * when the new object cannot be allocated.
 */
#include "rastro/drawing/QNRectangle.h"

#include <new>

QNRectangle::QNRectangle() : QNAnnotation("QNRectangle", kRectangle), itsTop(0), itsLeft(0), itsBottom(0), itsRight(0) {
    setThickness(2);
}

QNRectangle::~QNRectangle() = default;

QNAnnotation* QNRectangle::clone() const {
    QNRectangle* copied = new (std::nothrow) QNRectangle();
    if (copied)
        copy(copied);
    return copied;
}

bool QNRectangle::copy(QNRectangle* theTarget) const {
    if (!QNAnnotation::copy(theTarget))
        return false;
    theTarget->itsTop = itsTop;
    theTarget->itsLeft = itsLeft;
    theTarget->itsBottom = itsBottom;
    theTarget->itsRight = itsRight;
    return true;
}

bool QNRectangle::hasShadow() const { return true; }

// With GDI shapes that take a bounding rectangle, this style keeps the whole pen inside it, so a
// wider pen grows inward.
int QNRectangle::getShadowPenStyle() const { return PS_INSIDEFRAME; }

int QNRectangle::getShadowWidth() const { return widenedBy(3); }
