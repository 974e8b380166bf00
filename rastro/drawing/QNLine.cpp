/*
 * Stores a line annotation's end points and markers, duplicates them through clone and copy, and
 * chooses the pen for its shadow.
 */
#include "rastro/drawing/QNLine.h"

#include <new>

// A new line shows no ticks and no arrow; the size of 15 matters only once the arrow is switched
// on.
QNLine::QNLine()
    : QNAnnotation("QNLine", kLine), itsStartX(0), itsStartY(0), itsEndX(0), itsEndY(0), itsShowEndMarkers(false),
      itsArrowSize(15), itsShowArrow(false), itsShowEndMarker(false) {}

QNLine::~QNLine() = default;

QNAnnotation* QNLine::clone() const {
    QNLine* copied = new (std::nothrow) QNLine();
    if (copied)
        copy(copied);
    return copied;
}

bool QNLine::copy(QNLine* theTarget) const {
    // The base copy has to come first: its false result stops a null target from being
    // dereferenced below.
    if (!QNAnnotation::copy(theTarget))
        return false;
    theTarget->itsStartX = itsStartX;
    theTarget->itsStartY = itsStartY;
    theTarget->itsEndX = itsEndX;
    theTarget->itsEndY = itsEndY;
    theTarget->itsShowEndMarkers = itsShowEndMarkers;
    theTarget->itsArrowSize = itsArrowSize;
    theTarget->itsShowArrow = itsShowArrow;
    theTarget->itsShowEndMarker = itsShowEndMarker;
    return true;
}

bool QNLine::hasShadow() const { return true; }

int QNLine::getShadowPenStyle() const { return PS_INSIDEFRAME; }

int QNLine::getShadowWidth() const { return widenedBy(3); }
