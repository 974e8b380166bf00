/*
 * Gives annotations their starting look, copies that look between objects and derives shadows from
 * it. createShadow runs clone, which fills a fresh object through copy, and then overwrites style,
 * width and colour, asking this object rather than the copy for the shadow's style and width.
 */
#include "rastro/drawing/QNAnnotation.h"

#include <climits>
#include <new>

QNAnnotation::QNAnnotation() : QNAnnotation("QNAnnotation", kNone) {}

QNAnnotation::QNAnnotation(const char* theClassName, Kind theType)
    : itsStyle(0), itsType(theType), itsThickness(1), itsColor(kYellow) {
    setClassName(theClassName);
}

QNAnnotation::~QNAnnotation() = default;

QNAnnotation* QNAnnotation::clone() const {
    // copy leaves the kind out, so the clone's kind comes from the constructor called here.
    QNAnnotation* copied = new (std::nothrow) QNAnnotation();
    if (copied)
        copy(copied);
    return copied;
}

bool QNAnnotation::copy(QNAnnotation* theTarget) const {
    if (!theTarget)
        return false;
    theTarget->itsStyle = itsStyle;
    theTarget->itsThickness = itsThickness;
    theTarget->itsColor = itsColor;
    return true;
}

QNAnnotation* QNAnnotation::createShadow() const {
    QNAnnotation* shadow = clone();
    if (!shadow)
        return nullptr;
    shadow->setStyle(getShadowPenStyle());
    shadow->setThickness(getShadowWidth());
    shadow->setColor(kBlack);
    return shadow;
}

bool QNAnnotation::hasShadow() const { return false; }

int QNAnnotation::getShadowPenStyle() const { return 0; }

int QNAnnotation::getShadowWidth() const { return widenedBy(2); }

int QNAnnotation::widenedBy(int thePixels) const {
    // The limit is lowered instead of the width raised, so for a positive thePixels the test
    // itself cannot overflow: 1 widened by 2 gives 3, INT_MAX - 1 gives INT_MAX.
    return itsThickness > INT_MAX - thePixels ? INT_MAX : itsThickness + thePixels;
}

bool QNAnnotation::hasNonGrayColor() const {
    const BYTE red = GetRValue(itsColor), green = GetGValue(itsColor), blue = GetBValue(itsColor);
    return red != green || green != blue;
}
