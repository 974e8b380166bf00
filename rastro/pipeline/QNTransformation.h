#pragma once

#include <memory>

#include "rastro/base/QNObject.h"
#include "rastro/image/QNImage.h"

class DICOMDataObject;
class QNAnnotationProcessor;
class QNDeviceContext;
class QNHotlightProcessor;
class QNMagnifyProcessor;
class QNModalityLUT;
class QNOrientationProcessor;
class QNOverlayProcessor;
class QNPresentationLUT;
class QNPresentationState;
class QNSharpenProcessor;
class QNTransformState;
class QNValuesOfInterestLUT;
class QNWLProcessor;
class QNZoomPanProcessor;
struct QNMagnifyGlass;

// Turns a renderer's source image and presentation state into the transformed image: for grey images the
// modality table, the hot-light glass, the VOI table or the window level, the presentation table and the
// overlay planes; for both kinds then rotation, flip, zoom and pan to the output size, and sharpening. It
// also keeps the image to render (the transformed image with the annotations burnt in) and the step objects
// that draw the annotations, cross-reference lines and the 3D cursor.
//
// Ownership between the steps: each step takes the current image and answers a new one or null. A new
// image replaces the current one, which is deleted unless it is the source; null (the step does not apply)
// keeps the current one. A rotation, flip, zoom or sharpening that fails is logged and passed on, so that the
// render fails with its reason. The source is never changed or deleted.
class QNTransformation : public QNObject {
public:
    QNTransformation();
    QNTransformation(const QNTransformation&) = delete;
    QNTransformation& operator=(const QNTransformation&) = delete;
    ~QNTransformation() override;

    // Hands the data set to the overlay, window-level and hot-light steps.
    bool initializeGrayScaleTransformation(DICOMDataObject* theDICOMDataObject);

    // False when the size is the current one; otherwise a width or height of 0 or less raises QNException
    // ("The image window width must be greater than zero." / "... height ..."), else it is stored.
    bool setWindowSize(int theWidth, int theHeight);
    void getWindowSize(int& theWidth, int& theHeight) const;

    // The grey pipeline. False when neither the VOI table nor the window level gives a display image, or the
    // final copy of the source fails. Exceptions are logged and passed on.
    bool transform(QNImage* theInputImage, QNPresentationState* thePresentationState,
                   QNTransformState* theTransformState, QNModalityLUT* theModalityLUT,
                   QNValuesOfInterestLUT* theVOILUT, QNPresentationLUT* thePresentationLUT);
    // The colour pipeline; its result is in blue-green-red order.
    bool transform(QNImage* theInputImage, QNPresentationState* thePresentationState,
                   QNTransformState* theTransformState);
    // The thumbnail pipelines: the source zoomed to the output size, then (grey) the VOI table or the window
    // level, or (colour) swapped to blue-green-red.
    bool transformThumbnail(QNImage* theInputImage, QNPresentationState* thePresentationState,
                            QNValuesOfInterestLUT* theVOILUT = nullptr);

    QNImage* getTransformedImage() const { return itsTransformedImage.get(); }
    QNImage* getImageToRender() const { return itsImageToRender.get(); }

    // A new image to render of the transformed image's size in the model, its rows copied from data whose
    // rows lie theRowStride bytes apart (there must be as many rows as the transformed image has, each at
    // least as long as a row of the new image).
    bool createImageToRender(const void* theData, int theRowStride, QNCOLORMODEL theColorModel);
    // The image to render over memory of the caller's (a section bitmap's bits), borrowed, not copied: it must
    // stay valid while the image to render is this one. False (and no image to render) unless the size is the
    // transformed image's and each row fits the stride.
    bool borrowImageToRender(const void* theData, int theWidth, int theHeight, int theRowStride,
                             QNCOLORMODEL theColorModel);
    // Lets go of the image to render (before the memory it borrows goes).
    void dropImageToRender();
    // Takes the image as the image to render (deleting the old one) when a transformed image exists.
    void SetrenderImage(QNImage* theImage);

    // The magnifier's result over the image (the magnifier's own, or the image itself).
    QNImage* Magnify(QNImage* theSource, const QNMagnifyGlass* theMagGlass);
    // The annotation processor's drawing over the device context.
    bool Annotations(QNImage* theSource, QNPresentationState* thePresentationState,
                     QNDeviceContext* theDeviceContext);
    bool drawCrossReferenceLine(QNImage* theSource, QNPresentationState* thePresentationState,
                                QNDeviceContext* theDeviceContext, int theMode);
    bool drawThreeDCursor(QNImage* theSource, QNPresentationState* thePresentationState,
                          QNDeviceContext* theDeviceContext, int theMode);

    // The step wrappers: a new image or null (the step does not apply; or, for the hot light and the
    // thumbnail's zoom, it failed and was logged). The geometry steps pass their failures on, logged.
    QNImage* getRotatedImage(QNImage* theSource);
    QNImage* flipImage(QNImage* theSource);
    QNImage* zoomPan(QNImage* theSource);
    QNImage* zoom(QNImage* theSource);
    // The zoom and pan of the window's display image made in one pass from the grey source (the display image
    // never made whole), where the window's linear table is all that stands between the two: no VOI table,
    // presentation table, overlay, hot light, rotation or flip, and a zoom that is not the identity. Null (and
    // nothing done) elsewhere; the steps' own failures are passed on as zoomPan's are.
    QNImage* zoomThroughWindow(QNImage* theSource, QNPresentationLUT* thePresentationLUT);
    QNImage* sharpenImage(QNImage* theSource);
    QNImage* getHotLightImage(QNImage* theSource);
    QNImage* mergeHotLightImage(QNImage* theHotLightImage, QNImage* theSource);

private:
    // A geometry step wrapper: null, with a warning, without a source or a presentation state; the body's
    // failures logged under the wrapper's name and passed on.
    template <class Body>
    QNImage* runStep(const char* theName, const char* theActivity, QNImage* theSource, Body theBody);
    // A drawing entry: false, with a warning, for a missing argument; remembers the state, then the body.
    template <class Body>
    bool runDrawing(const char* theName, const char* theActivity, QNImage* theSource,
                    QNPresentationState* thePresentationState, QNDeviceContext* theDeviceContext, Body theBody);
    // The start of both pipelines: false, with a warning, without a source; else the state and flag are
    // remembered and the old transformed image goes.
    bool begin(const QNImage* theInputImage, QNPresentationState* thePresentationState,
               QNTransformState* theTransformState);
    // Rotation, flip, zoom and pan, sharpening on the current image.
    void applyGeometry(QNImage*& theCurrent, const QNImage* theSource);
    // Replaces the current image by the next when there is one.
    static void advance(QNImage*& theCurrent, QNImage* theNext, const QNImage* theSource);
    // The current image becomes the transformed image (a copy when it is still the source).
    bool keep(QNImage* theCurrent, const QNImage* theSource);

    int itsOutputWidth;
    int itsOutputHeight;
    QNPresentationState* itsPresentationState;
    QNTransformState* itsTransformState;
    std::unique_ptr<QNImage> itsTransformedImage;
    std::unique_ptr<QNImage> itsImageToRender;
    std::unique_ptr<QNWLProcessor> itsWLProcessor;
    std::unique_ptr<QNZoomPanProcessor> itsZoomPanProcessor;
    std::unique_ptr<QNSharpenProcessor> itsSharpenProcessor;
    std::unique_ptr<QNOrientationProcessor> itsOrientationProcessor;
    std::unique_ptr<QNAnnotationProcessor> itsAnnotationProcessor;
    std::unique_ptr<QNMagnifyProcessor> itsMagnifyProcessor;
    std::unique_ptr<QNHotlightProcessor> itsHotlightProcessor;
    std::unique_ptr<QNOverlayProcessor> itsOverlayProcessor;
};
