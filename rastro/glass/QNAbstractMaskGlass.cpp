/*
 * Holds the shape and area of a mask glass, starting as an empty rectangular one, and can fill
 * both from a Java glass.
 */
#include "rastro/glass/QNAbstractMaskGlass.h"

QNAbstractMaskGlass::QNAbstractMaskGlass() : itsMaskShape(1), itsMaskArea{0, 0, 0, 0} {
    setClassName("QNAbstractMaskGlass");
}

QNAbstractMaskGlass::~QNAbstractMaskGlass() = default;

void QNAbstractMaskGlass::setMaskShape(int shape) {
    itsMaskShape = shape;
}

int QNAbstractMaskGlass::getMaskShape() const {
    return itsMaskShape;
}

void QNAbstractMaskGlass::setMaskArea(const RECT& area) {
    itsMaskArea = area;
}

RECT QNAbstractMaskGlass::getMaskArea() const {
    return itsMaskArea;
}

// The glass must already have been found readable, because its getters are called here without a
// check.
void QNAbstractMaskGlass::readMask(const JavaGlassObject& glass, jobject overlay) {
    setMaskShape(glass.callInt("getMaskShapeValue"));
    setMaskArea(glass.callArea("getMaskArea", overlay));
}
