/*
 * Fits a glass image onto a display image in two steps: place clips the glass's area to both
 * images and fills a Placement, then copy moves the pixels that Placement names. copy does no
 * clipping of its own, so it relies on a Placement for which place answered true with the same two
 * images. The colour models choose the route: grey pairs and whole colour rectangles go to the
 * imaging primitives, while ellipses and grey into colour are written pixel by pixel.
 */
#include "rastro/glass/QNGlassCopy.h"

#include <algorithm>

#include "pixkern/Pixkern.h"
#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"
#include "rastro/image/QNImage.h"

namespace {

// Rows are getStepBytes() apart, which may be more than width times pixel size. The offsets are
// widened before multiplying so that a large image does not overflow int. Nothing checks x and y
// here.
template <class T> T* At(const QNImage& image, int x, int y) {
    return reinterpret_cast<T*>(static_cast<std::uint8_t*>(image.getData()) +
                                static_cast<std::ptrdiff_t>(y) * image.getStepBytes() +
                                static_cast<std::ptrdiff_t>(x) * image.getBytesPerPixel());
}

bool IsGrey8(const QNImage& image) {
    return image.getColorModel() == MONOCHROME1_8 || image.getColorModel() == MONOCHROME2_8;
}

bool IsGrey16(const QNImage& image) {
    return image.getColorModel() == MONOCHROME1_16 || image.getColorModel() == MONOCHROME2_16;
}

// The elliptic region of a colour copy, deleted on every path.
class EllipticRegion {
public:
    // A size of 0 or less makes no region, and contains then accepts every pixel; the grey glass
    // without an ellipse uses this.
    explicit EllipticRegion(int size) : itsRegion(size > 0 ? CreateEllipticRgn(0, 0, size, size) : nullptr) {
        if (size > 0 && !itsRegion)
            throw QNException("Failed to create the elliptic region of the glass.");
    }
    ~EllipticRegion() {
        if (itsRegion)
            DeleteObject(itsRegion);
    }
    // A copy would hold the same handle, and both destructors would delete it.
    EllipticRegion(const EllipticRegion&) = delete;
    EllipticRegion& operator=(const EllipticRegion&) = delete;
    bool contains(int x, int y) const { return !itsRegion || PtInRegion(itsRegion, x, y); }

private:
    HRGN itsRegion;
};

} // namespace

bool QNGlassCopy::place(std::int64_t theAreaX, std::int64_t theAreaY, std::int64_t theAreaWidth,
                        std::int64_t theAreaHeight, const QNImage& theGlass, const QNImage& theDestination,
                        Placement& thePlacement) {
    // Worked in 64 bits so that extreme coordinates do not overflow. An area at x = -20, 100 wide,
    // gives toX 0 and fromX 20, so at most 80 columns remain.
    const std::int64_t toX = std::max<std::int64_t>(theAreaX, 0), toY = std::max<std::int64_t>(theAreaY, 0);
    const std::int64_t fromX = toX - theAreaX, fromY = toY - theAreaY;
    const std::int64_t width = std::min({theAreaWidth - fromX, theDestination.getWidth() - toX,
                                         theGlass.getWidth() - fromX});
    const std::int64_t height = std::min({theAreaHeight - fromY, theDestination.getHeight() - toY,
                                          theGlass.getHeight() - fromY});
    // thePlacement is left as it was when nothing remains.
    if (width < 1 || height < 1)
        return false;
    // The casts lose nothing: with at least one pixel left, the offsets lie inside the two images
    // and the size is bounded by theirs.
    thePlacement = Placement{static_cast<int>(fromX), static_cast<int>(fromY), static_cast<int>(toX),
                             static_cast<int>(toY), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

int QNGlassCopy::copy(const QNImage& theGlass, QNImage& theDestination, const Placement& thePlacement,
                      const std::uint8_t* theMask, int theMaskStep, int theEllipseSize) {
    const Placement& p = thePlacement;
    const PixSize size{p.width, p.height};
    // The mask is laid out like the glass image, so it is entered at the same cut-off offset as
    // the pixels.
    const std::uint8_t* mask =
        theMask ? theMask + static_cast<std::ptrdiff_t>(p.fromY) * theMaskStep + p.fromX : nullptr;
    if (IsGrey8(theGlass) && IsGrey8(theDestination)) {
        const auto* from = At<const std::uint8_t>(theGlass, p.fromX, p.fromY);
        auto* to = At<std::uint8_t>(theDestination, p.toX, p.toY);
        return mask ? ippiCopy_8u_C1MR(from, theGlass.getStepBytes(), to, theDestination.getStepBytes(), size, mask,
                                       theMaskStep)
                    : ippiCopy_8u_C1R(from, theGlass.getStepBytes(), to, theDestination.getStepBytes(), size);
    }
    if (IsGrey16(theGlass) && IsGrey16(theDestination)) {
        const auto* from = At<const std::int16_t>(theGlass, p.fromX, p.fromY);
        auto* to = At<std::int16_t>(theDestination, p.toX, p.toY);
        return mask ? ippiCopy_16s_C1MR(from, theGlass.getStepBytes(), to, theDestination.getStepBytes(), size,
                                        mask, theMaskStep)
                    : ippiCopy_16s_C1R(from, theGlass.getStepBytes(), to, theDestination.getStepBytes(), size);
    }
    // What remains needs a colour destination; a 16-bit grey glass is refused because its samples
    // do not fit one byte a channel.
    if (!theDestination.isColor() || (!theGlass.isColor() && !IsGrey8(theGlass)))
        throw QNException("The glass image and the display image cannot be combined.");
    if (theGlass.isColor() && theEllipseSize <= 0)
        return ippiCopy_8u_C3R(At<const std::uint8_t>(theGlass, p.fromX, p.fromY), theGlass.getStepBytes(),
                               At<std::uint8_t>(theDestination, p.toX, p.toY), theDestination.getStepBytes(), size);
    // Pixel by pixel: inside the ellipse only, or grey into all three channels.
    const EllipticRegion region(theEllipseSize);
    const int channels = theGlass.isColor() ? 3 : 1;
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* from = At<const std::uint8_t>(theGlass, p.fromX, p.fromY + y);
        std::uint8_t* to = At<std::uint8_t>(theDestination, p.toX, p.toY + y);
        for (int x = 0; x < p.width; ++x, from += channels, to += 3) {
            // Tested in glass coordinates, so a glass cut off at the left by 20 starts at column
            // 20 of its ellipse instead of showing a new, shifted one.
            if (!region.contains(p.fromX + x, p.fromY + y))
                continue;
            to[0] = from[0];
            // A grey glass has one byte a pixel, so that byte is repeated; reading from[1] would
            // take the neighbouring pixel.
            to[1] = from[channels == 3 ? 1 : 0];
            to[2] = from[channels == 3 ? 2 : 0];
        }
    }
    return PIX_OK;
}
