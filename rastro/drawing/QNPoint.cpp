/*
 * Builds point markers and duplicates them: clone makes a default point and hands it to copy,
 * which fills the base fields before its own.
 */
#include "rastro/drawing/QNPoint.h"

#include <new>

QNPoint::QNPoint() : QNAnnotation("QNPoint", kPoint), itsX(0), itsY(0), itsShape(0), itsSize(4) { setThickness(4); }

QNPoint::~QNPoint() = default;

QNAnnotation* QNPoint::clone() const {
    QNPoint* copied = new (std::nothrow) QNPoint();
    if (copied)
        copy(copied);
    return copied;
}

bool QNPoint::copy(QNPoint* theTarget) const {
    // The base copy comes first; its false answer ends the method before theTarget is
    // dereferenced.
    if (!QNAnnotation::copy(theTarget))
        return false;
    theTarget->itsX = itsX;
    theTarget->itsY = itsY;
    theTarget->itsShape = itsShape;
    theTarget->itsSize = itsSize;
    return true;
}

bool QNPoint::hasShadow() const { return true; }
