/*
 * Turns the grey samples under a glass into an 8-bit picture with the glass's own window, then
 * lays that picture over a copy of a display image. The public entries check their arguments and
 * choose the sample type, and the private methods behind them do the work. Both halves take their
 * position from the glass's image area, so that area must stay the same between the two calls:
 * pixel (0, 0) of the picture stands for the area's top left corner. Pictures are held by
 * unique_ptr until they are returned, so an exception on the way frees them.
 */
#include "rastro/processors/QNHotlightProcessor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "pixkern/Pixkern.h"
#include "rastro/base/QNException.h"
#include "rastro/glass/QNEllipticMask.h"
#include "rastro/glass/QNGlassCopy.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/lut/QNWLLookupTable.h"
#include "rastro/presentation/QNPresentationState.h"
#include "rastro/regions/ImageRegionsDetector.h"
#include "tagcore/datamodel/DICOMDataObject.h"

// Until a data set is given, no tissue edges are searched for; edges that the image already
// carries are still used.
QNHotlightProcessor::QNHotlightProcessor() : itsDataSet(nullptr), itsLookupTable(new QNWLLookupTable()) {
    setClassName("QNHotlightProcessor");
}

// Defined here because the header only forward-declares QNWLLookupTable, and unique_ptr needs the
// complete type to delete it.
QNHotlightProcessor::~QNHotlightProcessor() = default;

QNImage* QNHotlightProcessor::getHotLightImage(QNImage* theSource, QNPresentationState* thePresentationState,
                                               const QNHotlight* theHotlight) {
    // A null image has no colour model to switch on. The sample type is arbitrary here, since the
    // template logs the null and returns before it reads a sample.
    if (!theSource)
        return getHotLightImageT<std::uint8_t>(theSource, thePresentationState, theHotlight);
    // Signedness decides what a stored sample means: the byte 0xFF is read as -1 or as 255, and so
    // leads to a different table index.
    const bool isSigned = theSource->isSigned();
    switch (theSource->getColorModel()) {
    case MONOCHROME1_8:
    case MONOCHROME2_8:
        return isSigned ? getHotLightImageT<std::int8_t>(theSource, thePresentationState, theHotlight)
                        : getHotLightImageT<std::uint8_t>(theSource, thePresentationState, theHotlight);
    case MONOCHROME1_16:
    case MONOCHROME2_16:
        return isSigned ? getHotLightImageT<std::int16_t>(theSource, thePresentationState, theHotlight)
                        : getHotLightImageT<std::uint16_t>(theSource, thePresentationState, theHotlight);
    default:
        logWarning("getHotLightImage: ColorModel is not supported %d", static_cast<int>(theSource->getColorModel()));
        return nullptr;
    }
}

template <class T>
QNImage* QNHotlightProcessor::getHotLightImageT(QNImage* theSource, QNPresentationState* thePresentationState,
                                                const QNHotlight* theHotlight) {
    if (!theSource) {
        logWarning("getHotLightImageT: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!theHotlight) {
        logWarning("getHotLightImageT: Invalid Argument theHotlight == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "getHotLightImageT: ", "applying Hotlight glass", true,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        std::unique_ptr<QNImage> output;
        const RECT area = theHotlight->getImageArea();
        // Widened to 64 bits so that the differences and sums below cannot overflow, even for an
        // area reaching from -2000000000 to 2000000000.
        const std::int64_t left = area.left, top = area.top, right = area.right, bottom = area.bottom;
        // The part of the area that lies on the image; nothing is made for an area beside it.
        const std::int64_t x0 = std::max<std::int64_t>(left, 0), x1 = std::min<std::int64_t>(right, theSource->getWidth());
        // The area (-10, 5, 30, 25) on a 100 x 100 image gives x 0 to 30 and y 5 to 25, upper ends
        // excluded. An area whose right lies left of its left ends up empty here.
        const std::int64_t y0 = std::max<std::int64_t>(top, 0), y1 = std::min<std::int64_t>(bottom, theSource->getHeight());
        if (x0 >= x1 || y0 >= y1 || !theSource->getData())
            return nullptr;

        // The window: without a table there is nothing to look values up in.
        const std::int32_t* values = itsLookupTable->get(theSource, thePresentationState,
                                                         static_cast<double>(theHotlight->getWindow()),
                                                         static_cast<double>(theHotlight->getLevel()));
        // Read after the table is obtained, so that the size belongs to that table; the lookup
        // below relies on it as its bound.
        const std::int64_t count = itsLookupTable->getSize();
        if (!values || count <= 0) {
            logWarning("getHotLightImageT: Invalid Data itsLookupTable == NULL");
            return nullptr;
        }

        // The area (-10, 5, 30, 25) gives 42 x 22 pixels. The loop fills columns 10 to 39 and rows
        // 0 to 19 of them, so the two extra columns and rows stay 0.
        const std::int64_t width = std::llabs(right - left) + 2, height = std::llabs(bottom - top) + 2;
        try {
            // Checked before the casts to int, which would otherwise cut the size down. The
            // exception is caught just below and leaves with the same text.
            if (width > INT_MAX || height > INT_MAX)
                throw QNException("Failed to create the HotLight Image");
            output.reset(QNProcessor::create(static_cast<int>(width), static_cast<int>(height), MONOCHROME2_8, false));
        } catch (const QNException&) {
            throw QNException("Failed to create the HotLight Image");
        }
        if (!output)
            throw QNException("Failed to create the HotLight Image");
        output->setBitsAllocated(8);
        output->setBitsStored(8);
        output->setHighBit(7);
        // Needed because the loop writes just the pixels that lie on the image; the others would
        // keep whatever the buffer held.
        QNProcessor::set(output.get(), 0);

        // The clamp keeps the shift below valid for odd headers. With 12 signed bits the offset is
        // 2048, so samples -2048 to 2047 become indexes 0 to 4095.
        const int bitsStored = std::clamp(theSource->getBitsStored(), 1, 16);
        const std::int64_t offset = theSource->isSigned() ? (std::int64_t{1} << (bitsStored - 1)) : 0;

        // On a mammogram only the breast tissue is windowed: find its edges when the image has none yet.
        RWCString modality;
        if (itsDataSet && itsDataSet->GetString(0x0008, 0x0060, modality) && modality == "MG" &&
            !theSource->getRowwiseEdgeStartPoints()) {
            std::unique_ptr<ImageRegionsDetector> detector(new (std::nothrow) ImageRegionsDetector());
            if (!detector)
                logWarning("getHotLightImageT: Failed to allocate memory for aBodyPartRegionDetector.");
            else
                detector->detectBodyPartEdgesUsingZephyrix(theSource, itsDataSet);
        }
        // Fetched after the detection so that newly found edges are seen. If either array is still
        // missing, the whole area is windowed.
        const std::uint16_t* starts = theSource->getRowwiseEdgeStartPoints();
        const std::uint16_t* ends = theSource->getRowwiseEdgeEndPoints();
        const bool edges = starts && ends;

        // Samples beyond the stored bits are held at the ends of the table: with 4096 entries,
        // index 5000 reads entry 4095 and index -3 reads entry 0.
        auto lookup = [&](std::int64_t index) {
            return static_cast<std::uint8_t>(values[index < 0 ? 0 : index < count ? index : count - 1]);
        };
        const auto* source = static_cast<const std::uint8_t*>(theSource->getData());
        auto* target = static_cast<std::uint8_t*>(output->getData());
        for (std::int64_t y = y0; y < y1; ++y) {
            // The step is in bytes, so the row is found on the byte pointer before the cast to T.
            const T* in = reinterpret_cast<const T*>(source + y * theSource->getStepBytes());
            std::uint8_t* out = target + (y - top) * output->getStepBytes();
            const std::int64_t start = edges ? starts[y] : 0, end = edges ? ends[y] : 0;
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::int64_t sample = in[x];
                // Both edges count as tissue: with edges 100 and 300, column 300 is windowed and
                // column 301 is not. A row whose end lies before its start has no windowed pixel.
                if (!edges || (end >= start && start <= x && x <= end))
                    out[x - left] = lookup(sample + offset);
                else
                    out[x - left] = static_cast<std::uint8_t>(sample & 0xFF);
            }
        }
        return output.release();
    });
}

// Null arguments end here with a warning, so the exceptions for them in mergeImages are not
// reached through this entry.
QNImage* QNHotlightProcessor::mergeHotlightImageWithSourceImage(std::unique_ptr<QNImage> theHotlightImage,
                                                                QNImage* theSourceImage,
                                                                const QNHotlight* theHotlight) {
    if (!theHotlightImage) {
        logWarning("mergeHotlightImageWithSourceImage: Invalid Argument theHotlightImage == NULL");
        return nullptr;
    }
    if (!theSourceImage) {
        logWarning("mergeHotlightImageWithSourceImage: Invalid Argument theSourceImage == NULL");
        return nullptr;
    }
    if (!theHotlight) {
        logWarning("mergeHotlightImageWithSourceImage: Invalid Argument theHotlight == NULL");
        return nullptr;
    }
    return mergeImages(std::move(theHotlightImage), theSourceImage, theHotlight);
}

QNImage* QNHotlightProcessor::mergeImages(std::unique_ptr<QNImage> theHotlightImage, QNImage* theSourceImage,
                                          const QNHotlight* theHotlight) {
    return QNStepGuard::run(*this, "mergeImages: ", "merging image", true, static_cast<QNImage*>(nullptr),
                            [&]() -> QNImage* {
        if (!theHotlightImage)
            throw QNException("Invalid Argument theHotLightImage == NULL.");
        if (!theSourceImage)
            throw QNException("Invalid Data itsImage == NULL.");
        if (!theHotlight)
            throw QNException("Invalid Data itsHotlight == NULL.");
        const RECT area = theHotlight->getImageArea();
        // The area's own size, two less each way than the hot-light picture, whose spare columns
        // and rows are not part of the glass.
        const std::int64_t width = std::llabs(std::int64_t{area.right} - area.left);
        const std::int64_t height = std::llabs(std::int64_t{area.bottom} - area.top);
        QNGlassCopy::Placement placement;
        if (!QNGlassCopy::place(area.left, area.top, width, height, *theHotlightImage, *theSourceImage, placement))
            return nullptr;
        // Drawing goes to a clone, so the caller's display image stays unchanged even when the
        // copy fails. It is made after the placement test, which spares the work for a glass
        // beside the image.
        std::unique_ptr<QNImage> destination(QNProcessor::clone(theSourceImage));
        if (!destination)
            return nullptr;
        const bool elliptic = theHotlight->getMaskShape() == 0;
        // The mask lives for this merge only.
        std::vector<std::uint8_t> mask;
        // A byte mask is built for grey display images; for others it stays empty, and the copy
        // gets a null mask and the ellipse's width instead.
        if (elliptic && theSourceImage->isGrayscale()) {
            QNEllipticMask bits;
            // The same + 2 as in the hot-light picture's size. Unpacking with that picture's step
            // and height lets one offset address the same pixel in mask and picture.
            bits.create(*this, static_cast<int>(width + 2), static_cast<int>(height + 2));
            mask = bits.unpack(*this, theHotlightImage->getStepBytes(), theHotlightImage->getHeight());
        }
        const int status =
            QNGlassCopy::copy(*theHotlightImage, *destination, placement, mask.empty() ? nullptr : mask.data(),
                              theHotlightImage->getStepBytes(), elliptic ? static_cast<int>(width) : 0);
        // The status text is logged before the throw, as the exception carries just a general
        // message. The partly written clone is freed on the way out.
        if (status != PIX_OK) {
            logError("mergeImages: Error while merging images. IppStatus: %d StatusString: %s", status,
                     ippGetStatusString(status));
            throw QNException("Error while merging images");
        }
        return destination.release();
    });
}
