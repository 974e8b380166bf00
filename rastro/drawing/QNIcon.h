#pragma once

#include "platform/gdi/GdiTypes.h"
#include "rastro/drawing/QNAnnotation.h"

// A bitmap drawn at (x, y), width x height pixels, with pure red (0x0000FF) as its transparent colour.
// An icon that is not shared owns its bitmap and deletes it; a shared icon shows a bitmap of the overlay
// icon cache and leaves it alone. Icons are never shadowed.
class QNIcon : public QNAnnotation {
public:
    QNIcon(int theX, int theY, int theWidth, int theHeight, HBITMAP theBitmap, bool theShared);
    ~QNIcon() override;

    // A copy only of a shared icon (which shows the same cache bitmap); an icon that owns its bitmap
    // cannot hand it to a second owner, so its clone is null.
    QNAnnotation* clone() const override;

    int getX() const { return itsX; }
    int getY() const { return itsY; }
    int getWidth() const { return itsWidth; }
    int getHeight() const { return itsHeight; }
    bool isTransparent() const { return itsTransparent; }
    HBITMAP getBitmap() const { return itsBitmap; }
    bool isShared() const { return itsShared; }

private:
    int itsX;
    int itsY;
    int itsWidth;
    int itsHeight;
    bool itsTransparent;
    HBITMAP itsBitmap;
    bool itsShared;
};
