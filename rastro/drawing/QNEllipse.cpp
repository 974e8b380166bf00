/*
 * Holds the box of an ellipse annotation and duplicates it: clone makes a default ellipse and copy
 * fills it, the base fields first and then the four coordinates.
 */
#include "rastro/drawing/QNEllipse.h"

#include <new>

QNEllipse::QNEllipse() : QNAnnotation("QNEllipse", kEllipse), itsX1(0), itsY1(0), itsX2(0), itsY2(0) {}

QNEllipse::~QNEllipse() = default;

QNAnnotation* QNEllipse::clone() const {
    QNEllipse* copied = new (std::nothrow) QNEllipse();
    // A failed allocation gives null here instead of std::bad_alloc, so callers have to test the
    // result.
    if (copied)
        copy(copied);
    return copied;
}

bool QNEllipse::copy(QNEllipse* theTarget) const {
    if (!QNAnnotation::copy(theTarget))
        return false;
    theTarget->setCoordinates(itsX1, itsY1, itsX2, itsY2);
    return true;
}

bool QNEllipse::hasShadow() const { return true; }

void QNEllipse::setCoordinates(int theX1, int theY1, int theX2, int theY2) {
    itsX1 = theX1;
    itsY1 = theY1;
    itsX2 = theX2;
    itsY2 = theY2;
}

void QNEllipse::getCoordinates(int& theX1, int& theY1, int& theX2, int& theY2) const {
    theX1 = itsX1;
    theY1 = itsY1;
    theX2 = itsX2;
    theY2 = itsY2;
}
