/*
 * Turns an image into a GDI bitmap whose pixels can be written directly. create builds the
 * information block, has createSection make the bitmap from it and lets copyRows fill the pixels;
 * refill skips the first two steps when the existing section still fits. The block is kept after
 * create because copyRows and refill read the size, depth and colour table back from it. The
 * handle, the pixel pointer and the block must therefore describe the same bitmap whenever rows
 * are copied.
 */
#include "rastro/drawing/QNBitmap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"

QNBitmap::QNBitmap() : itsBitmapData(nullptr), itsBitmapInfo(nullptr), itsHandle(nullptr) { setClassName("QNBitmap"); }

QNBitmap::~QNBitmap() { release(); }

void QNBitmap::release() {
    std::free(itsBitmapInfo);
    itsBitmapInfo = nullptr;
    if (itsHandle) {
        DeleteObject(itsHandle);
        itsHandle = nullptr;
    }
    itsBitmapData = nullptr;
}

BITMAPINFO* QNBitmap::allocateInfo(std::size_t theSize) {
    std::free(itsBitmapInfo);
    // Zeroed memory leaves the header fields that the callers do not set at 0, which means
    // uncompressed pixels and a full-length colour table.
    itsBitmapInfo = static_cast<BITMAPINFO*>(std::calloc(1, theSize));
    return itsBitmapInfo;
}

void QNBitmap::createSection(HDC theHdc) {
    if (itsHandle)
        DeleteObject(itsHandle);
    // The pixels went with the old handle, so the pointer is dropped before the new section
    // supplies its own.
    itsBitmapData = nullptr;
    itsHandle = CreateDIBSection(theHdc, itsBitmapInfo, DIB_RGB_COLORS, &itsBitmapData, nullptr, 0);
}

bool QNBitmap::create(QNImage* theImage, HDC theHdc, const std::uint16_t* thePalette, bool theCopyData,
                      bool theForce24Bits) {
    if (!theImage) {
        logWarning("create : Invalid Argument theImage == NULL.");
        return false;
    }
    if (!theImage->getData()) {
        logWarning("create : Invalid Data anImageData == NULL.");
        return false;
    }
    try {
        const int depth = theImage->getBitsPerPixelForBitmap();
        // The table follows the image's depth, not the section's, so an 8-bit grey image forced to
        // 24 bits still gets one: 8 bits give 256 entries, 24 bits give none.
        const int entries = depth <= 8 ? 1 << depth : 0;
        BITMAPINFO* info = allocateInfo(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<std::size_t>(entries));
        if (!info) {
            logError("create : Unable to allocate memory for Bitmap Information.");
            return false;
        }
        BITMAPINFOHEADER& header = info->bmiHeader;
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = theImage->getWidth();
        header.biHeight = -theImage->getHeight();
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(theForce24Bits ? 24 : depth);
        // Kept for refill, since a grey section forced to 24 bits and a colour one can have
        // identical headers.
        itsGrayscale = theImage->isGrayscale();
        if (theImage->isGrayscale())
            fillColorTable(info->bmiColors, entries, *theImage, thePalette);
        createSection(theHdc);
        if (!itsHandle) {
            logError("create : Unable to create a DIB section bitmap. itsHandle == NULL");
            return false;
        }
        if (!itsBitmapData) {
            logError("create : Unable to create a DIB section bitmap. itsBitmapData == NULL");
            return false;
        }
        if (theCopyData && !copyRows(*theImage)) {
            logError("create : Unable to copy the image data to the DIB data");
            return false;
        }
        return true;
    } catch (const QNException& e) {
        logError("create : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        logFatal("create : Caught unhandled exception while creating the bitmap image.");
        throw;
    }
}

void QNBitmap::fillColorTable(RGBQUAD* theTable, int theEntries, const QNImage& theImage,
                              const std::uint16_t* thePalette) {
    // The palette is read up to index 767, so it is used only for a full 256-entry table of
    // one-byte pixels.
    const bool palette = thePalette && theEntries == 256 && theImage.getBytesPerPixel() == 1;
    for (int j = 0; j < theEntries; ++j) {
        RGBQUAD& entry = theTable[j];
        if (palette) {
            entry.rgbBlue = static_cast<BYTE>(thePalette[3 * j] & 0xFF);
            entry.rgbGreen = static_cast<BYTE>(thePalette[3 * j + 1] & 0xFF);
            entry.rgbRed = static_cast<BYTE>(thePalette[3 * j + 2] & 0xFF);
            entry.rgbReserved = 0;
        } else {
            entry.rgbBlue = entry.rgbGreen = entry.rgbRed = static_cast<BYTE>(j);
            entry.rgbReserved = 0;
        }
    }
}

bool QNBitmap::refill(QNImage* theImage, const std::uint16_t* thePalette, bool theForce24Bits) {
    // A bitmap from createMonochromeImage has no pixel pointer and is turned down here.
    if (!theImage || !theImage->getData() || !itsHandle || !itsBitmapData || !itsBitmapInfo)
        return false;
    const BITMAPINFOHEADER& header = itsBitmapInfo->bmiHeader;
    const int depth = theImage->getBitsPerPixelForBitmap();
    if (header.biWidth != theImage->getWidth() || header.biHeight != -theImage->getHeight() ||
        header.biBitCount != (theForce24Bits ? 24 : depth) || theImage->isGrayscale() != itsGrayscale)
        return false;
    if (theImage->isGrayscale()) {
        // The section keeps the colour table it was made with: only the same table may be drawn through.
        const int entries = depth <= 8 ? 1 << depth : 0;
        // The table is rebuilt and compared byte by byte, which works because fillColorTable sets
        // all four bytes of an entry, the reserved one included.
        std::vector<RGBQUAD> table(static_cast<std::size_t>(entries));
        fillColorTable(table.data(), entries, *theImage, thePalette);
        if (entries && std::memcmp(table.data(), itsBitmapInfo->bmiColors, sizeof(RGBQUAD) * table.size()) != 0)
            return false;
    }
    return copyRows(*theImage);
}

bool QNBitmap::copyRows(QNImage& theImage) {
    const BITMAPINFOHEADER& header = itsBitmapInfo->bmiHeader;
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, 16 bytes. The 64-bit product keeps a large width from overflowing.
    const std::int64_t stride = (static_cast<std::int64_t>(header.biBitCount) * header.biWidth + 31) / 32 * 4;
    const bool sameDepth = header.biBitCount == theImage.getBitsPerPixelForBitmap();
    // Eight-bit rows are copied without conversion, so the image must have the same depth and one
    // byte per pixel.
    if (header.biBitCount == 8)
        return sameDepth && theImage.getBytesPerPixel() == 1 &&
               QNProcessor::copy2(&theImage, itsBitmapData, static_cast<int>(stride));
    if (header.biBitCount == 24) {
        // Grey values need the table to become three colour bytes; colour pixels go without one.
        const RGBQUAD* table = theImage.isGrayscale() ? itsBitmapInfo->bmiColors : nullptr;
        return theImage.copyToRGBBitmap(itsBitmapData, static_cast<int>(stride), table);
    }
    return false;
}

bool QNBitmap::createMonochromeImage(int theWidth, int theHeight, const void* theBits) {
    try {
        if (itsHandle)
            DeleteObject(itsHandle);
        // A device-dependent bitmap gives no direct access to its pixels, so the pointer stays
        // null even on success.
        itsBitmapData = nullptr;
        itsHandle = CreateBitmap(theWidth, theHeight, 1, 1, theBits);
        if (!itsHandle) {
            logError("createMonochromeImage : Unable to create a monochrome bitmap. itsHandle == NULL");
            return false;
        }
        return true;
    } catch (...) {
        logFatal("createMonochromeImage : Caught unhandled exception while creating the Monochrome bitmap image.");
        throw;
    }
}
