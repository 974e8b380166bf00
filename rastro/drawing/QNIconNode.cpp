/*
 * Owns one icon bitmap with its name, and converts 32-bit pixels into the 24-bit bitmaps that
 * icons show. The static getBitmap checks the pixel count, creates a DIB section and writes the
 * colours into its memory, replacing pixels that are not opaque with the transparent colour.
 */
#include "rastro/drawing/QNIconNode.h"

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"

QNIconNode::QNIconNode(HBITMAP theBitmap, const RWCString& theName) : itsBitmap(theBitmap), itsName(theName) {}

QNIconNode::~QNIconNode() {
    if (itsBitmap)
        DeleteObject(itsBitmap);
}

HBITMAP QNIconNode::getBitmap(const std::int32_t* thePixels, std::size_t theCount, int theWidth, int theHeight) {
    if (!thePixels || theWidth <= 0 || theHeight <= 0)
        return nullptr;
    // Multiplied in 64 bits, since the product can exceed an int: 70000 x 70000 is 4,900,000,000.
    const std::uint64_t needed = static_cast<std::uint64_t>(theWidth) * static_cast<std::uint64_t>(theHeight);
    if (theCount < needed) {
        QNLog::write(QNR_LOG_WARNING, "QNIconNode", "getBitmap : Invalid Argument %zu pixels for a %d x %d icon.",
                     theCount, theWidth, theHeight);
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = theWidth;
    info.bmiHeader.biHeight = theHeight; // rows from the bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        QNLog::writeLine(QNR_LOG_ERROR, "QNIconNode::getBitmap : Failed to create the DIB Section.");
        return bitmap;
    }
    // The pixels go straight into the section: the row of y lies height - 1 - y rows from the start,
    // each pixel blue, green, red.
    const std::size_t stride = (static_cast<std::size_t>(theWidth) * 3 + 3) / 4 * 4;
    // The stride rounds each row up to a multiple of four bytes, as a DIB requires: 5 pixels take
    // 15 bytes, so rows start 16 bytes apart.
    for (int y = 0; y < theHeight; ++y) {
        const std::int32_t* source = thePixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(theWidth);
        BYTE* target = static_cast<BYTE*>(bits) + static_cast<std::size_t>(theHeight - 1 - y) * stride;
        for (int x = 0; x < theWidth; ++x, target += 3) {
            const std::uint32_t p = static_cast<std::uint32_t>(source[x]);
            // Alpha is the high byte, so a value below 0xFF000000 has an alpha under 255.
            // 0x80FFFFFF becomes pure red, while 0xFF102030 is stored as the bytes 30, 20, 10.
            if (p < 0xFF000000u) {
                target[0] = 0x00;
                target[1] = 0x00;
                target[2] = 0xFF;
            } else {
                target[0] = static_cast<BYTE>(p & 0xFF);
                target[1] = static_cast<BYTE>((p >> 8) & 0xFF);
                target[2] = static_cast<BYTE>((p >> 16) & 0xFF);
            }
        }
    }
    return bitmap;
}
