#pragma once

#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNObject.h"

class QNImage;

// A device-independent section bitmap made for a renderer image, into which the image's rows are copied
// before annotations are drawn on them; or a 1-bit device-dependent bitmap. The object owns the bitmap
// handle (deleted with DeleteObject, which fails while the bitmap is still selected into a device context:
// deselect it first) and the information block (header and colour table); the pixels belong to the handle.
// Each create frees what an earlier one made.
class QNBitmap : public QNObject {
public:
    QNBitmap();
    QNBitmap(const QNBitmap&) = delete;
    QNBitmap& operator=(const QNBitmap&) = delete;
    ~QNBitmap() override;

    // A top-down section of the image's size: 8 bits with a 256-entry colour table for grey images,
    // 24 bits for colour images, or 24 bits for both when theForce24Bits is set (a grey image keeps its
    // colour table behind the header). The colour table of a grey image is a grey ramp, or, when a palette
    // is given for an 8-bit image, entry j holds the low bytes of palette values 3j, 3j + 1 and 3j + 2 as
    // blue, green and red (the palette has 768 values). With theCopyData the image's rows are copied into
    // the section (rows padded to 4 bytes): as they are into 8 bits, as blue-green-red into 24 bits (grey
    // through the colour table). 16-bit grey images cannot be copied into a section.
    // Warnings for a null image or one without pixels, errors for what fails; false then. A QNException
    // inside is logged and passed on; any other exception is logged at fatal level and passed on.
    bool create(QNImage* theImage, HDC theHdc, const std::uint16_t* thePalette, bool theCopyData,
                bool theForce24Bits);
    // Copies the image's rows again into a section that create made with copy data for an image of the same
    // size, kind and depth (theForce24Bits as then) and the same colour table; false, nothing changed, when
    // the section differs in any of these (create makes a new one then). Saves a new section's memory when
    // pictures of one size follow each other.
    bool refill(QNImage* theImage, const std::uint16_t* thePalette, bool theForce24Bits);
    // CreateBitmap(width, height, 1, 1, bits): the bits hold height rows padded to 2 bytes (or are null).
    bool createMonochromeImage(int theWidth, int theHeight, const void* theBits);

    HBITMAP getHandle() const { return itsHandle; }
    void* getBitmapData() const { return itsBitmapData; }
    const BITMAPINFO* getBitmapInfo() const { return itsBitmapInfo; }

protected:
    // Frees the information block and deletes the handle.
    void release();
    // Takes a new information block of the size (zeroed); null when it cannot be allocated.
    BITMAPINFO* allocateInfo(std::size_t theSize);
    // CreateDIBSection from the information block; the handle and the bits are stored.
    void createSection(HDC theHdc);

    void* itsBitmapData;
    BITMAPINFO* itsBitmapInfo;
    HBITMAP itsHandle;

private:
    bool copyRows(QNImage& theImage);
    // The colour table of a grey image: the palette's low bytes for an 8-bit image given one, else a grey ramp.
    static void fillColorTable(RGBQUAD* theTable, int theEntries, const QNImage& theImage,
                               const std::uint16_t* thePalette);

    bool itsGrayscale = false;
};
