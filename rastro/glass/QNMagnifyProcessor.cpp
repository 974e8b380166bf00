/*
 * Lays a zoomed copy of the area under a glass over the display image. applyMagnification stores
 * the image and a corrected copy of the glass in members, getMagnifiedArea makes the zoomed image
 * and the mask of a circular glass from them, and mergeImages combines these with a clone of the
 * display image. The two steps pass their results through members, so they have to run in this
 * order. A step that yields nothing leaves its member null, and the caller then gets its own image
 * back.
 */
#include "rastro/glass/QNMagnifyProcessor.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/glass/JavaGlassObject.h"
#include "rastro/glass/QNGlassCopy.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"

QNMagnifyProcessor::QNMagnifyProcessor() : itsImage(nullptr), itsHasGlass(false) {
    setClassName("QNMagnifyProcessor");
}

QNMagnifyProcessor::~QNMagnifyProcessor() = default;

std::unique_ptr<QNMagnifyGlass> QNMagnifyProcessor::getMagnifyGlass(JNIEnv* env, jobject javaGlass,
                                                                    jobject overlay) {
    JavaGlassObject glass(env, javaGlass, "com/quorin/renderer/presentation/MagnifyGlass");
    std::unique_ptr<QNMagnifyGlass> record = glass.newGlass<QNMagnifyGlass>(
        "QNMagnifyProcessor", "getMagnifyGlass : aMagnifyGlassClass = NULL",
        "getMagnifyGlass : Invalid Argument theMagnifyGlass is no MagnifyGlass", nullptr);
    if (!record)
        return nullptr;
    record->type = glass.callInt("getTypeValue");
    RECT area = glass.callArea("getArea", overlay);
    record->left = area.left;
    record->top = area.top;
    record->right = area.right;
    record->bottom = area.bottom;
    // The offsets start at the area's corner but are kept apart from it: applyMagnification may
    // raise them while left and top stay as read.
    record->xOffset = area.left;
    record->yOffset = area.top;
    // The glass's width, wrapping as Java's int arithmetic would for an area beyond the int range.
    record->size = static_cast<int>(static_cast<unsigned>(area.right) - static_cast<unsigned>(area.left));
    record->zoomFactor = glass.callDouble("getZoomFactor");
    record->invert = glass.callBoolean("getInvertMode");
    return record;
}

QNImage* QNMagnifyProcessor::applyMagnification(QNImage* theImage, const QNMagnifyGlass* theGlass) {
    if (!theImage || !theGlass)
        return theImage;
    try {
        // The image is only borrowed for the call; the pointer is set back to null on success and
        // on failure so that no stale one remains.
        itsImage = theImage;
        // Works on a copy, so raising the offsets below does not change the caller's record.
        itsMagGlass = *theGlass;
        itsHasGlass = true;
        // Division truncates towards zero: a size of 101 gives -50. An xOffset of -70 would then
        // be raised to -50. The same limit serves both directions.
        const int minimum = itsMagGlass.size / -2;
        if (itsMagGlass.xOffset < minimum) {
            itsMagGlass.xOffset = minimum;
            logWarning("applyMagnification : Magnify Glass OffsetX minimum value is %s",
                       itsMagGlass.toString().data());
        }
        if (itsMagGlass.yOffset < minimum) {
            itsMagGlass.yOffset = minimum;
            logWarning("applyMagnification : Magnify Glass OffsetY minimum value is %s",
                       itsMagGlass.toString().data());
        }
        // Both are cleared first because null is how the later steps signal that nothing was made.
        // This also deletes the image returned by the previous call, so that image cannot be
        // passed in as theImage.
        itsMagnifiedImage.reset();
        itsResult.reset();
        getMagnifiedArea();
        mergeImages();
        itsImage = nullptr;
        return itsResult ? itsResult.get() : theImage;
    } catch (const QNException& e) {
        itsImage = nullptr;
        logError("applyMagnification : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        itsImage = nullptr;
        logFatal("applyMagnification : Caught unhandled exception while applying magnify glass.");
        throw;
    }
}

void QNMagnifyProcessor::getMagnifiedArea() {
    if (!itsHasGlass) {
        logWarning("getMagnifiedArea : Invalid Data itsMagGlass == NULL");
        return;
    }
    try {
        const QNMagnifyGlass& glass = itsMagGlass;
        // The difference of two ints can exceed the int range, so it is taken in 64 bits before it
        // is checked.
        const std::int64_t areaWidth = static_cast<std::int64_t>(glass.right) - glass.left;
        const std::int64_t areaHeight = static_cast<std::int64_t>(glass.bottom) - glass.top;
        // An empty or inverted area magnifies nothing; one beyond the int range cannot be an image.
        if (areaWidth < 1 || areaHeight < 1 || areaWidth > INT_MAX || areaHeight > INT_MAX)
            return;
        const int width = static_cast<int>(areaWidth), height = static_cast<int>(areaHeight);
        // The unique_ptr takes over the returned image, so it is deleted if a later step throws.
        std::unique_ptr<QNImage> magnified(QNProcessor::resizeImage(itsImage, glass.zoomFactor, glass.xOffset,
                                                                     glass.yOffset, width, height,
                                                                     glass.interpolation));
        if (magnified && glass.invert) {
            log(QNR_LOG_DEBUG, "Invert Mode:");
            // apply finishes reading the old copy before reset deletes it. If apply gives null,
            // the magnified image is lost too and mergeImages stops with its warning.
            magnified.reset(apply(magnified.get()));
        }
        itsMagnifiedImage = std::move(magnified);
        // Only type 0, the circular glass, needs a mask; it gets the same width and height that
        // were asked of resizeImage.
        if (itsMagnifiedImage && glass.type == 0)
            itsMask.create(*this, width, height);
    } catch (const QNException& e) {
        logError("getMagnifiedArea : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        logFatal("getMagnifiedArea : Caught unhandled exception while getting magnified area.");
        throw;
    }
}

void QNMagnifyProcessor::mergeImages() {
    if (!itsMagnifiedImage) {
        logWarning("mergeImages : Invalid Argument theMagImage == NULL.");
        return;
    }
    if (!itsImage || !itsHasGlass) {
        logWarning("mergeImages : Invalid Data itsImage == NULL || itsMagGlass == NULL.");
        return;
    }
    try {
        const QNImage& magnified = *itsMagnifiedImage;
        QNGlassCopy::Placement placement;
        // The magnified image itself is the area, so its own size is passed; negative offsets are
        // cut off here.
        if (!QNGlassCopy::place(itsMagGlass.xOffset, itsMagGlass.yOffset, magnified.getWidth(), magnified.getHeight(),
                                magnified, *itsImage, placement)) {
            itsMask.clear();
            return;
        }
        // Drawn into a clone so that the caller's display image keeps its pixels.
        std::unique_ptr<QNImage> destination(QNProcessor::clone(itsImage));
        if (!destination)
            return;
        const bool circular = itsMagGlass.type == 0;
        std::vector<std::uint8_t> mask;
        // Grey images take the circle from the mask, colour images from the ellipse size given to
        // copy. An empty mask is passed on as null, which copies the whole rectangle.
        if (circular && itsImage->isGrayscale())
            mask = itsMask.unpack(*this, magnified.getStepBytes(), magnified.getHeight());
        // unpack and copy get the same row step, so they agree on where each mask row begins.
        const int status = QNGlassCopy::copy(magnified, *destination, placement, mask.empty() ? nullptr : mask.data(),
                                             magnified.getStepBytes(), circular ? itsMagGlass.size : 0);
        itsMask.clear();
        // A failed copy may have left the clone half written; it is dropped here, and itsResult
        // stays null.
        if (status != 0)
            return;
        itsResult = std::move(destination);
    } catch (const QNException& e) {
        itsMask.clear();
        logError("mergeImages : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        itsMask.clear();
        logFatal("mergeImages : Caught unhandled exception while merging image.");
        throw;
    }
}

// Working by bytes also inverts 16-bit samples: 0x0123 becomes 0xFEDC, which is 65535 minus the
// value, whatever the byte order. The caller owns the returned image.
QNImage* QNMagnifyProcessor::apply(const QNImage* theSource) const {
    if (!theSource) {
        logWarning("apply: Invalid Argument theSource == NULL");
        return nullptr;
    }
    try {
        std::unique_ptr<QNImage> inverted(QNProcessor::clone(theSource));
        if (!inverted)
            return nullptr;
        // Covers the pixels of a row only; bytes between its end and the next row are left alone.
        const std::size_t rowBytes =
            static_cast<std::size_t>(inverted->getWidth()) * inverted->getBytesPerPixel();
        for (int y = 0; y < inverted->getHeight(); ++y) {
            std::uint8_t* row = static_cast<std::uint8_t*>(inverted->getData()) +
                                static_cast<std::ptrdiff_t>(y) * inverted->getStepBytes();
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = static_cast<std::uint8_t>(255 - row[i]);
        }
        return inverted.release();
    } catch (const QNException& e) {
        logError("apply: Caught exception %s.", e.why());
        throw;
    } catch (...) {
        logFatal("apply: Caught unhandled exception while applying the window level.");
        throw;
    }
}
