#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"

// One icon of the overlay icon cache: the icon's bitmap (owned, deleted with the node) and its name.
class QNIconNode {
public:
    // The node takes the bitmap over.
    QNIconNode(HBITMAP theBitmap, const RWCString& theName);
    QNIconNode(const QNIconNode&) = delete;
    QNIconNode& operator=(const QNIconNode&) = delete;
    virtual ~QNIconNode();

    HBITMAP getBitmap() const { return itsBitmap; }
    const RWCString& getName() const { return itsName; }

    // A 24-bit bitmap of width x height from 32-bit pixels (alpha in the high byte, then red, green,
    // blue; row after row, top row first), held in theCount values. A pixel that is not fully opaque
    // becomes pure red (0x0000FF), the colour icons are drawn transparent in. Null for null pixels, a
    // width or height below 1, or fewer than width x height pixels; null (logged) when the bitmap cannot
    // be made.
    static HBITMAP getBitmap(const std::int32_t* thePixels, std::size_t theCount, int theWidth, int theHeight);

private:
    HBITMAP itsBitmap;
    RWCString itsName;
};
