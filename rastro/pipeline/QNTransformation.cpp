/*
 * Carries an image through the display steps and keeps the result in itsTransformedImage. The
 * longer transform applies lookup tables, window, hot light and overlays, then shares rotate,
 * flip, zoom and sharpen with the shorter one for colour; transformThumbnail just zooms and
 * windows. A step answers a new image, or null for no change, and advance swaps it in and frees
 * the one it replaces. The step wrappers read the presentation state stored at the start of a run
 * or by a drawing call. An image to render is accepted only while a transformed image exists.
 */
#include "rastro/pipeline/QNTransformation.h"

#include <cstdio>
#include <cstring>

#include "rastro/base/QNException.h"
#include "rastro/base/QNFastPaths.h"
#include "rastro/drawing/QNOverlayProcessor.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyProcessor.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNModalityLUT.h"
#include "rastro/lut/QNPresentationLUT.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/lut/QNWLProcessor.h"
#include "rastro/pipeline/QNOrientationProcessor.h"
#include "rastro/pipeline/QNSharpenProcessor.h"
#include "rastro/pipeline/QNTransformState.h"
#include "rastro/pipeline/QNZoomPanProcessor.h"
#include "rastro/presentation/QNPresentationState.h"
#include "rastro/processors/QNAnnotationProcessor.h"
#include "rastro/processors/QNHotlightProcessor.h"

namespace {

// The current image of a pipeline run: deleted on the way out unless it is the source or was kept.
class Current {
public:
    // The const_cast lets the source share a slot with the intermediate images. It is not deleted
    // through that slot, because the destructor compares the two pointers first.
    explicit Current(const QNImage* theSource) : itsSource(theSource), itsImage(const_cast<QNImage*>(theSource)) {}
    // A copy would hold the same intermediate image and delete it a second time.
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    ~Current() {
        if (itsImage != itsSource)
            delete itsImage;
    }
    // Answers a reference so that advance can replace the held pointer in place.
    QNImage*& get() { return itsImage; }
    // Points the slot back at the source, so the destructor has nothing to delete. The image
    // returned is the caller's to free, unless no step replaced the source.
    QNImage* release() {
        QNImage* image = itsImage;
        itsImage = const_cast<QNImage*>(itsSource);
        return image;
    }

private:
    const QNImage* itsSource;
    QNImage* itsImage;
};

} // namespace

QNTransformation::QNTransformation()
    : itsOutputWidth(0), itsOutputHeight(0), itsPresentationState(nullptr), itsTransformState(nullptr),
      itsWLProcessor(new QNWLProcessor()), itsZoomPanProcessor(new QNZoomPanProcessor()),
      itsSharpenProcessor(new QNSharpenProcessor()), itsOrientationProcessor(new QNOrientationProcessor()),
      itsAnnotationProcessor(new QNAnnotationProcessor()), itsMagnifyProcessor(new QNMagnifyProcessor()),
      itsHotlightProcessor(new QNHotlightProcessor()), itsOverlayProcessor(new QNOverlayProcessor()) {
    setClassName("QNTransformation");
}

QNTransformation::~QNTransformation() = default;

// The three processors must all know the data object before the first grey image is transformed.
// If one throws, those before it already have the new object and those after it do not.
bool QNTransformation::initializeGrayScaleTransformation(DICOMDataObject* theDICOMDataObject) {
    if (!theDICOMDataObject) {
        logWarning("initializeGrayScaleTransformation : Invalid Argument theDICOMDataObject == NULL");
        return false;
    }
    return QNStepGuard::run(*this, "initializeGrayScaleTransformation : ", "initializing processor", false, false,
                            [&]() {
                                itsOverlayProcessor->initializeOverlayProcessor(theDICOMDataObject);
                                itsWLProcessor->initializeWLProcessor(theDICOMDataObject);
                                itsHotlightProcessor->setDICOMDataObject(theDICOMDataObject);
                                return true;
                            });
}

// Answers whether the size changed: after 512 x 512, the same size again gives false and 512 x 256
// gives true. The comparison precedes the range checks, so 0 x 0 on a new object gives false and
// does not throw.
bool QNTransformation::setWindowSize(int theWidth, int theHeight) {
    if (theWidth == itsOutputWidth && theHeight == itsOutputHeight)
        return false;
    // Both checks come before either member is written, so a refused size leaves the previous pair
    // intact.
    if (theWidth <= 0)
        throw QNException("The image window width must be greater than zero.");
    if (theHeight <= 0)
        throw QNException("The image window height must be greater than zero.");
    itsOutputWidth = theWidth;
    itsOutputHeight = theHeight;
    return true;
}

// Gives 0 and 0 until setWindowSize has accepted a size.
void QNTransformation::getWindowSize(int& theWidth, int& theHeight) const {
    theWidth = itsOutputWidth;
    theHeight = itsOutputHeight;
}

// With source S, a rotation giving R makes R current and leaves S alone; a flip giving F then
// deletes R; a zoom answering null leaves F. The test for the same pointer matters because a step
// may hand back its input, which would otherwise be deleted while still in use.
void QNTransformation::advance(QNImage*& theCurrent, QNImage* theNext, const QNImage* theSource) {
    if (!theNext || theNext == theCurrent)
        return;
    if (theCurrent != theSource)
        delete theCurrent;
    theCurrent = theNext;
}

// itsTransformedImage owns what it holds, while the source belongs to the caller. When no step
// produced a new image, a clone is stored, or the source would be freed twice. If cloning fails,
// the member is left as it was.
bool QNTransformation::keep(QNImage* theCurrent, const QNImage* theSource) {
    if (theCurrent == theSource) {
        theCurrent = QNProcessor::clone(theSource);
        if (!theCurrent)
            return false;
    }
    itsTransformedImage.reset(theCurrent);
    return true;
}

// Rotation precedes the zoom because the zoom fits the image to the output size: a 512 x 256 image
// turned by 90 degrees must be fitted as 256 x 512. Sharpening comes last and so works on the
// pixels at their output size.
void QNTransformation::applyGeometry(QNImage*& theCurrent, const QNImage* theSource) {
    advance(theCurrent, getRotatedImage(theCurrent), theSource);
    advance(theCurrent, flipImage(theCurrent), theSource);
    advance(theCurrent, zoomPan(theCurrent), theSource);
    advance(theCurrent, sharpenImage(theCurrent), theSource);
}

bool QNTransformation::begin(const QNImage* theInputImage, QNPresentationState* thePresentationState,
                             QNTransformState* theTransformState) {
    if (!theInputImage) {
        logWarning("transform : Invalid Argument theInputImage == NULL");
        return false;
    }
    // Kept as a plain pointer for the step wrappers, which take no state argument of their own.
    // Null is accepted here; the wrappers then log a warning and change nothing.
    itsPresentationState = thePresentationState;
    itsTransformState = theTransformState;
    // The old result goes before any step runs, so a run that fails later cannot leave the
    // previous picture looking like the new one.
    itsTransformedImage.reset();
    return true;
}

bool QNTransformation::transform(QNImage* theInputImage, QNPresentationState* thePresentationState,
                                 QNTransformState* theTransformState, QNModalityLUT* theModalityLUT,
                                 QNValuesOfInterestLUT* theVOILUT, QNPresentationLUT* thePresentationLUT) {
    if (!begin(theInputImage, thePresentationState, theTransformState))
        return false;
    // The flag true lets a failure reach the caller with its reason, as in runStep; false is the
    // result given for one.
    return QNStepGuard::run(*this, "transform : ", "transform the image", true, false, [&]() {
        const QNImage* source = theInputImage;
        QNImage* modality = theModalityLUT ? theModalityLUT->applyModalityLUT(theInputImage, thePresentationState)
                                           : nullptr;
        // Owns only an image made by the modality table. When there is none, modality falls back
        // to the input, which must not be freed here, and this pointer stays null.
        std::unique_ptr<QNImage> ownModality(modality);
        if (!modality)
            modality = theInputImage;

        // Taken from the modality values, before the window reduces them to display values, and
        // merged back into the display image further down.
        std::unique_ptr<QNImage> hotLight;
        if (thePresentationState && thePresentationState->getHotlight())
            hotLight.reset(getHotLightImage(modality));

        // A table of values of interest takes precedence; the window is applied only when it gives
        // no image.
        QNImage* display = theVOILUT ? theVOILUT->applyVoiLUT(modality, thePresentationState) : nullptr;
        if (!display && !hotLight) {
            // Windows and zooms in one pass where possible. It declines whenever a presentation
            // table, burnt-in overlay, rotation or flip would have work to do, so sharpening is
            // the only step left afterwards.
            if (QNImage* zoomed = zoomThroughWindow(modality, thePresentationLUT)) {
                // The zoomed image no longer needs the modality values, so they are freed before
                // sharpening allocates another image.
                ownModality.reset();
                Current current(source);
                current.get() = zoomed;
                advance(current.get(), sharpenImage(current.get()), source);
                return keep(current.release(), source);
            }
        }
        if (!display)
            display = itsWLProcessor->apply(modality, thePresentationState);
        // If windowing handed back its own input, display and ownModality refer to one image.
        // Releasing it here passes ownership to current, and the reset below then frees nothing;
        // otherwise that reset drops the modality image, which is no longer needed.
        if (display == modality)
            ownModality.release();
        ownModality.reset();
        if (!display)
            return false;
        Current current(source);
        current.get() = display;

        // The merge takes ownership of the hot light image at once, so giving it up here does not
        // lose it even if the merge fails.
        if (hotLight)
            advance(current.get(), mergeHotLightImage(hotLight.release(), current.get()), source);
        if (thePresentationLUT)
            advance(current.get(), thePresentationLUT->applyPresentationLUT(current.get(), thePresentationState),
                    source);
        // Overlays are burnt in before the geometry, so the planes turn, flip and zoom together
        // with the anatomy.
        if (thePresentationState && thePresentationState->isOverlayPlanesBurntIn())
            advance(current.get(), itsOverlayProcessor->apply(current.get()), source);
        applyGeometry(current.get(), source);
        return keep(current.release(), source);
    });
}

// The colour path: it has no lookup tables or hot light, and the window is optional.
bool QNTransformation::transform(QNImage* theInputImage, QNPresentationState* thePresentationState,
                                 QNTransformState* theTransformState) {
    if (!begin(theInputImage, thePresentationState, theTransformState))
        return false;
    return QNStepGuard::run(*this, "transform : ", "transform the image", true, false, [&]() {
        const QNImage* source = theInputImage;
        Current current(source);
        // The window needs its flag and a width and centre that are both non-zero. A width of 400
        // with a centre of 0 therefore leaves the colours as they are.
        if (thePresentationState && thePresentationState->isColorWindowLevelApplied() &&
            thePresentationState->getWindowWidth() != 0.0 && thePresentationState->getWindowCenter() != 0.0)
            advance(current.get(), itsWLProcessor->apply(theInputImage, thePresentationState), source);
        applyGeometry(current.get(), source);
        // keep must come before the channel swap, which changes the pixels in place. If no step
        // made a new image, the swap then works on the clone, and the caller's image stays in RGB
        // order.
        if (!keep(current.release(), source))
            return false;
        return QNProcessor::RGBToBGR(itsTransformedImage.get());
    });
}

// Needs setWindowSize first, since the zoom reads the output size. Rotation, flip, hot light and
// sharpening are left out, and the transform state is not touched.
bool QNTransformation::transformThumbnail(QNImage* theInputImage, QNPresentationState* thePresentationState,
                                          QNValuesOfInterestLUT* theVOILUT) {
    if (!theInputImage) {
        logWarning("transformThumbnail: Invalid Argument theInputImage == NULL");
        return false;
    }
    itsPresentationState = thePresentationState;
    itsTransformedImage.reset();
    const QNImage* source = theInputImage;
    Current current(source);
    // Zooming first means the window below works on the resized pixels rather than on the full
    // image.
    advance(current.get(), zoom(theInputImage), source);
    // Colour images skip the window and need only the channel swap, done on the kept copy so that
    // the input is not altered.
    if (theInputImage->isColor()) {
        if (!keep(current.release(), source))
            return false;
        return QNProcessor::RGBToBGR(itsTransformedImage.get());
    }
    QNImage* display = theVOILUT ? theVOILUT->applyVoiLUT(current.get(), thePresentationState) : nullptr;
    if (!display)
        display = itsWLProcessor->apply(current.get(), thePresentationState);
    // The early return is covered by current, whose destructor frees the zoomed image.
    if (!display)
        return false;
    // If the window gave back its input, advance sees the same pointer and deletes nothing.
    advance(current.get(), display, source);
    return keep(current.release(), source);
}

// Copies rendered pixels into an image of the transformed image's size, so the caller keeps its
// buffer. The buffer must hold that many rows, each theRowStride bytes apart.
bool QNTransformation::createImageToRender(const void* theData, int theRowStride, QNCOLORMODEL theColorModel) {
    if (!theData) {
        logWarning("createImageToRender : Invalid Argument theData == NULL");
        return false;
    }
    if (!itsTransformedImage)
        return false;
    // Dropped before the remaining checks, so a refused stride leaves no image to render instead
    // of an outdated one.
    itsImageToRender.reset();
    std::unique_ptr<QNImage> image(QNProcessor::create(itsTransformedImage->getWidth(),
                                                       itsTransformedImage->getHeight(), theColorModel, false));
    if (!image)
        return false;
    // Only the pixel bytes of a row are copied, without padding. At 500 pixels of 3 bytes this is
    // 1500: a stride of 1504 is accepted and its last 4 bytes skipped, while 1496 is refused.
    const std::size_t rowBytes = static_cast<std::size_t>(image->getWidth()) * image->getBytesPerPixel();
    // The sign is tested before the cast because a negative stride would become a huge unsigned
    // number and pass the comparison.
    if (theRowStride < 0 || static_cast<std::size_t>(theRowStride) < rowBytes) {
        logWarning("createImageToRender : Invalid Argument theRowStride %d", theRowStride);
        return false;
    }
    const auto* from = static_cast<const unsigned char*>(theData);
    auto* to = static_cast<unsigned char*>(image->getData());
    // The two images may have different strides, so rows are copied one by one. Widening y first
    // keeps the offset from overflowing int on large images.
    for (int y = 0; y < image->getHeight(); ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * image->getStepBytes(),
                    from + static_cast<std::ptrdiff_t>(y) * theRowStride, rowBytes);
    itsImageToRender = std::move(image);
    return true;
}

// Describes the given pixels by size, stride and colour model instead of copying rows as
// createImageToRender does. The size must equal that of the transformed image; on any refusal
// there is no image to render.
bool QNTransformation::borrowImageToRender(const void* theData, int theWidth, int theHeight, int theRowStride,
                                           QNCOLORMODEL theColorModel) {
    itsImageToRender.reset();
    if (!theData || !itsTransformedImage || theWidth != itsTransformedImage->getWidth() ||
        theHeight != itsTransformedImage->getHeight())
        return false;
    auto image = std::make_unique<QNImage>();
    image->setWidth(theWidth);
    image->setHeight(theHeight);
    image->setStepBytes(theRowStride);
    image->setColorModel(theColorModel);
    image->setData(theData);
    // Checked after the colour model is set, since the bytes per pixel are asked of the image
    // itself. The 64-bit product cannot wrap: 1,000,000,000 pixels of 4 bytes would exceed a
    // 32-bit int.
    if (theRowStride < 0 || static_cast<std::int64_t>(theRowStride) < std::int64_t{theWidth} * image->getBytesPerPixel())
        return false;
    itsImageToRender = std::move(image);
    return true;
}

void QNTransformation::dropImageToRender() { itsImageToRender.reset(); }

// Takes ownership of theImage only when a transformed image exists. Otherwise the call has no
// effect and the image remains the caller's.
void QNTransformation::SetrenderImage(QNImage* theImage) {
    if (!theImage) {
        logWarning("SetrenderImage : Invalid Argument theImage == NULL");
        return;
    }
    if (itsTransformedImage)
        itsImageToRender.reset(theImage);
}

// ---- Step wrappers ---------------------------------------------------------------------------------------

template <class Body>
QNImage* QNTransformation::runStep(const char* theName, const char* theActivity, QNImage* theSource, Body theBody) {
    if (!theSource) {
        logWarning("%s : Invalid Argument theSource == NULL", theName);
        return nullptr;
    }
    // The step bodies read their settings through this pointer without testing it. Answering null
    // here makes advance keep the current image, so a run without a presentation state goes on
    // unturned and unsharpened.
    if (!itsPresentationState) {
        logWarning("%s : Invalid Data itsPresentationState == NULL", theName);
        return nullptr;
    }
    // Room for 63 characters and the terminator; snprintf cuts a longer name short. The prefix for
    // getRotatedImage takes 18.
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s : ", theName);
    // A step that fails is logged and fails the render with its reason: going on with the previous image
    // would hand out a picture unrotated, unzoomed or of another size than the one asked for.
    return QNStepGuard::run(*this, prefix, theActivity, true, static_cast<QNImage*>(nullptr), theBody);
}

QNImage* QNTransformation::getRotatedImage(QNImage* theSource) {
    return runStep("getRotatedImage", "rotating the image", theSource,
                   [&]() { return itsOrientationProcessor->rotate(theSource, itsPresentationState); });
}

QNImage* QNTransformation::flipImage(QNImage* theSource) {
    return runStep("flipImage", "flipping the image", theSource,
                   [&]() { return itsOrientationProcessor->flip(theSource, itsPresentationState); });
}

QNImage* QNTransformation::zoomPan(QNImage* theSource) {
    // No output size yet (a renderer that never rendered): nothing to zoom to, as before any render.
    if (itsOutputWidth <= 0 || itsOutputHeight <= 0)
        return nullptr;
    // Zoom 1 into an output of the image's own size gives the image itself: no copy is made.
    if (QNFastPaths::enabled() &&
        QNZoomPanProcessor::isIdentity(theSource, itsPresentationState, itsOutputWidth, itsOutputHeight))
        return nullptr;
    return runStep("zoomPan", "zooming and panning the image", theSource, [&]() {
        return itsZoomPanProcessor->apply(theSource, itsPresentationState, itsOutputWidth, itsOutputHeight);
    });
}

// Applies the window's table while zooming, which saves making a full-size display image first.
// Null means the shortcut does not fit, and transform then runs the steps one after another.
QNImage* QNTransformation::zoomThroughWindow(QNImage* theSource, QNPresentationLUT* thePresentationLUT) {
    // Only where the window's display image would go straight into a zoom that is not the identity.
    if (!QNFastPaths::enabled() || !theSource || !itsPresentationState || itsOutputWidth <= 0 || itsOutputHeight <= 0)
        return nullptr;
    const QNPresentationState& state = *itsPresentationState;
    const short rotation = state.getRotation();
    // Each condition stands for a step that would fall between window and zoom, or for a zoom with
    // nothing to do. With a rotation of 90, for example, the shortcut would skip the turn, so it
    // declines. A new step placed before the zoom needs its own condition here.
    if (state.getHotlight() || (thePresentationLUT && thePresentationLUT->hasTable(&state)) ||
        (state.isOverlayPlanesBurntIn() && itsOverlayProcessor->isOverlayPresent()) || rotation == 90 ||
        rotation == 180 || rotation == 270 || state.isHorizontalFlip() ||
        QNZoomPanProcessor::isIdentity(theSource, &state, itsOutputWidth, itsOutputHeight))
        return nullptr;
    // Without a table for this image and state, the ordinary path has to do the windowing. The
    // table is not freed here and must stay valid until the zoom has finished.
    const std::uint8_t* table = itsWLProcessor->linearDisplayTable(theSource, &state);
    if (!table)
        return nullptr;
    // Reports under the same name as the ordinary zoom, so a failure reads alike on both paths.
    return runStep("zoomPan", "zooming and panning the image", theSource, [&]() {
        return itsZoomPanProcessor->applyThroughTable(theSource, table, &state, itsOutputWidth, itsOutputHeight);
    });
}

// Used for thumbnails: it needs the output size but no presentation state, and the interpolation
// is fixed to linear whatever the state asks for.
QNImage* QNTransformation::zoom(QNImage* theSource) {
    if (!theSource) {
        logWarning("zoom : Invalid Argument theSource == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "zoom: ", "zooming the image", false, static_cast<QNImage*>(nullptr), [&]() {
        return QNProcessor::resizeSqrPixelImage(theSource, itsOutputWidth, itsOutputHeight,
                                                QNPresentationState::kLinear);
    });
}

// The level is read inside the body, after runStep has made sure that there is a presentation
// state.
QNImage* QNTransformation::sharpenImage(QNImage* theSource) {
    return runStep("sharpenImage", "applying sharpen", theSource,
                   [&]() { return itsSharpenProcessor->apply(theSource, itsPresentationState->getSharpenLevel()); });
}

// Unlike the steps run through runStep, this one passes false to the guard and falls back to null,
// which transform treats as having no hot light.
QNImage* QNTransformation::getHotLightImage(QNImage* theSource) {
    if (!theSource) {
        logWarning("getHotLightImage: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsPresentationState) {
        logWarning("getHotLightImage: Invalid Data itsPresentationState == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "getHotLightImage: ", "getting the Hotlight Image", false,
                            static_cast<QNImage*>(nullptr), [&]() {
                                return itsHotlightProcessor->getHotLightImage(theSource, itsPresentationState,
                                                                              itsPresentationState->getHotlight());
                            });
}

QNImage* QNTransformation::mergeHotLightImage(QNImage* theHotLightImage, QNImage* theSource) {
    // Taking ownership on the first line frees the hot light image on every early return.
    // theSource stays with the caller, whose advance replaces it if the merge gives a new image.
    std::unique_ptr<QNImage> hotLight(theHotLightImage);
    if (!theSource || !hotLight) {
        logWarning("mergeHotLightImage: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsPresentationState) {
        logWarning("mergeHotLightImage: Invalid Data itsPresentationState == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "mergeHotLightImage: ", "merging the Hotlight Image", false,
                            static_cast<QNImage*>(nullptr), [&]() {
                                return itsHotlightProcessor->mergeHotlightImageWithSourceImage(
                                    std::move(hotLight), theSource, itsPresentationState->getHotlight());
                            });
}

// ---- Glass and drawing --------------------------------------------------------------------------------------

QNImage* QNTransformation::Magnify(QNImage* theSource, const QNMagnifyGlass* theMagGlass) {
    if (!theSource || !theMagGlass) {
        logWarning("Magnify : Invalid Argument theSource == NULL || theMagGlass == NULL");
        return nullptr;
    }
    // Works from the glass alone, without the presentation state, and leaves the stored
    // transformed image as it is.
    return QNStepGuard::run(*this, "Magnify : ", "applying magnify glass", false, static_cast<QNImage*>(nullptr),
                            [&]() { return itsMagnifyProcessor->applyMagnification(theSource, theMagGlass); });
}

// The common frame of the three drawing calls: it insists on image, state and device context, then
// runs the body under the guard with false as the result of a failure.
template <class Body>
bool QNTransformation::runDrawing(const char* theName, const char* theActivity, QNImage* theSource,
                                  QNPresentationState* thePresentationState, QNDeviceContext* theDeviceContext,
                                  Body theBody) {
    if (!theSource || !thePresentationState || !theDeviceContext) {
        logWarning("%s : Invalid Argument theSource == NULL || thePresentationState == NULL || theDeviceContext == "
                   "NULL",
                   theName);
        return false;
    }
    // Replaces the state stored by the last transform, so step wrappers called afterwards read
    // this one. Only the pointer is kept, and the object must live as long as it may be read.
    itsPresentationState = thePresentationState;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s : ", theName);
    return QNStepGuard::run(*this, prefix, theActivity, false, false, theBody);
}

bool QNTransformation::Annotations(QNImage* theSource, QNPresentationState* thePresentationState,
                                   QNDeviceContext* theDeviceContext) {
    return runDrawing("Annotations", "rendering annotations", theSource, thePresentationState, theDeviceContext,
                      [&]() { return itsAnnotationProcessor->apply1(theSource, thePresentationState, theDeviceContext); });
}

bool QNTransformation::drawCrossReferenceLine(QNImage* theSource, QNPresentationState* thePresentationState,
                                              QNDeviceContext* theDeviceContext, int theMode) {
    // Any non-zero mode counts as true, so 1, 2 and -1 draw alike.
    return runDrawing("drawCrossReferenceLine", "rendering cross reference line annotations", theSource,
                      thePresentationState, theDeviceContext, [&]() {
                          return itsAnnotationProcessor->drawCrossReferenceLine(theSource, thePresentationState,
                                                                                theDeviceContext, theMode != 0);
                      });
}

// The mode is reduced to a yes or no in the same way as for the cross reference line.
bool QNTransformation::drawThreeDCursor(QNImage* theSource, QNPresentationState* thePresentationState,
                                        QNDeviceContext* theDeviceContext, int theMode) {
    return runDrawing("drawThreeDCursor", "rendering 3D cursor annotations", theSource, thePresentationState,
                      theDeviceContext, [&]() {
                          return itsAnnotationProcessor->drawThreeDCursor(theSource, thePresentationState,
                                                                          theDeviceContext, theMode != 0);
                      });
}
