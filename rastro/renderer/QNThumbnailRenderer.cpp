/*
 * Renders an image at a small size through the inherited transformation and hands the result out
 * as packed rows or as an icon item in a data set; static helpers judge whether an icon is wanted
 * and read one back. Binding an image with setImageModel comes first, since it prepares the
 * transformation, presentation state and VOI table. After that a flag decides whether work is due:
 * a new binding, another image or another window size sets it, and a successful transform clears
 * it, so repeated requests at one size reuse the last picture.
 */
#include "rastro/renderer/QNThumbnailRenderer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "modulon/patient/IconImageSequenceItem.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/pipeline/QNTransformation.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/PixthawUtils.h"
#include "rastro/renderer/QNIconPalette.h"
#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace {

constexpr const char* kClass = "QNThumbnailRenderer";

// A Java byte array long enough for the bytes; logs the warning of the operation when it is not.
bool Fits(JNIEnv* env, jbyteArray theArray, std::int64_t theBytes, const char* theOperation) {
    // A null array counts as -1 bytes, so it is refused even when no bytes are needed.
    const std::int64_t length = theArray ? env->GetArrayLength(theArray) : -1;
    if (length < theBytes) {
        QNLog::write(QNR_LOG_WARNING, kClass, "%s: Invalid Argument the Java array holds %lld bytes, %lld needed",
                     theOperation, static_cast<long long>(length), static_cast<long long>(theBytes));
        return false;
    }
    return true;
}

} // namespace

QNThumbnailRenderer::QNThumbnailRenderer() : itsThumbnailSource(nullptr) {
    setClassName("QNThumbnailRenderer");
    // A model the base class has already made is kept.
    if (!itsImageModel)
        itsImageModel = std::make_unique<QNImageModel>();
}

QNThumbnailRenderer::~QNThumbnailRenderer() = default;

void QNThumbnailRenderer::makePresentationState(const QNImage& theImage) {
    // Replaces the state held before; an image that is not colour gets the grey one.
    if (theImage.isColor())
        itsPresentationState = std::make_unique<QNColorPresentationState>();
    else
        itsPresentationState = std::make_unique<QNGrayscalePresentationState>();
}

// The display slope (1 for a PET image whose slope is below 1), as the buffer renderer shows the image.
void QNThumbnailRenderer::takeModelValues() {
    // Both callers make sure of a presentation state first, as it is used here without a check. A
    // value the model cannot give leaves the state's own in place.
    double slope = 1.0, intercept = 0.0;
    if (itsImageModel->getRescaleSlopeIntercept(slope, intercept, true)) {
        itsPresentationState->setRescaleSlope(slope);
        itsPresentationState->setRescaleIntercept(intercept);
    }
    int window[2] = {0, 0};
    if (itsImageModel->getSystemGeneratedWindowLevel(window))
        itsPresentationState->setWindow(window[0], window[1]);
}

bool QNThumbnailRenderer::setImageModel(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) {
    if (!itsImageModel) {
        logWarning("setImageModel: Invalid Data itsImageModel == NULL");
        return false;
    }
    // Held in a local until it is known to exist, so a failure leaves the previous image and
    // source bound.
    std::unique_ptr<QNImage> image(itsImageModel->createImage(theDICOMDataObject, theRenderable));
    if (!image)
        return false;
    // With no outside source, sourceImage() falls back to itsInputImage, which owns the new image.
    itsThumbnailSource = nullptr;
    itsInputImage = std::move(image);
    setImageSource(theDICOMDataObject, theRenderable);
    // A presentation state that is already set keeps its slope, intercept and window; here the
    // model's values go only into a new one.
    if (!itsPresentationState) {
        makePresentationState(*itsInputImage);
        takeModelValues();
    }
    if (!initialize(theDICOMDataObject, itsInputImage.get())) {
        logWarning("setImageModel: Failed to initialize the thumbnail renderer");
        return false;
    }
    return true;
}

bool QNThumbnailRenderer::setImageModel(DICOMDataObject* theDICOMDataObject, QNImage* theImage, bool theRangeKnown) {
    if (!itsImageModel) {
        logWarning("setImageModel: Invalid Data itsImageModel == NULL");
        return false;
    }
    if (!theDICOMDataObject || !theImage) {
        logWarning("setData : Invalid Argument theDICOMDataObject == NULL || theInputImage == NULL || thePS == NULL");
        return false;
    }
    // An existing state is kept here too, but unlike in the other overload the model's values are
    // written into it when the model accepts the data. When it does not, rendering goes on with
    // what the state holds.
    if (!itsPresentationState)
        makePresentationState(*theImage);
    if (itsImageModel->setData(theDICOMDataObject, theImage, theRangeKnown))
        takeModelValues();
    // Just the pointer is stored: the caller's image has to outlive the later renders from it.
    itsThumbnailSource = theImage;
    setImageSource(theDICOMDataObject, nullptr);
    if (!initialize(theDICOMDataObject, theImage)) {
        logWarning("setImageModel: Failed to initialize the thumbnail renderer");
        return false;
    }
    return true;
}

bool QNThumbnailRenderer::initialize(DICOMDataObject* theDICOMDataObject, QNImage* theInputImage) {
    if (!theInputImage) {
        logWarning("initialize: Invalid Argument theInputImage == NULL");
        return false;
    }
    makeTransformation(theDICOMDataObject, *theInputImage);
    // Built from the data set the first time; a table already present is kept.
    if (!itsVOILUT) {
        itsVOILUT = std::make_unique<QNValuesOfInterestLUT>();
        itsVOILUT->initializeValuesOfInterestLUT(theDICOMDataObject);
    }
    if (!itsTransformation)
        return false;
    // Makes the next request render even when its size equals the last one.
    itsTransformState.set(true);
    return true;
}

void QNThumbnailRenderer::transformThumbnail() {
    QNImage* source = sourceImage();
    if (!source) {
        logWarning("transform: Invalid Data theInputImage == NULL");
        return;
    }
    if (!itsTransformation) {
        logWarning("transform: Invalid Data itsTransformation == NULL");
        return;
    }
    // Nothing has changed since the last success, so the transformation's present image still
    // holds.
    if (!itsTransformState.get())
        return;
    try {
        bool done = false;
        // Grey images are transformed with the VOI table, colour ones without it. An image that is
        // neither leaves done false and ends in the exception below.
        if (source->isGrayscale())
            done = itsTransformation->transformThumbnail(source, itsPresentationState.get(), itsVOILUT.get());
        else if (source->isColor())
            done = itsTransformation->transformThumbnail(source, itsPresentationState.get());
        if (!done)
            throw QNException("Failed to transform the image.");
        // Reached only on success: after an exception the flag stays set, and the next request
        // tries again.
        itsTransformState.set(false);
    } catch (const QNException& caught) {
        logError("transform: Caught exception %s.", caught.why());
        throw;
    } catch (...) {
        logFatal("transform: Caught unhandled exception while transform the image.");
        throw;
    }
}

QNImage* QNThumbnailRenderer::getThumbnailImage(QNImage* theImage, int theWidth, int theHeight) {
    if (theWidth <= 0) {
        logWarning("getIconImage: Invalid Data theWidth <= 0");
        return nullptr;
    }
    if (theHeight <= 0) {
        logWarning("getIconImage: Invalid Data theHeight <= 0");
        return nullptr;
    }
    if (!itsTransformation) {
        logWarning("getIconImage: Invalid Data itsTransformation == NULL");
        return nullptr;
    }
    // Switches the pixels alone; the model, presentation values and VOI table stay those of the
    // last setImageModel. A null image means the current source.
    if (theImage && theImage != sourceImage()) {
        itsThumbnailSource = theImage;
        itsTransformState.set(true);
    }
    // A true result, taken as a changed size, makes the old picture stale.
    if (itsTransformation->setWindowSize(theWidth, theHeight))
        itsTransformState.set(true);
    transformThumbnail();
    return itsTransformation->getTransformedImage();
}

bool QNThumbnailRenderer::getRenderedPixelData(int theWidth, int theHeight, std::uint8_t* theOut,
                                               std::int64_t theCapacity) {
    if (!itsTransformation) {
        logWarning("getRenderedPixelData: Invalid Data itsTransformation == NULL");
        return false;
    }
    // Passing the current source leaves the binding alone, so this renders only for a new size or
    // when the flag is still set.
    const QNImage* image = getThumbnailImage(sourceImage(), theWidth, theHeight);
    if (!image || !theOut)
        return false;
    // The need is worked out from the rendered image, which knows its bytes per pixel: 100 x 50
    // pixels of 3 bytes give rows of 300 bytes and 15000 in all.
    const std::size_t row = static_cast<std::size_t>(image->getWidth()) * image->getBytesPerPixel();
    if (theCapacity < static_cast<std::int64_t>(row) * image->getHeight()) {
        logWarning("getRenderedPixelData: Invalid Argument the Java array holds %lld bytes, %lld needed",
                   static_cast<long long>(theCapacity), static_cast<long long>(row) * image->getHeight());
        return false;
    }
    const auto* pixels = static_cast<const std::uint8_t*>(image->getData());
    // Image rows lie getStepBytes() apart, which can be more than a row's pixels, so one copy of
    // the whole block could carry padding along.
    for (int y = 0; y < image->getHeight(); ++y)
        std::memcpy(theOut + row * static_cast<std::size_t>(y),
                    pixels + static_cast<std::ptrdiff_t>(y) * image->getStepBytes(), row);
    return true;
}

bool QNThumbnailRenderer::getRenderedPixelData(JNIEnv* env, int theWidth, int theHeight, jbyteArray theArray) {
    if (!itsTransformation) {
        logWarning("getRenderedPixelData: Invalid Data itsTransformation == NULL");
        return false;
    }
    if (!env || !theArray)
        return false;
    // Rendering goes into native memory first and reaches the Java array in one call at the end,
    // so a failed render leaves the array untouched.
    const std::int64_t capacity = env->GetArrayLength(theArray);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(capacity));
    if (!getRenderedPixelData(theWidth, theHeight, pixels.data(), capacity))
        return false;
    // The image just rendered, fetched again for its size.
    const QNImage* image = itsTransformation->getTransformedImage();
    const std::int64_t bytes = image->getSize();
    env->SetByteArrayRegion(theArray, 0, static_cast<jsize>(bytes), reinterpret_cast<const jbyte*>(pixels.data()));
    return true;
}

// ---- Icon image sequence ------------------------------------------------------------------------------------

bool QNThumbnailRenderer::addIconImageSequenceToDestDDO(QNImage* theImage, DICOMDataObject* theSource,
                                                        bool theRangeKnown, DICOMDataObject* theDestination) {
    if (!theImage) {
        logWarning("addIconImageSequence: Invalid Argument theInputImage == NULL");
        return false;
    }
    if (!theSource) {
        logWarning("addIconImageSequence: Invalid Argument theInputDICOMDataObject == NULL");
        return false;
    }
    if (!theDestination) {
        logWarning("addIconImageSequence: Invalid Argument theDestinationDICOMDataObject == NULL");
        return false;
    }
    // Prepares the transformation that getThumbnailImage needs and marks a render, so the icon
    // comes from this image and not from an earlier one.
    if (!setImageModel(theSource, theImage, theRangeKnown)) {
        logError("addIconImageSequence: Failed to set the image model");
        return false;
    }
    // Stands outside the try block: an exception from the transformation reaches the caller, while
    // a QNException raised later ends as false.
    const QNImage* thumbnail = getThumbnailImage(theImage, kIconSize, kIconSize);
    if (!thumbnail) {
        logError("addIconImageSequence: Failed to create thumbnail image.");
        return false;
    }
    try {
        // The sequence and its item take the destination's byte order, since they become part of
        // it.
        auto sequence = std::make_unique<SequenceVR>(0x0088, 0x0200, theDestination->GetEndian());
        auto item = std::make_unique<IconImageSequenceItem>();
        const int count = kIconSize * kIconSize;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(count));
        const bool colour = thumbnail->isColor();
        const auto* data = static_cast<const std::uint8_t*>(thumbnail->getData());
        for (int y = 0; y < kIconSize; ++y) {
            // Source rows are found by their step but stored without gaps: the pixel at x = 5, y =
            // 2 goes to index 2 * 128 + 5 = 261.
            const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * thumbnail->getStepBytes();
            for (int x = 0; x < kIconSize; ++x)
                pixels[static_cast<std::size_t>(y * kIconSize + x)] =
                    // The colour thumbnail is in blue-green-red order.
                    colour ? QNIconPalette::nearest(row[3 * x + 2], row[3 * x + 1], row[3 * x]) : row[x];
        }
        // From here the item describes one unsigned byte a pixel: 8 bits allocated and stored,
        // with bit 7 the highest.
        item->setRowsElement(kIconSize);
        item->setColumnsElement(kIconSize);
        item->setBitsAllocatedElement(8);
        item->setBitsStoredElement(8);
        item->setHighBitElement(7);
        item->setSamplesPerPixelElement(1);
        item->setPixelRepresentationElement(0);
        // A colour icon stores palette indices, so its pixel data means nothing without the three
        // tables set below.
        item->setPhotometricInterpretationElement(colour ? "PALETTE COLOR" : "MONOCHROME2");
        item->setPixelDataElement(pixels.data(), static_cast<unsigned int>(count));
        item->setPixelDataElementActualDataTypeCode("OB");
        // The descriptors are handed over (the item deletes them); the tables stay this function's.
        auto descriptor = []() { return new unsigned short[3]{256, 0, 8}; };
        // 256 one-byte entries a component, two to a word, the first in the low byte.
        std::vector<unsigned short> tables[3];
        // Grey icons need no tables. The vectors are declared outside this block so that the
        // pointers given to the item stay valid until save.
        if (colour) {
            for (int c = 0; c < 3; ++c) {
                tables[c].resize(128);
                // For blue, word 0 joins entries 0 and 1: 0 | (128 << 8) = 0x8000.
                for (int i = 0; i < 128; ++i)
                    tables[c][static_cast<std::size_t>(i)] = static_cast<unsigned short>(
                        QNIconPalette::entries()[2 * i][c] | (QNIconPalette::entries()[2 * i + 1][c] << 8));
            }
            // Each call makes a new array, as a shared one would be deleted three times. Its
            // values say 256 entries, first index 0, 8 bits an entry.
            item->setRedPaletteColorLookupTableDescriptorElement(descriptor(), 3);
            item->setGreenPaletteColorLookupTableDescriptorElement(descriptor(), 3);
            item->setBluePaletteColorLookupTableDescriptorElement(descriptor(), 3);
            item->setRedPaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
            item->setGreenPaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
            item->setBluePaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
            // Each table is 128 words, and the length given is its 256 bytes.
            item->setRedPaletteColorLookupTableDataElement(tables[0].data(), 256);
            item->setGreenPaletteColorLookupTableDataElement(tables[1].data(), 256);
            item->setBluePaletteColorLookupTableDataElement(tables[2].data(), 256);
        }
        // The item's data set and the sequence stay in a unique_ptr until they are handed over, so
        // an exception before that frees them.
        auto itemSet = std::make_unique<DICOMDataObject>(theDestination->GetEndian());
        item->save(*itemSet);
        sequence->AddSequenceItem(itemSet.release());
        // This block changes the destination only here, when the icon is complete; a failure
        // before this leaves an older icon in place.
        theDestination->ReplaceVR(sequence.release());
        return true;
    } catch (const QNException& caught) {
        logError("addIconImageSequence: Caught exception %s.", caught.why());
        return false;
    } catch (...) {
        logFatal("addIconImageSequence: Caught unhandled exception while writting the Icon Image Sequence to the "
                 "DICOMDataObject.");
        throw;
    }
}

bool QNThumbnailRenderer::isIconImageSequenceGenerationRequired(DICOMDataObject* theDICOMDataObject) {
    if (!theDICOMDataObject) {
        QNLog::write(QNR_LOG_WARNING, kClass, "isIconImageSequenceGenerationRequired: Invalid Argument theDICOMDataObject == NULL");
        return false;
    }
    try {
        RWCString photometric;
        // A missing attribute is raised as an exception and caught below, so it ends as a logged
        // error and the answer false.
        if (!theDICOMDataObject->GetString(0x0028, 0x0004, photometric))
            throw QNException("Error while getting the Photometric Interpretation.");
        // DICOM pads text to an even length: MONOCHROME1 has 11 characters and so arrives with a
        // trailing space, which would defeat the comparison.
        photometric = photometric.strip(RWCString::both);
        if (photometric != "MONOCHROME1" && photometric != "MONOCHROME2")
            return false;
        unsigned short rows = 0, columns = 0, bitsAllocated = 0;
        if (!theDICOMDataObject->GetUINT16(0x0028, 0x0010, rows))
            throw QNException("Error while getting the Number of Rows.");
        if (!theDICOMDataObject->GetUINT16(0x0028, 0x0011, columns))
            throw QNException("Error while getting the Number of Columns.");
        if (!theDICOMDataObject->GetUINT16(0x0028, 0x0100, bitsAllocated))
            throw QNException("Error while getting the Bits Allocated.");
        // Bits round up to whole bytes, so 12 bits take 2. A 2048 x 1024 image of 16 bits gives
        // 4194304 bytes, exactly the threshold, and needs an icon; 1024 x 1024 gives 2097152 and
        // does not. Starting from a 64-bit factor keeps large sizes from overflowing, and the
        // number of frames plays no part.
        const std::int64_t bytes = std::int64_t{columns} * ((bitsAllocated + 7) / 8) * rows;
        return bytes >= kIconThresholdBytes;
    } catch (const QNException& caught) {
        QNLog::write(QNR_LOG_ERROR, kClass, "isIconImageSequenceGenerationRequired: Caught exception %s.", caught.why());
        return false;
    } catch (...) {
        QNLog::write(QNR_LOG_FATAL, kClass,
            "isIconImageSequenceGenerationRequired: Caught unhandled exception while validating the DICOMDataObject.");
        throw;
    }
}

DICOMDataObject* QNThumbnailRenderer::getIconImageSequenceItemDDO(DICOMDataObject* theDICOMDataObject) {
    if (!theDICOMDataObject) {
        QNLog::write(QNR_LOG_WARNING, kClass, "getIconImageSequenceItemDDO: Invalid Argument theDICOMDataObject == NULL");
        return nullptr;
    }
    // An absent element, one that is no sequence and an empty sequence all end in null, so the
    // first entry is read only when it exists.
    VR* element = theDICOMDataObject->GetVR(0x0088, 0x0200);
    SequenceVR* sequence = element ? element->GetAsSequenceVR() : nullptr;
    if (!sequence || sequence->Entries() == 0)
        return nullptr;
    return (*sequence->GetSequenceArray())[0];
}

void QNThumbnailRenderer::initializeColorPalettes(DICOMDataObject* theDataSet) {
    if (!theDataSet)
        return;
    const char components[3] = {'R', 'G', 'B'};
    for (char component : components) {
        // Init reads attributes that are removed further down, so all three palettes are built
        // before the removal starts.
        auto palette = std::make_unique<ColorPalette>(component, 0, static_cast<short>(0), 8);
        palette->Init(*theDataSet);
        if (component == 'R')
            theDataSet->SetRedColorPalette(palette.release());
        else if (component == 'G')
            theDataSet->SetGreenColorPalette(palette.release());
        else
            theDataSet->SetBlueColorPalette(palette.release());
    }
    static const unsigned short removed[] = {0x1101, 0x1102, 0x1103, 0x1111, 0x1112, 0x1113, 0x1199, 0x1201,
                                             0x1202, 0x1203, 0x1211, 0x1212, 0x1213, 0x1214, 0x1221, 0x1222, 0x1223};
    // RemoveVR detaches the element and leaves it to the caller, hence the delete; deleting a null
    // pointer does nothing.
    for (unsigned short element : removed)
        delete theDataSet->RemoveVR(0x0028, element);
}

bool QNThumbnailRenderer::readIconPixels(DICOMDataObject* theIconItem, std::vector<std::uint8_t>& thePixels) {
    // Emptied before the checks, so an early refusal leaves no bytes from a previous call.
    thePixels.clear();
    if (!theIconItem) {
        QNLog::write(QNR_LOG_WARNING, kClass, "getIconImageSequencePixelData: Invalid Argument theDICOMDataObject == NULL");
        return false;
    }
    try {
        // Encapsulated pixels are coded fragments that cannot be copied as plain samples. An
        // absent element passes this test.
        VR* pixelData = theIconItem->GetVR(0x7FE0, 0x0010);
        if (pixelData && pixelData->GetAsEncapsulatedPixelVR())
            return false;
        std::unique_ptr<IconImageSequenceItem> item(IconImageSequenceItem::create(*theIconItem));
        if (!item)
            return false;
        // An icon that names no photometric interpretation is read as MONOCHROME2, so its bytes
        // are copied unchanged.
        RWCString photometric = item->isPhotometricInterpretationElementPresent()
                                    ? item->getPhotometricInterpretationElement().strip(RWCString::both)
                                    : RWCString("MONOCHROME2");
        const auto* pixels = static_cast<const std::uint8_t*>(item->getPixelDataElement());
        // Without pixel data the length is 0, and a grey icon then succeeds with no bytes.
        const std::size_t length = pixels ? item->getPixelDataElementLength() : 0;
        if (photometric == "PALETTE COLOR") {
            // Works on a copy, because initializeColorPalettes removes attributes and the caller's
            // item has to keep its own.
            auto palettes = std::make_unique<DICOMDataObject>(theIconItem->GetEndian());
            item->save(*palettes);
            if (!palettes->GetRedColorPalette() || !palettes->GetGreenColorPalette() ||
                !palettes->GetBlueColorPalette())
                initializeColorPalettes(palettes.get());
            // The length counts one-byte indices, each becoming three bytes: the 16384 indices of
            // a 128 x 128 icon need 49152. The room must exist before the conversion, which writes
            // through a bare pointer.
            thePixels.resize(3 * length);
            PixthawUtils::ConvertPaletteColorRenderableTo8BitRGB(palettes.get(), item.get(), thePixels.data());
        } else {
            thePixels.assign(pixels, pixels + length);
            // MONOCHROME1 shows its lowest value as white; 255 - v turns 200 into 55, so callers
            // can treat both grey kinds alike.
            if (photometric == "MONOCHROME1")
                for (auto& v : thePixels)
                    v = static_cast<std::uint8_t>(255 - v);
        }
        return true;
    } catch (const QNException& caught) {
        // Both known exception types are logged and give false; anything else is logged and passed
        // on.
        QNLog::write(QNR_LOG_ERROR, kClass, "getIconImageSequencePixelData: Caught exception %s.", caught.why());
        return false;
    } catch (const ExceptionBase& caught) {
        QNLog::write(QNR_LOG_ERROR, kClass, "getIconImageSequencePixelData: Caught exception %s.", caught.why());
        return false;
    } catch (...) {
        QNLog::write(QNR_LOG_FATAL, kClass, "getIconImageSequencePixelData: Caught unhandled exception while reading the Icon Image "
                           "Sequence Pixel Data from DICOMDataObject.");
        throw;
    }
}

bool QNThumbnailRenderer::getIconImageSequencePixelData(JNIEnv* env, DICOMDataObject* theIconItem, int, int,
                                                        jbyteArray theArray) {
    // The two unnamed sizes are ignored: the icon's own pixel data fixes how many bytes are
    // copied.
    std::vector<std::uint8_t> pixels;
    if (!env || !readIconPixels(theIconItem, pixels))
        return false;
    // Checked before copying, because a region past the end raises a Java exception; a longer
    // array keeps its remaining bytes.
    if (!Fits(env, theArray, static_cast<std::int64_t>(pixels.size()), "getIconImageSequencePixelData"))
        return false;
    env->SetByteArrayRegion(theArray, 0, static_cast<jsize>(pixels.size()),
                            reinterpret_cast<const jbyte*>(pixels.data()));
    return true;
}
