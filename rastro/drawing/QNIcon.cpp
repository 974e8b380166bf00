/*
 * Builds icon annotations and settles who deletes the bitmap: the destructor does so only for an
 * icon that is not shared.
 */
#include "rastro/drawing/QNIcon.h"

#include <new>

#include "platform/gdi/Gdi.h"

QNIcon::QNIcon(int theX, int theY, int theWidth, int theHeight, HBITMAP theBitmap, bool theShared)
    : QNAnnotation("QNIcon", kIcon), itsX(theX), itsY(theY), itsWidth(theWidth), itsHeight(theHeight),
      itsTransparent(true), itsBitmap(theBitmap), itsShared(theShared) {}

QNIcon::~QNIcon() {
    if (!itsShared && itsBitmap)
        DeleteObject(itsBitmap);
}

QNAnnotation* QNIcon::clone() const {
    if (!itsShared)
        return nullptr;
    // The copy is marked shared, so neither it nor this icon deletes the bitmap.
    QNIcon* copied = new (std::nothrow) QNIcon(itsX, itsY, itsWidth, itsHeight, itsBitmap, true);
    if (copied)
        copy(copied);
    return copied;
}
