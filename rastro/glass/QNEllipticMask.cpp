/*
 * Draws an ellipse with GDI into a monochrome bitmap, copies its bits into memory and expands them
 * to one byte per pixel on request. create clears the old rows, draws, and calls readBitmapPixels,
 * which stores the new rows with their dimensions. unpack allocates a plane and has unpackBitmap
 * fill it, turning the bottom-up rows into top-down ones. The owner object passed to these methods
 * is used just for logging.
 */
#include "rastro/glass/QNEllipticMask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNObject.h"

namespace {

// A memory device context with a bitmap selected, both released on every path.
class MaskCanvas {
public:
    // A new memory device context starts with a one-pixel monochrome bitmap selected, so a bitmap
    // compatible with it has 1 bit per pixel. readBitmapPixels refuses any other depth.
    MaskCanvas(int width, int height) {
        itsHdc = CreateCompatibleDC(nullptr);
        if (!itsHdc)
            throw QNException("Failed to create a device context for the mask.");
        itsBitmap = CreateCompatibleBitmap(itsHdc, width, height);
        if (!itsBitmap)
            throw QNException("Failed to create the mask bitmap.");
        itsPrevious = SelectObject(itsHdc, itsBitmap);
    }
    ~MaskCanvas() {
        // GDI does not delete a bitmap that is still selected into a device context, so the
        // previous one goes back first.
        if (itsPrevious)
            SelectObject(itsHdc, itsPrevious);
        if (itsBitmap)
            DeleteObject(itsBitmap);
        if (itsHdc)
            DeleteDC(itsHdc);
    }
    MaskCanvas(const MaskCanvas&) = delete;
    MaskCanvas& operator=(const MaskCanvas&) = delete;

    HDC itsHdc = nullptr;
    HBITMAP itsBitmap = nullptr;
    HGDIOBJ itsPrevious = nullptr;
};

} // namespace

QNEllipticMask::QNEllipticMask() : itsWidth(0), itsHeight(0), itsRowBytes(0) {}

void QNEllipticMask::clear() {
    // Swapping with an empty vector gives the memory back, which vector::clear would not have to
    // do.
    std::vector<std::uint8_t>().swap(itsBits);
    itsWidth = itsHeight = itsRowBytes = 0;
}

void QNEllipticMask::create(const QNObject& theOwner, int theWidth, int theHeight) {
    try {
        // Clearing first means that a failure further on leaves an empty mask, not the rows of an
        // earlier size.
        clear();
        MaskCanvas canvas(theWidth, theHeight);
        SetBkMode(canvas.itsHdc, OPAQUE);
        RECT all{0, 0, theWidth, theHeight};
        // The content of a new bitmap is undefined, so the area outside the ellipse has to be
        // blackened explicitly.
        FillRect(canvas.itsHdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ brush = SelectObject(canvas.itsHdc, GetStockObject(WHITE_BRUSH));
        Ellipse(canvas.itsHdc, 0, 0, theWidth, theHeight);
        SelectObject(canvas.itsHdc, brush);
        readBitmapPixels(theOwner, canvas.itsBitmap, canvas.itsHdc);
    } catch (const QNException& e) {
        theOwner.logError("createMaskPixels : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        theOwner.logFatal("createMaskPixels : Caught unhandled exception while creating mask pixels.");
        throw;
    }
}

// Works on local buffers and changes the mask only after the last check. A failure is logged here
// and, being passed on, again by create.
void QNEllipticMask::readBitmapPixels(const QNObject& theOwner, void* theBitmap, void* theHdc) {
    try {
        auto bitmap = static_cast<HBITMAP>(theBitmap);
        auto hdc = static_cast<HDC>(theHdc);
        BITMAP description{};
        if (!GetObjectA(bitmap, sizeof description, &description))
            throw QNException("Failed to describe the mask bitmap.");
        const int bitCount = description.bmPlanes * description.bmBitsPixel;
        // GetDIBits writes a colour table behind the header for depths up to 8 bits, so the block
        // needs room for it: 1 bit gives 2 entries of 4 bytes.
        const std::size_t colors = bitCount <= 8 ? (std::size_t{1} << bitCount) : 0;
        std::vector<std::uint8_t> infoBlock(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(infoBlock.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = description.bmWidth;
        info->bmiHeader.biHeight = description.bmHeight;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        // Without a pixel buffer this call only fills in the header, including biSizeImage. The
        // positive height set above asks for bottom-up rows.
        if (!GetDIBits(hdc, bitmap, 0, static_cast<UINT>(description.bmHeight), nullptr, info, DIB_RGB_COLORS))
            throw QNException("Failed to read the mask bitmap's header.");
        // Rows are padded to whole 32-bit units: a width of 100 at 1 bit rounds up to 128 bits, or
        // 16 bytes.
        const std::int64_t rowBytes = ((std::int64_t{bitCount} * info->bmiHeader.biWidth + 31) & ~31) / 8;
        std::int64_t size = info->bmiHeader.biSizeImage;
        if (size == 0)
            size = rowBytes * description.bmHeight;
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(size));
        if (!GetDIBits(hdc, bitmap, 0, static_cast<UINT>(description.bmHeight), bits.data(), info, DIB_RGB_COLORS))
            throw QNException("Failed to read the mask bitmap's pixels.");
        if (bitCount != 1 || rowBytes * description.bmHeight > size)
            throw QNException("The mask bitmap is not a monochrome bitmap.");
        itsBits.swap(bits);
        itsWidth = description.bmWidth;
        itsHeight = description.bmHeight;
        itsRowBytes = static_cast<int>(rowBytes);
    } catch (const QNException& e) {
        theOwner.logError("getBitmapPixels : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        theOwner.logFatal("getBitmapPixels : Caught unhandled exception while getting bitmap pixels.");
        throw;
    }
}

// An empty mask has height 0, so every output row is cleared and its bits are never touched.
void QNEllipticMask::unpackBitmap(const QNObject& theOwner, const QNEllipticMask* theBitmapMask,
                                  std::uint8_t* theOutput, int theWidth, int theHeight) {
    if (!theBitmapMask || !theOutput || theWidth < 1 || theHeight < 1) {
        theOwner.logWarning("unpackBitmap : Invalid Argument theBitmapMask == NULL || theUnpackedMask == NULL || "
                            "theMaskRect == NULL");
        return;
    }
    const QNEllipticMask& mask = *theBitmapMask;
    const int usableBits = std::min(mask.itsWidth, mask.itsRowBytes * 8);
    for (int r = 0; r < theHeight; ++r) {
        std::uint8_t* out = theOutput + static_cast<std::ptrdiff_t>(r) * theWidth;
        // Counting from the bottom aligns the bottom edges. With 6 output rows and a mask of 4,
        // output rows 0 and 1 map to 5 and 4 and are cleared, while row 2 takes mask row 3.
        const int maskRow = theHeight - 1 - r;
        if (maskRow >= mask.itsHeight) {
            std::memset(out, 0, static_cast<std::size_t>(theWidth));
            continue;
        }
        const std::uint8_t* in = mask.itsBits.data() + static_cast<std::ptrdiff_t>(maskRow) * mask.itsRowBytes;
        const int bits = std::min(theWidth, usableBits);
        // Pixel 10 is tested in byte 1 with 0x80 >> 2, which is 0x20.
        for (int x = 0; x < bits; ++x)
            out[x] = (in[x >> 3] & (0x80u >> (x & 7))) ? 0xFF : 0x00;
        std::memset(out + bits, 0, static_cast<std::size_t>(theWidth - bits));
    }
}

std::vector<std::uint8_t> QNEllipticMask::unpack(const QNObject& theOwner, int theWidth, int theHeight) const {
    std::vector<std::uint8_t> plane;
    if (theWidth >= 1 && theHeight >= 1)
        plane.resize(static_cast<std::size_t>(theWidth) * static_cast<std::size_t>(theHeight));
    // A size below 1 leaves the plane empty, and the null pointer then makes unpackBitmap log its
    // warning and write nothing.
    unpackBitmap(theOwner, this, plane.empty() ? nullptr : plane.data(), theWidth, theHeight);
    return plane;
}
