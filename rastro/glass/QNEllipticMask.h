#pragma once

#include <cstdint>
#include <vector>

class QNObject;

// The 1-bit mask of an elliptic glass: the ellipse inscribed in a width x height box, drawn with the white
// brush and the default black pen onto a black monochrome bitmap (so its outline pixels stay clear), kept
// as the bitmap's rows from the bottom up, each padded to 4 bytes. A set bit is inside the glass.
//
// Failures are logged by the processor that owns the mask, under its own class name.
class QNEllipticMask {
public:
    QNEllipticMask();

    // createMaskPixels: draws the mask of the box and keeps its rows, replacing the previous ones. Throws
    // QNException when a drawing object cannot be had; a QNException is logged as the error
    // "createMaskPixels : Caught exception %s." (or "getBitmapPixels : ..." for the reading step), any other
    // failure at fatal level; both are passed on.
    void create(const QNObject& theOwner, int theWidth, int theHeight);
    // Forgets the rows.
    void clear();
    bool isEmpty() const { return itsBits.empty(); }
    int getWidth() const { return itsWidth; }
    int getHeight() const { return itsHeight; }
    // Bytes per kept row.
    int getRowBytes() const { return itsRowBytes; }
    // The kept rows, bottom row first.
    const std::uint8_t* getBits() const { return itsBits.empty() ? nullptr : itsBits.data(); }

    // unpackBitmap: one byte per mask bit, 0xFF set and 0x00 clear, the most significant bit first, into
    // theHeight rows of theWidth bytes, top row first: output row r is the mask's row theHeight - 1 - r
    // counted from the bottom. The processors pass the row step of an 8-bit image as the width (a multiple
    // of 32, so that a mask row of theWidth / 8 bytes is exactly as long as the bitmap's own rows); bytes
    // and rows beyond the mask unpack as clear. Null arguments log the warning "unpackBitmap : Invalid
    // Argument theBitmapMask == NULL || theUnpackedMask == NULL || theMaskRect == NULL" and write nothing;
    // so does a size below 1.
    static void unpackBitmap(const QNObject& theOwner, const QNEllipticMask* theBitmapMask, std::uint8_t* theOutput,
                             int theWidth, int theHeight);
    // The same into a new plane of theWidth x theHeight bytes; empty when nothing can be unpacked.
    std::vector<std::uint8_t> unpack(const QNObject& theOwner, int theWidth, int theHeight) const;

private:
    void readBitmapPixels(const QNObject& theOwner, void* theBitmap, void* theHdc);

    std::vector<std::uint8_t> itsBits;
    int itsWidth;
    int itsHeight;
    int itsRowBytes;
};
