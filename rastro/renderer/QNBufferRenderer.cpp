/*
 * Turns one image into a pixel buffer for Java: the pixels pass through a transformation and,
 * where one is set, a magnify glass, then GDI draws the annotations over them in a section bitmap
 * whose bits become the output. setImageModel has to succeed first, because it makes the input
 * image, the transformation and the lookup tables; setPresentationState then supplies the
 * parameters. renderInMemory runs transform, chooseRenderImage and annotations in that order,
 * since each step reads what the one before it left. A shared transform flag, raised by the
 * setters and lowered after a successful render, decides whether the pixels are computed again.
 * Pixel queries, window-level calculations and body-part detection work on the same input image
 * and image model.
 */
#include "rastro/renderer/QNBufferRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixkern/Bands.h"
#include "platform/gdi/Gdi.h"
#include "rastro/base/QNFastPaths.h"
#include "rastro/base/QNException.h"
#include "rastro/drawing/QNBitmap.h"
#include "rastro/drawing/QNMemoryDeviceContext.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/drawing/QNWindowDeviceContext.h"
#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/image/QNImage.h"
#include "rastro/java/QNUtil.h"
#include "rastro/lut/QNModalityLUT.h"
#include "rastro/lut/QNPresentationLUT.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/model/QNImageUtils.h"
#include "rastro/pipeline/QNColorTransformation.h"
#include "rastro/pipeline/QNGrayscaleTransformation.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/regions/ImageRegionsDetector.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {

// COLORREF keeps red in the lowest byte (0x00BBGGRR), so this is pure red, not blue.
constexpr COLORREF kRed = 0x0000FF;

// A value rescaled and truncated toward zero, kept inside int.
int Rescaled(double theValue) {
    // The test is negated so that NaN, which fails every ordering comparison, enters this branch
    // too and becomes 0. Converting a double outside the int range is undefined in C++, hence both
    // bounds are checked before the cast.
    if (!(theValue > -2147483648.0))
        return theValue != theValue ? 0 : INT32_MIN;
    // Both limits are exact as doubles. 3e9 ends as INT32_MAX, while 1.9 gives 1 and -1.9 gives
    // -1.
    if (theValue >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int>(theValue);
}

// A GDI object deleted with the holder.
template <class Handle> class GdiHandle {
public:
    // Takes ownership; a null handle is allowed and is simply not deleted. GDI does not properly
    // delete a pen or bitmap still selected in a context, so declare this holder before the
    // Selection that uses the object: locals are destroyed in reverse order.
    explicit GdiHandle(Handle theHandle) : itsHandle(theHandle) {}
    // A copy would delete the same handle a second time.
    GdiHandle(const GdiHandle&) = delete;
    GdiHandle& operator=(const GdiHandle&) = delete;
    ~GdiHandle() {
        if (itsHandle)
            DeleteObject(itsHandle);
    }
    Handle get() const { return itsHandle; }

private:
    Handle itsHandle;
};

// Selects an object into a device context for the holder's lifetime.
class Selection {
public:
    // itsPrevious stays null when there is no object to select or the selection fails, and the
    // destructor then leaves the context alone. The context is kept by reference and must outlive
    // the holder.
    Selection(QNDeviceContext& theContext, HGDIOBJ theObject)
        : itsContext(theContext), itsPrevious(theObject ? theContext.selectObject(theObject) : nullptr) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    // Putting the previous object back releases ours from the context, so that its owner can
    // delete it.
    ~Selection() {
        if (itsPrevious)
            itsContext.selectObject(itsPrevious);
    }

private:
    QNDeviceContext& itsContext;
    HGDIOBJ itsPrevious;
};

// The outline of a glass area with the current pen and no fill: an ellipse (shape 0) or a rectangle (1).
void Outline(QNDeviceContext& theContext, int theShape, const RECT& theArea) {
    // Without the hollow brush, GDI would fill the shape with the context's current brush and
    // cover the picture inside it. A stock object needs no deleting.
    Selection hollow(theContext, GetStockObject(NULL_BRUSH));
    // Any other shape value draws nothing.
    if (theShape == 0)
        theContext.drawEllipseOutline(theArea.left, theArea.top, theArea.right, theArea.bottom);
    else if (theShape == 1)
        theContext.drawRectangle(theArea.top, theArea.left, theArea.bottom, theArea.right);
}

// A top-down section bitmap of the size and bit count (8 bits: the grey colour table); null when none can be
// made.
HBITMAP MakeSection(HDC theScreen, int theWidth, int theHeight, int theBitCount, void*& theBits) {
    // 24-bit pixels carry their own colour, so just the 8-bit format needs a table.
    const int entries = theBitCount == 8 ? 256 : 0;
    // BITMAPINFO declares room for one colour, so the header and the full table are laid out in a
    // byte block. The vector starts zeroed, which covers the header fields not set below.
    std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<std::size_t>(entries));
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    // DIB rows are padded to a multiple of 4 bytes. A width of 5 at 24 bits is 120 bits: (120 +
    // 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels. The same sum is repeated wherever
    // the section's rows are addressed and has to stay identical.
    const std::int64_t stride = ((std::int64_t{theWidth} * theBitCount + 31) / 32) * 4;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = theWidth;
    // A negative height makes the first row in memory the top of the picture; a positive one would
    // store it bottom-up.
    info->bmiHeader.biHeight = -theHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(theBitCount);
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(stride * theHeight);
    // Index i shows as grey i, so 8-bit pixel values pass unchanged into the picture.
    for (int i = 0; i < entries; ++i) {
        const BYTE grey8 = static_cast<BYTE>(i);
        info->bmiColors[i] = RGBQUAD{grey8, grey8, grey8, 0};
    }
    theBits = nullptr;
    // The pixel memory belongs to the section: theBits becomes invalid once the bitmap is deleted.
    HBITMAP section = CreateDIBSection(theScreen, info, DIB_RGB_COLORS, &theBits, nullptr, 0);
    // A bitmap without reachable bits is of no use here, so it counts as a failure and the caller
    // has one null to test.
    if (section && !theBits) {
        DeleteObject(section);
        section = nullptr;
    }
    return section;
}

} // namespace

// The image model exists from construction on, while the input image, transformation and lookup
// tables appear with setImageModel. That is why the other methods test those for null.
QNBufferRenderer::QNBufferRenderer()
    : itsPixelLock(2000), itsStatisticsLock(2000), itsImageModel(new QNImageModel()), itsRenderImage(nullptr),
      itsAnnotationRedraw(1), itsDetectionInProgress(0) {
    setClassName("QNBufferRenderer");
}

// The image to render may still point into the section's bits. Members are destroyed after this
// body, so the transformation must let go of that image before the section is deleted here.
QNBufferRenderer::~QNBufferRenderer() {
    if (itsTransformation)
        itsTransformation->dropImageToRender();
    releaseSection();
}

// False also stands for "no image yet", so isGrayscaleImage and isColorImage can both be false.
bool QNBufferRenderer::isGrayscaleImage() const {
    if (!itsInputImage) {
        logWarning("isGrayscaleImage : Invalid Data itsInputImage == NULL");
        return false;
    }
    return itsInputImage->isGrayscale();
}

bool QNBufferRenderer::isColorImage() const {
    if (!itsInputImage) {
        logWarning("isColorImage : Invalid Data itsInputImage == NULL");
        return false;
    }
    return itsInputImage->isColor();
}

// ---- Image and presentation state ---------------------------------------------------------------------------

bool QNBufferRenderer::setImageModel(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) {
    if (!itsImageModel)
        return false;
    // The new image is held locally until it is known to exist. If creation fails, the renderer's
    // input image, source pointers and transformation stay as they were.
    std::unique_ptr<QNImage> image(itsImageModel->createImage(theDICOMDataObject, theRenderable));
    if (!image)
        return false;
    // The render image belongs to the old transformation; it goes with it.
    itsRenderImage = nullptr;
    itsInputImage = std::move(image);
    setImageSource(theDICOMDataObject, theRenderable);
    // Needs the new input image in place, because the kind of transformation depends on whether
    // that image is grey or colour.
    makeTransformation(theDICOMDataObject, *itsInputImage);
    // The three tables are made once, from the first data set, and later calls keep them. The
    // value-of-interest table can therefore refer to another data set than itsImageDataSet, and
    // holdBorrowed asks it separately.
    if (!itsModalityLUT) {
        itsModalityLUT = std::make_unique<QNModalityLUT>();
        itsModalityLUT->initializeModalityLUT(theDICOMDataObject);
        itsVOILUT = std::make_unique<QNValuesOfInterestLUT>();
        itsVOILUT->initializeValuesOfInterestLUT(theDICOMDataObject);
        itsPresentationLUT = std::make_unique<QNPresentationLUT>();
        itsPresentationLUT->initializePresentationLUT(theDICOMDataObject);
    }
    // makeTransformation leaves none for an image that is neither grey nor colour. The new input
    // image is already installed at this point, although the result is false.
    if (!itsTransformation)
        return false;
    // Makes the next render compute the pixels even if the presentation state has not changed.
    itsTransformState.set(true);
    return true;
}

// Both pointers are borrowed; their objects are kept alive by the holds that holdBorrowed stores.
void QNBufferRenderer::setImageSource(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) {
    itsImageDataSet = theDICOMDataObject;
    itsImageRecord = theRenderable;
}

// Works out which objects the renderer refers to at this moment and keeps the holds that match. It
// has to run after the switch to a new image: called earlier, it would see the old pointers and
// let the new holds go.
void QNBufferRenderer::holdBorrowed(HandleRegistry::Hold theDataSet, HandleRegistry::Hold theRecord) noexcept {
    const void* const borrowed[kBorrowed] = {itsImageModel ? itsImageModel->getDICOMDataObject() : nullptr,
                                             itsImageModel ? itsImageModel->getRenderable() : nullptr,
                                             itsImageDataSet, itsImageRecord,
                                             itsVOILUT ? itsVOILUT->getDICOMDataObject() : nullptr};
    // What is not kept goes with offered, once the renderer no longer reads it.
    std::array<HandleRegistry::Hold, kBorrowed + 2> offered;
    // Old holds and the two new ones go into one pool, because an object used before may still be
    // in use, for instance by a table that was not rebuilt.
    std::move(itsBorrowed.begin(), itsBorrowed.end(), offered.begin());
    offered[kBorrowed] = std::move(theDataSet);
    offered[kBorrowed + 1] = std::move(theRecord);
    // A slot takes the first hold in the pool on its object. When two slots name the same object,
    // a single hold is enough to keep it alive, so a slot left without one does no harm.
    for (std::size_t i = 0; i < kBorrowed; ++i) {
        auto found = std::find_if(offered.begin(), offered.end(), [&](const HandleRegistry::Hold& held) {
            return held && held.get() == borrowed[i];
        });
        if (found != offered.end())
            itsBorrowed[i] = std::move(*found);
    }
}

void QNBufferRenderer::makeTransformation(DICOMDataObject* theDICOMDataObject, const QNImage& theImage) {
    if (theImage.isGrayscale()) {
        // Initialised before it is installed, so an exception from the initialisation leaves the
        // previous transformation in place.
        auto transformation = std::make_unique<QNGrayscaleTransformation>();
        transformation->initializeGrayScaleTransformation(theDICOMDataObject);
        itsTransformation = std::move(transformation);
    } else if (theImage.isColor()) {
        itsTransformation = std::make_unique<QNColorTransformation>();
    } else {
        itsTransformation.reset();
    }
}

// Takes ownership of a non-null state: the caller must not delete it or use it after a later call
// has replaced it.
void QNBufferRenderer::setPresentationState(QNPresentationState* thePresentationState) {
    if (!thePresentationState) {
        logWarning("setPresentationState : Invalid Argument thePresentationState == NULL");
        return;
    }
    std::unique_ptr<QNPresentationState> newState(thePresentationState);
    try {
        // compare must precede copy, because copy brings the current state up to date with the new
        // one and the differences would be gone. The first state has nothing to be compared with
        // and goes through initializePresentationState instead.
        if (itsCurrentPresentationState) {
            compare(itsCurrentPresentationState.get(), newState.get());
            copy(itsCurrentPresentationState.get(), newState.get());
        } else {
            initializePresentationState(newState.get());
        }
        itsPresentationState = std::move(newState);
    } catch (const QNException& caught) {
        logError("setPresentationState : Caught exception %s.", caught.why());
        // The new state is installed after a failure too, so the renderer goes on with the
        // requested settings and the object keeps an owner.
        itsPresentationState = std::move(newState);
    } catch (...) {
        logFatal("setPresentationState : Caught unhandled exception while setting the presentation state.");
        itsPresentationState = std::move(newState);
        throw;
    }
}

void QNBufferRenderer::initializePresentationState(QNPresentationState* theNewPS) {
    if (!theNewPS) {
        logWarning("initializePresentationState : Invalid Argument theNewPS == NULL");
        return;
    }
    if (!itsInputImage) {
        logWarning("initializePresentationState : Invalid Data itsInputImage == NULL");
        return;
    }
    if (!itsImageModel) {
        logWarning("initializePresentationState : Invalid Data itsImageModel == NULL");
        return;
    }
    if (itsCurrentPresentationState)
        logWarning("initializePresentationState : itsCurrentPresentationState must be NULL");
    try {
        int ratio = 0;
        bool forced = false, lossy = false, intent = false;
        RWCString intentText;
        int intentColor = 0;
        // For a state read without the overlay interface, lossy and intent stay false and the
        // texts that depend on them are not set.
        if (!theNewPS->isReadWithoutOverlayInterface()) {
            lossy = itsImageModel->getLossyCompressionInfo(ratio, forced);
            intent = itsImageModel->getMGImagePresentationIntentType(intentText, intentColor);
        }
        if (itsInputImage->isGrayscale()) {
            itsCurrentPresentationState = std::make_unique<QNGrayscalePresentationState>();
            double slope = 1.0, intercept = 0.0;
            // Slope 1 and intercept 0 leave values unchanged. They are assigned again on failure
            // in case the call has written to its arguments.
            if (!itsImageModel->getRescaleSlopeIntercept(slope, intercept, true)) {
                slope = 1.0;
                intercept = 0.0;
            }
            // Stored in the new state before update, so that the current state receives them as
            // well. Later states get these image-derived values from the current one in copy.
            theNewPS->setRescaleSlope(slope);
            theNewPS->setRescaleIntercept(intercept);
            if (lossy)
                theNewPS->setLossyCompressionRatio(ratio, forced);
            if (intent) {
                theNewPS->setPresentationIntentText(intentText);
                theNewPS->setPresentationIntentTextColor(static_cast<COLORREF>(intentColor));
            }
        } else {
            itsCurrentPresentationState = std::make_unique<QNColorPresentationState>();
            if (lossy)
                theNewPS->setLossyCompressionRatio(ratio, forced);
        }
        // Has to follow the setters above; otherwise the current state would lack the rescale
        // values and texts that copy hands on.
        itsCurrentPresentationState->update(theNewPS);
    } catch (const QNException& caught) {
        logError("initializePresentationState : Caught exception %s.", caught.why());
    } catch (...) {
        logFatal("initializePresentationState : Caught unhandled exception while initialize the presentation state.");
        throw;
    }
}

// Finds out what a new state makes necessary: computing the pixels again, redrawing the
// annotations, or neither.
void QNBufferRenderer::compare(QNPresentationState* theCurrentPS, QNPresentationState* theNewPS) {
    // With a transformation already pending, no difference could add to the work, so the
    // comparison is skipped.
    if (itsTransformState.get())
        return;
    if (!itsInputImage) {
        logWarning("compare : Invalid Data itsInputImage == NULL");
        return;
    }
    try {
        const QNPresentationState& a = *theCurrentPS;
        const QNPresentationState& b = *theNewPS;
        // These settings affect how pixel values map to the screen. One difference is enough,
        // hence the early return. Whether colour windowing is applied counts for colour images
        // alone: on a grey image a change of that switch raises nothing here.
        if (a.getWindowWidth() != b.getWindowWidth() || a.getWindowCenter() != b.getWindowCenter() ||
            a.isInvert() != b.isInvert() || a.isAutoInvert() != b.isAutoInvert() ||
            a.getVOILUTIndex() != b.getVOILUTIndex() ||
            (itsInputImage->isColor() && a.isColorWindowLevelApplied() != b.isColorWindowLevelApplied())) {
            itsTransformState.set(true);
            return;
        }
        // Showing or hiding these items leaves the transformed pixels valid, so the transform flag
        // is not raised for them. renderInMemory draws annotations after its null checks whether
        // or not the pixels were computed again.
        if (a.isUSRegionsShown() != b.isUSRegionsShown() || a.isAnnotationsShown() != b.isAnnotationsShown() ||
            a.isCrossReferenceLinesShown() != b.isCrossReferenceLinesShown())
            itsAnnotationRedraw = 1;
        // Geometry, sharpening and burnt-in overlays change the transformed image itself. Moving
        // the pan from 0 to 10, for example, leads to a full transformation at the next render.
        if (a.getZoomFactor() != b.getZoomFactor() || a.getPanX() != b.getPanX() || a.getPanY() != b.getPanY() ||
            a.getSharpenLevel() != b.getSharpenLevel() || a.getRotation() != b.getRotation() ||
            a.isOverlayPlanesBurntIn() != b.isOverlayPlanesBurntIn() || a.isHorizontalFlip() != b.isHorizontalFlip())
            itsTransformState.set(true);
    } catch (const QNException& caught) {
        logError("compare : Caught exception %s.", caught.why());
    } catch (...) {
        logFatal("compare : Caught unhandled exception while comparing the presentation state.");
        throw;
    }
}

// Passes values in both directions: what was derived from the image goes from the current state to
// the new one, then the current state takes over the new one's settings.
void QNBufferRenderer::copy(QNPresentationState* theCurrentPS, QNPresentationState* theNewPS) {
    if (!theCurrentPS) {
        logWarning("copy : Invalid Argument theCurrentPS == NULL");
        return;
    }
    if (!theNewPS) {
        logWarning("copy : Invalid Argument theNewPS == NULL");
        return;
    }
    if (!itsInputImage) {
        logWarning("copy : Invalid Data itsInputImage == NULL");
        return;
    }
    try {
        // These values were read from the image model when the first state was initialised.
        // Carrying them over avoids asking the model again for each new state.
        theNewPS->setRescaleSlope(theCurrentPS->getRescaleSlope());
        theNewPS->setRescaleIntercept(theCurrentPS->getRescaleIntercept());
        theNewPS->setLossyCompressionText(theCurrentPS->getLossyCompressionText());
        theNewPS->setLossyCompressionAnnotation(&theCurrentPS->getLossyCompressionAnnotation());
        if (itsInputImage->isGrayscale()) {
            theNewPS->setPresentationIntentText(theCurrentPS->getPresentationIntentText());
            theNewPS->setPresentationIntentTextColor(theCurrentPS->getPresentationIntentTextColor());
        }
        // Comes last, so that the current state is updated from a new state that already contains
        // the values carried over.
        theCurrentPS->update(theNewPS);
    } catch (const QNException& caught) {
        logError("copy : Caught exception %s.", caught.why());
    } catch (...) {
        logFatal("copy : Caught unhandled exception while copying the presentation state.");
        throw;
    }
}

// ---- Rendering -----------------------------------------------------------------------------------------------

bool QNBufferRenderer::transform() {
    // False means there was nothing to compute and the previous transformed image still holds.
    // Failures are reported by exception, never by this result.
    if (!itsTransformState.get())
        return false;
    try {
        // Stays false when there is no input image, so that case ends in the exception below. Grey
        // images go through the three lookup tables; colour images are transformed without them.
        bool done = false;
        if (itsInputImage && itsInputImage->isGrayscale())
            done = itsTransformation->transform(itsInputImage.get(), itsPresentationState.get(), &itsTransformState,
                                                itsModalityLUT.get(), itsVOILUT.get(), itsPresentationLUT.get());
        else if (itsInputImage)
            done = itsTransformation->transform(itsInputImage.get(), itsPresentationState.get(), &itsTransformState);
        if (!done)
            throw QNException("Failed to transform the image.");
        // The flag is not lowered here. renderInMemory does that once a picture is ready, so a
        // failure in a later step makes the next call transform again.
        return true;
    } catch (const QNException& caught) {
        logError("transform : Caught exception %s.", caught.why());
        throw;
    } catch (...) {
        logFatal("transform : Caught unhandled exception while transform the image.");
        throw;
    }
}

// The choice is made anew in each render that gets this far, since the pointer refers to images
// handled by the transformation and a new transformation may replace them. Without a glass, or
// when Magnify gives nothing, the transformed image is used.
void QNBufferRenderer::chooseRenderImage() {
    QNImage* transformed = itsTransformation ? itsTransformation->getTransformedImage() : nullptr;
    const QNMagnifyGlass* glass = itsPresentationState ? itsPresentationState->getMagnifyGlass() : nullptr;
    QNImage* magnified = glass && transformed ? itsTransformation->Magnify(transformed, glass) : nullptr;
    itsRenderImage = magnified ? magnified : transformed;
}

// Draws the chosen image, the glass border and the annotations into a section bitmap and gives its
// bits to the transformation as the image to render. This is the general road; annotateInSection
// handles the common formats without the intermediate bitmap.
void QNBufferRenderer::annotations() {
    if (!itsRenderImage)
        return;
    QNWindowDeviceContext screen;
    // A null window asks for the whole screen's context. It serves for making bitmaps; nothing is
    // drawn on the screen itself.
    HDC screenHdc = screen.getDC(nullptr);
    if (!screenHdc) {
        logWarning("annotations : Unable to gain access to the device context.");
        return;
    }
    // True means the picture has been dealt with, including the case where no section could be
    // made. False sends the image down the road below.
    if (QNFastPaths::enabled() && annotateInSection(screenHdc))
        return;
    QNBitmap picture;
    if (!picture.create(itsRenderImage, screenHdc, itsPresentationState->getPalette(), true, false))
        return;
    const BITMAPINFOHEADER& made = picture.getBitmapInfo()->bmiHeader;
    const int width = made.biWidth;
    // The header's height is negative for a top-down bitmap, so its size is taken without the
    // sign.
    const int height = std::abs(made.biHeight);

    const bool to24 = pictureIn24Bits();
    const int bitCount = to24 ? 24 : 8;
    const QNCOLORMODEL model = to24 ? RGB_24 : itsRenderImage->getColorModel();
    const std::int64_t stride = ((std::int64_t{width} * bitCount + 31) / 32) * 4;
    void* bits = nullptr;
    // Declared outside the drawing block, so the bitmap is out of its memory context before the
    // holder deletes it.
    GdiHandle<HBITMAP> section(MakeSection(screenHdc, width, height, bitCount, bits));
    if (!section.get()) {
        logError("annotations : Unable to create the device independent bitmap.");
        return;
    }
    // GDI may queue drawing calls. Flushing finishes those on the new picture before it is copied.
    GdiFlush();
    {
        QNMemoryDeviceContext from;
        QNMemoryDeviceContext to;
        Selection source(from, picture.getHandle());
        Selection target(to, section.get());
        // BitBlt also converts between formats: an 8-bit picture arrives in a 24-bit section as
        // the colours of its own table.
        BitBlt(to.getHandle(), 0, 0, width, height, from.getHandle(), 0, 0, SRCCOPY);
        // The border is drawn before the annotations, so annotations that cross it stay on top.
        drawMagnifyGlassBorder(&to);
        itsTransformation->Annotations(itsRenderImage, itsPresentationState.get(), &to);
        // The section's memory is read directly below, and drawing still in GDI's queue would be
        // missing from it.
        GdiFlush();
    }
    // The bits are valid until the local section is deleted at the end of this function.
    // annotateInSection can lend its bits for longer because its section is a member.
    itsTransformation->createImageToRender(bits, static_cast<int>(stride), model);
}

// An 8-bit grey section cannot show coloured annotations or palette colours, so a grey image with
// either moves to 24 bits. Shadow mode keeps grey images at 8 bits; colour images use 24 in both
// modes. Both drawing roads rely on this one decision.
bool QNBufferRenderer::pictureIn24Bits() const {
    return itsRenderImage->isColor() ||
           (!QNShadowMode::isOn() && (itsPresentationState->hasAnnotations() || itsPresentationState->getPalette()));
}

// The image to render must have been dropped first if it uses these bits. The zeroed sizes and
// null handle make the next sectionBits call create a new section.
void QNBufferRenderer::releaseSection() {
    if (itsSection)
        DeleteObject(itsSection);
    itsSection = nullptr;
    itsSectionBits = nullptr;
    itsSectionWidth = itsSectionHeight = itsSectionBitCount = 0;
}

// Returns the member section's bits and creates a section just when the size or bit count has
// changed, so repeated renders at one size reuse the memory. A reused section still contains the
// previous picture, and the caller has to overwrite it.
void* QNBufferRenderer::sectionBits(HDC theScreen, int theWidth, int theHeight, int theBitCount) {
    if (itsSection && itsSectionWidth == theWidth && itsSectionHeight == theHeight &&
        itsSectionBitCount == theBitCount)
        return itsSectionBits;
    // The image to render may read the old bits: it goes first.
    if (itsTransformation)
        itsTransformation->dropImageToRender();
    // The old section goes before the new one is made, so two large bitmaps never exist together.
    // If creation fails, none is held and the result is null.
    releaseSection();
    void* bits = nullptr;
    HBITMAP section = MakeSection(theScreen, theWidth, theHeight, theBitCount, bits);
    if (!section)
        return nullptr;
    itsSection = section;
    itsSectionBits = bits;
    itsSectionWidth = theWidth;
    itsSectionHeight = theHeight;
    itsSectionBitCount = theBitCount;
    return bits;
}

// Writes the image's rows straight into the kept section instead of going through a temporary
// bitmap and BitBlt. False means the image does not suit this road, and nothing has been changed
// yet.
bool QNBufferRenderer::annotateInSection(HDC theScreen) {
    const QNImage& image = *itsRenderImage;
    const QNImage* transformed = itsTransformation->getTransformedImage();
    // The render image may be a magnified one; its size has to agree with the transformed image,
    // and there must be pixels to copy.
    if (!image.getData() || !transformed || transformed->getWidth() != image.getWidth() ||
        transformed->getHeight() != image.getHeight() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return false;
    const std::uint16_t* palette = itsPresentationState->getPalette();
    const bool grey = !image.isColor();
    const bool to24 = pictureIn24Bits();
    const QNCOLORMODEL model = to24 ? RGB_24 : image.getColorModel();
    // What the general road draws: 8-bit grey through its colour table (the palette's, or grey), 24-bit colour
    // as it is. An 8-bit picture drawn with a palette into the grey section, 16-bit grey and palette colour
    // take that road.
    const bool grey8 = grey && image.isGrayscale() && image.getBytesPerPixel() == 1 && image.getBitsPerPixelForBitmap() == 8;
    const bool colour24 = image.getColorModel() == RGB_24 || image.getColorModel() == RGB_24_ALT;
    // Shadow mode shows the split: a grey image with a palette then has to24 false and is refused
    // here, while without a palette its bytes can be copied as they are.
    if (!(grey8 && (to24 || !palette)) && !colour24)
        return false;
    const int width = image.getWidth(), height = image.getHeight(), bitCount = to24 ? 24 : 8;
    auto* bits = static_cast<std::uint8_t*>(sectionBits(theScreen, width, height, bitCount));
    if (!bits) {
        logError("annotations : Unable to create the device independent bitmap.");
        // Still reported as handled, so the caller does not go on to try the general road after
        // the failure.
        return true;
    }
    const std::int64_t stride = ((std::int64_t{width} * bitCount + 31) / 32) * 4;
    // The section may be one GDI drew into during the last render. Pending drawing has to finish
    // before its memory is written directly.
    GdiFlush();
    // The colour table of an 8-bit picture: the palette's first 256 entries or grey, as blue, green, red.
    std::uint8_t table[256][3];
    // The palette holds three 16-bit entries per colour, of which the low byte is used. Index 2
    // reads entries 6, 7 and 8; without a palette it becomes 2, 2, 2. The table is built once so
    // that the pixel loop is a plain lookup.
    if (grey8 && to24)
        for (int j = 0; j < 256; ++j) {
            const bool own = palette != nullptr;
            table[j][0] = static_cast<std::uint8_t>(own ? palette[3 * j] & 0xFF : j);
            table[j][1] = static_cast<std::uint8_t>(own ? palette[3 * j + 1] & 0xFF : j);
            table[j][2] = static_cast<std::uint8_t>(own ? palette[3 * j + 2] & 0xFF : j);
        }
    const auto* from = static_cast<const std::uint8_t*>(image.getData());
    // Pixel bytes alone, without row padding: a width of 5 in 24-bit colour copies 15 bytes
    // although the section's row takes 16.
    const std::size_t copied = static_cast<std::size_t>(width) * (colour24 ? 3 : 1);
    // The rows are divided into bands. A row belongs to one band and the table is just read, so
    // bands can run side by side without a lock.
    pixkern::runBands(pixkern::bandCount(std::int64_t{width} * height, height), height,
                      [&](unsigned, int first, int last) {
                          for (int y = first; y < last; ++y) {
                              // Source and target rows can have different lengths in memory, so
                              // each start is computed from its own step. The 64-bit product keeps
                              // large images from overflowing int.
                              const std::uint8_t* in = from + static_cast<std::int64_t>(y) * image.getStepBytes();
                              std::uint8_t* out = bits + y * stride;
                              // When the formats agree, a row is copied as a block; only grey
                              // going to 24 bits needs the lookup for each pixel.
                              if (!(grey8 && to24)) {
                                  std::memcpy(out, in, copied);
                                  continue;
                              }
                              for (int x = 0; x < width; ++x, out += 3) {
                                  const std::uint8_t* entry = table[in[x]];
                                  out[0] = entry[0];
                                  out[1] = entry[1];
                                  out[2] = entry[2];
                              }
                          }
                      });
    {
        // The block ends the selection before the bits are lent out. Border, annotations and flush
        // follow the same order as on the general road.
        QNMemoryDeviceContext to;
        Selection target(to, itsSection);
        drawMagnifyGlassBorder(&to);
        itsTransformation->Annotations(itsRenderImage, itsPresentationState.get(), &to);
        GdiFlush();
    }
    // Lends the bits, which stay valid while the member section lives. sectionBits and the
    // destructor therefore make the transformation drop this image before they delete the section.
    itsTransformation->borrowImageToRender(bits, width, height, static_cast<int>(stride), model);
    return true;
}

// The returned pointer belongs to the renderer, either as the packed rows or as the
// transformation's image, and may be invalid after the next render. Null comes with a size of 0.
const std::uint8_t* QNBufferRenderer::renderInMemory(int theWidth, int theHeight, std::int64_t& theSize,
                                                     bool inOwnMemory) {
    theSize = 0;
    // When setWindowSize returns true, the pixels are to be computed again even though no
    // presentation setting differs.
    if (itsTransformation && itsTransformation->setWindowSize(theWidth, theHeight))
        itsTransformState.set(true);
    if (!itsPresentationState || !itsTransformation || !itsInputImage)
        return nullptr;
    // The result can be ignored: false means the earlier pixels still hold, and a failure throws
    // past the rest of this function.
    transform();
    chooseRenderImage();
    annotations();
    const QNImage* image = itsTransformation->getImageToRender();
    if (!image || !image->getData())
        return nullptr;
    // The bytes of a row without padding. An 8-bit image 5 pixels wide has a row of 5 but a step
    // of 8 in a section, and is therefore packed below.
    const std::size_t row = static_cast<std::size_t>(image->getWidth()) * image->getBytesPerPixel();
    const auto* pixels = static_cast<const std::uint8_t*>(image->getData());
    if (inOwnMemory || static_cast<std::size_t>(image->getStepBytes()) != row) {
        // Java reads the rows one after another: hand out a packed copy.
        itsPackedRows.resize(row * static_cast<std::size_t>(image->getHeight()));
        for (int y = 0; y < image->getHeight(); ++y)
            std::memcpy(itsPackedRows.data() + row * static_cast<std::size_t>(y),
                        pixels + static_cast<std::ptrdiff_t>(y) * image->getStepBytes(), row);
        pixels = itsPackedRows.data();
    } else {
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity allocated.
        std::vector<std::uint8_t>().swap(itsPackedRows);
    }
    theSize = image->getSize();
    // Lowered at the very end, so an early return or an exception leaves the work pending for the
    // next call.
    itsTransformState.set(false);
    return pixels;
}

jobject QNBufferRenderer::renderInBuffer(JNIEnv* env, int theWidth, int theHeight) {
    std::int64_t size = 0;
    // Asks for the renderer's own memory because Java keeps reading after this call, and section
    // bits could be redrawn or deleted by then.
    const std::uint8_t* pixels = renderInMemory(theWidth, theHeight, size, true);
    if (!pixels || !env)
        return nullptr;
    const QNImage* image = itsTransformation->getImageToRender();
    // The Java side asked for a picture of an exact size; one of another size would be read with
    // the wrong row length, so it is refused.
    if (image->getWidth() != theWidth || image->getHeight() != theHeight) {
        char text[96];
        std::snprintf(text, sizeof text, "Unable to render a picture of %d x %d.", theWidth, theHeight);
        throw QNException(text, "QNBufferRenderer", "renderInBuffer");
    }
    // A direct buffer wraps the memory without copying or owning it. Its contents are good until
    // the next render changes itsPackedRows or the renderer is destroyed.
    return env->NewDirectByteBuffer(const_cast<std::uint8_t*>(pixels), size);
}

// ---- Pixel queries ------------------------------------------------------------------------------------------

int QNBufferRenderer::getPixelValue(int theX, int theY, bool forDisplay) {
    // Held to the end of the method, so calls to this query do not overlap.
    CriticalSectionWhileInScope hold(itsPixelLock);
    if (!itsInputImage)
        return 0;
    long value = 0;
    // An unavailable pixel gives 0, which a caller cannot tell from a pixel whose value is 0.
    if (!itsInputImage->getPixelValue(theX, theY, value))
        return 0;
    const long padding = itsInputImage->getPixelPaddingValue();
    const long minimum = itsInputImage->getMinPixelValue(), maximum = itsInputImage->getMaxPixelValue();
    // A padding value outside the image's range is pulled to the nearer limit: with a range of 0
    // to 4095 and padding 65535, such a pixel counts as 4095. Padding inside the range is left
    // alone, and a padding value of 0 is taken as none.
    if (padding != 0 && value == padding) {
        if (padding < minimum)
            value = minimum;
        else if (padding > maximum)
            value = maximum;
    }
    double slope = 1.0, intercept = 0.0;
    // With slope 1 and intercept -1024, a stored 1024 is reported as 0. If the model has no
    // rescale values, the stored value is returned as it is.
    if (itsImageModel && itsImageModel->getRescaleSlopeIntercept(slope, intercept, forDisplay))
        return Rescaled(value * slope + intercept);
    return static_cast<int>(value);
}

bool QNBufferRenderer::getPixelStatistics(int theX, int theY, int theWidth, int theHeight, int* theStatistics) {
    if (!itsInputImage || !theStatistics)
        return false;
    {
        // The lock covers the scan of the image; the rescaling below touches nothing but the
        // caller's array.
        CriticalSectionWhileInScope hold(itsStatisticsLock);
        if (!itsInputImage->getStatisticsInEllipse(theX, theY, theWidth, theHeight, theStatistics))
            return false;
    }
    double slope = 1.0, intercept = 0.0;
    if (itsImageModel && itsImageModel->getRescaleSlopeIntercept(slope, intercept, false)) {
        // The first three figures are shifted and scaled, the fourth is scaled alone. With slope 2
        // and intercept -1000, a 600 among the first three becomes 200, while 50 in the fourth
        // becomes 100.
        for (int i = 0; i < 3; ++i)
            theStatistics[i] = Rescaled(theStatistics[i] * slope + intercept);
        theStatistics[3] = Rescaled(theStatistics[3] * slope);
    }
    return true;
}

jintArray QNBufferRenderer::getPixelStatistics(JNIEnv* env, int theX, int theY, int theWidth, int theHeight) {
    int statistics[4] = {0, 0, 0, 0};
    if (!env || !getPixelStatistics(theX, theY, theWidth, theHeight, statistics))
        return nullptr;
    // On failure JNI returns null with an OutOfMemoryError pending, which Java sees when this
    // method returns.
    jintArray array = env->NewIntArray(4);
    if (!array)
        return nullptr;
    // On Windows jint is a long, so an int array cannot be passed where jint values are expected.
    const jint values[4] = {statistics[0], statistics[1], statistics[2], statistics[3]};
    env->SetIntArrayRegion(array, 0, 4, values);
    return array;
}

// Both outputs are left untouched when the conversion fails; the window comes back with the width
// first and the centre second.
bool QNBufferRenderer::statisticsToWindow(int* theStatistics, int& theWidth, int& theCentre) {
    int window[2] = {0, 0};
    if (!QNImageUtils().convertPixelStatisticsToWindowLevel(itsImageModel.get(), theStatistics, window))
        return false;
    theWidth = window[0];
    theCentre = window[1];
    return true;
}

bool QNBufferRenderer::getSystemGeneratedWindowLevel(int& theWidth, int& theCentre) {
    if (!itsImageModel)
        return false;
    int window[2] = {0, 0};
    if (!itsImageModel->getSystemGeneratedWindowLevel(window))
        return false;
    theWidth = window[0];
    theCentre = window[1];
    return true;
}

bool QNBufferRenderer::getAutoGeneratedWindowLevel(int& theWidth, int& theCentre) {
    if (!itsInputImage || !itsInputImage->isGrayscale())
        return false;
    // Measures the middle half of the image in each direction, leaving out the margins. An image
    // of 512 x 400 is measured from (128, 100) over 256 x 200 pixels.
    const int w = itsInputImage->getWidth(), h = itsInputImage->getHeight();
    int statistics[4] = {0, 0, 0, 0};
    if (!itsInputImage->getStatisticsInRectangle(w / 4, h / 4, w / 2, h / 2, statistics))
        return false;
    return statisticsToWindow(statistics, theWidth, theCentre);
}

bool QNBufferRenderer::getROIWindowLevel(int& theWidth, int& theCentre, int theX, int theY, int theROIWidth,
                                         int theROIHeight) {
    if (!itsInputImage)
        return false;
    // Same path as the automatic window, but the figures come from the ellipse inside the given
    // area. They go on unrescaled, together with the image model.
    int statistics[4] = {0, 0, 0, 0};
    {
        CriticalSectionWhileInScope hold(itsStatisticsLock);
        if (!itsInputImage->getStatisticsInEllipse(theX, theY, theROIWidth, theROIHeight, statistics))
            return false;
    }
    return statisticsToWindow(statistics, theWidth, theCentre);
}

bool QNBufferRenderer::getMinMaxWindowLevel(int& theMinWidth, int& theMaxWidth, int& theMinCentre,
                                            int& theMaxCentre) {
    if (!itsImageModel)
        return false;
    // Order of the four values: smallest width, largest width, smallest centre, largest centre.
    int range[4] = {0, 0, 0, 0};
    if (!itsImageModel->getWindowLevelRange(range))
        return false;
    theMinWidth = range[0];
    theMaxWidth = range[1];
    theMinCentre = range[2];
    theMaxCentre = range[3];
    return true;
}

bool QNBufferRenderer::getMinMaxPixelValue(int& theMin, int& theMax) {
    if (!itsInputImage)
        return false;
    // These are the image's own values, without the slope and intercept that getPixelValue
    // applies.
    theMin = itsInputImage->getMinPixelValue();
    theMax = itsInputImage->getMaxPixelValue();
    return true;
}

bool QNBufferRenderer::initializeJavaPresentationState(JNIEnv* env, DICOMDataObject* theDICOMDataObject,
                                                       Renderable* theRenderable, jobject theJavaPresentationState) {
    if (!itsImageModel || !env)
        return false;
    // Points the image model at the given data before asking for a window. The input image and
    // transformation are not touched.
    if (!itsImageModel->setData(theDICOMDataObject, theRenderable))
        return false;
    int window[2] = {0, 0};
    itsImageModel->getSystemGeneratedWindowLevel(window);
    jclass javaClass = env->FindClass("com/quorin/renderer/presentation/GrayscalePresentationState");
    if (!javaClass)
        return false;
    // The signature means two doubles and no result, so the integers are widened to jdouble below;
    // a variadic call would not convert them to match.
    jmethodID method = env->GetMethodID(javaClass, "setWindowLevel", "(DD)V");
    if (!method) {
        env->DeleteLocalRef(javaClass);
        return false;
    }
    env->CallVoidMethod(theJavaPresentationState, method, static_cast<jdouble>(window[0]),
                        static_cast<jdouble>(window[1]));
    // Local references last until the native call returns to Java; releasing this one early keeps
    // a caller that loops from piling them up.
    env->DeleteLocalRef(javaClass);
    return true;
}

// ---- Body-part detection ------------------------------------------------------------------------------------

template <class Body> auto QNBufferRenderer::detect(const char* theName, Body theBody) -> decltype(theBody()) {
    // Gives the body a detector that exists for one call and is removed on each way out, by return
    // or by exception. In between, a non-null itsDetector shows that a detection is running.
    try {
        if (!itsDetector)
            itsDetector = std::make_unique<ImageRegionsDetector>();
        // The result is taken before the reset because the body reads the region out of the
        // detector.
        auto result = theBody();
        itsDetector.reset();
        return result;
    } catch (const QNException& caught) {
        logError("%s: Caught exception %s.", theName, caught.why());
        itsDetector.reset();
        // The detector is gone by now, so after a failure the next detection starts with a new
        // one.
        throw;
    } catch (...) {
        logFatal("%s: Caught unhandled exception while detecting the body part region edges.", theName);
        itsDetector.reset();
        throw;
    }
}

namespace {

jstring RegionText(JNIEnv* env, const RECT& theRegion) {
    // A region whose bottom or right edge is not positive counts as none found, and Java receives
    // null.
    if (theRegion.bottom <= 0 || theRegion.right <= 0)
        return nullptr;
    // Four ints of at most 11 characters, three colons and the end mark need 48 bytes. A region
    // with top 10, left 20, bottom 300 and right 400 becomes "10:20:300:400".
    char text[64];
    std::snprintf(text, sizeof text, "%d:%d:%d:%d", static_cast<int>(theRegion.top), static_cast<int>(theRegion.left),
                  static_cast<int>(theRegion.bottom), static_cast<int>(theRegion.right));
    return env->NewStringUTF(text);
}

} // namespace

jstring QNBufferRenderer::detectBodyPartRegionAndPersistToFile(JNIEnv* env, jstring theFileName) {
    if (!itsInputImage) {
        logWarning("detectBodyPartRegionAndPersistToFile: Invalid Data itsInputImage == NULL");
        return nullptr;
    }
    if (!itsImageModel) {
        logWarning("detectBodyPartRegionAndPersistToFile: Invalid Data itsImageModel == NULL");
        return nullptr;
    }
    const RWCString fileName = QNUtil::toRWCString(env, theFileName);
    // Checked before detect, so a missing name costs no detector and no exception.
    if (fileName.isNull())
        return nullptr;
    return detect("detectBodyPartRegionAndPersistToFile", [&]() {
        itsDetector->detectBodyPartRegionAndPersistToFile(itsInputImage.get(), fileName,
                                                          itsImageModel->getDICOMDataObject());
        return RegionText(env, itsDetector->getBodyPartRegion());
    });
}

bool QNBufferRenderer::detectBodyPartEdgesAndPersistInDICOMObject() {
    if (!itsInputImage) {
        logWarning("detectBodyPartEdgesAndPersistInDICOMObject: Invalid Data itsInputImage == NULL");
        return false;
    }
    if (!itsImageModel) {
        logWarning("detectBodyPartEdgesAndPersistInDICOMObject: Invalid Data itsImageModel == NULL");
        return false;
    }
    return detect("detectBodyPartEdgesAndPersistInDICOMObject", [&]() {
        return itsDetector->detectBodyPartEdgesAndPersistInDICOMObject(itsInputImage.get(),
                                                                       itsImageModel->getDICOMDataObject());
    });
}

jstring QNBufferRenderer::detectBodyPartEdgesUsingZephyrix(JNIEnv* env) {
    if (!itsInputImage) {
        logWarning("detectBodyPartEdgesUsingZephyrix: Invalid Data itsInputImage == NULL");
        return nullptr;
    }
    if (!itsImageModel) {
        logWarning("detectBodyPartEdgesUsingZephyrix: Invalid Data itsImageModel == NULL");
        return nullptr;
    }
    // An existing detector means a detection is already under way, for instance when this is
    // called from within one. Going on would share that detector and then reset it.
    if (itsDetector)
        return nullptr;
    return detect("detectBodyPartEdgesUsingZephyrix", [&]() {
        itsDetector->detectBodyPartEdgesUsingZephyrix(itsInputImage.get(), itsImageModel->getDICOMDataObject());
        return RegionText(env, itsDetector->getBodyPartRegion());
    });
}

// ---- Glass borders ------------------------------------------------------------------------------------------

void QNBufferRenderer::drawMagnifyGlassBorder(QNDeviceContext* theDeviceContext) {
    const QNMagnifyGlass* glass = itsPresentationState ? itsPresentationState->getMagnifyGlass() : nullptr;
    if (!glass || !theDeviceContext)
        return;
    // Declared before the Selection so that the pen leaves the context before it is deleted.
    GdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, kRed));
    // Not fatal: with a null pen the Selection does nothing and the outline is drawn with whatever
    // pen the context has.
    if (!pen.get())
        logWarning("drawMagnifyGlassBorder : Unable to create the Red Color Pen");
    Selection selected(*theDeviceContext, pen.get());
    Outline(*theDeviceContext, glass->type, RECT{glass->left, glass->top, glass->right, glass->bottom});
}

void QNBufferRenderer::drawHotlightBorder(QNDeviceContext* theDeviceContext) {
    const QNHotlight* glass = itsPresentationState ? itsPresentationState->getHotlight() : nullptr;
    if (!glass || !theDeviceContext)
        return;
    // Same order and same fallback as for the magnify glass; shape and area come from the
    // hotlight's mask.
    GdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, kRed));
    if (!pen.get())
        logWarning("drawHotlightBorder: Unable to create the Red Color Pen");
    Selection selected(*theDeviceContext, pen.get());
    Outline(*theDeviceContext, glass->getMaskShape(), glass->getMaskArea());
}

// Blackens the window outside the mask and outlines the mask in red, so the picture shows just
// through the opening.
void QNBufferRenderer::drawBinocular(QNDeviceContext* theDeviceContext) {
    const QNBinocular* glass = itsPresentationState ? itsPresentationState->getBinocular() : nullptr;
    if (!glass || !theDeviceContext || !itsTransformation)
        return;
    try {
        int width = 0, height = 0;
        itsTransformation->getWindowSize(width, height);
        // Starts as the whole window. With a window of 800 x 600 and a rectangular mask from (200,
        // 100) to (600, 500), what remains to be filled is the frame around that rectangle.
        GdiHandle<HRGN> window(CreateRectRgn(0, 0, width, height));
        if (!window.get())
            throw QNException("Failed to create the window region");
        const RECT area = glass->getMaskArea();
        HRGN mask = nullptr;
        if (glass->getMaskShape() == 0)
            mask = CreateEllipticRgn(area.left, area.top, area.right, area.bottom);
        else if (glass->getMaskShape() == 1)
            mask = CreateRectRgn(area.left, area.top, area.right, area.bottom);
        // Taken over before the null test, which is harmless because the holder ignores null. A
        // shape other than 0 or 1 leaves the mask null and ends in the exception.
        GdiHandle<HRGN> maskRegion(mask);
        if (!mask)
            throw QNException("Failed to create the Mask Region.");
        // GDI allows the target region to be one of the sources. A result of 0 is the error code;
        // an empty difference has a code of its own and passes.
        if (CombineRgn(window.get(), window.get(), mask, RGN_DIFF) == 0)
            throw QNException("Failed to create the window region.");
        GdiHandle<HBRUSH> black(CreateSolidBrush(0));
        if (!black.get())
            throw QNException("Failed to create the Black Brush.");
        if (!FillRgn(theDeviceContext->getHandle(), window.get(), black.get()))
            throw QNException("Failed to fill the region.");
        GdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, kRed));
        if (!pen.get())
            logWarning("drawBinocular: Unable to create the Red Color Pen. Error Code %d",
                       static_cast<int>(GetLastError()));
        Selection selected(*theDeviceContext, pen.get());
        // Drawn after the fill, since the black area reaches up to the mask's edge and would cover
        // part of the line.
        Outline(*theDeviceContext, glass->getMaskShape(), area);
    } catch (const QNException& caught) {
        // A QNException ends here, so a failed binocular leaves the picture less decorated but
        // does not stop the caller. Other exceptions are passed on.
        logError("drawBinocular: Caught exception %s. Error Code: %d", caught.why(), static_cast<int>(GetLastError()));
    } catch (...) {
        logFatal("drawBinocular: Caught unhandled exception while drawing the Binocular.");
        throw;
    }
}
