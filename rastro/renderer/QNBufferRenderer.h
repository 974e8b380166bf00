#pragma once

#include <jni.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNObject.h"
#include "rastro/base/RastroApi.h"
#include "rastro/pipeline/QNTransformState.h"
#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/HandleRegistry.h"

class DICOMDataObject;
class ImageRegionsDetector;
class QNDeviceContext;
class QNImage;
class QNImageModel;
class QNModalityLUT;
class QNPresentationLUT;
class QNPresentationState;
class QNTransformation;
class QNValuesOfInterestLUT;
struct Renderable;

// The renderer behind a Java renderer handle, and the base of the canvas, file and thumbnail renderers. It
// owns what one displayed image needs: the image model and the source image made from a data set, the
// lookup-table objects, the transformation, the presentation state Java last supplied and its own copy of
// the image-derived display values (the current presentation state). It decides when the pipeline must
// run again, renders into memory with the annotations burnt in, and answers pixel, statistics and window
// questions about the source image.
//
// Locks: the pixel lock is held for the whole of getPixelValue, the statistics lock for the statistics of
// getPixelStatistics and getROIWindowLevel; no operation holds both. Setting the image or the presentation
// state and rendering take no lock: Java calls them from one thread at a time.
class RASTRO_API QNBufferRenderer : public QNObject {
public:
    QNBufferRenderer();
    QNBufferRenderer(const QNBufferRenderer&) = delete;
    QNBufferRenderer& operator=(const QNBufferRenderer&) = delete;
    ~QNBufferRenderer() override;

    // Takes the state (owned from now on); the first one after construction makes the current state, every
    // later one is compared with it (setting the transform or the annotation-redraw flag) and copied.
    virtual void setPresentationState(QNPresentationState* thePresentationState);
    // Builds the source image and the transformation from the data set and its decoded pixels (both
    // borrowed; they must outlive the renderer's use of them, see holdBorrowed).
    virtual bool setImageModel(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable);
    // Keeps alive what the renderer borrows of the data sets and records handed out to Java (HandleRegistry),
    // though Java frees them: given a call's holds of the data set and record it passed to setImageModel or
    // initializeJavaPresentationState, the renderer keeps one hold of each object it reads from now on (its
    // image model's data set and record, those its source image was made from, the data set its lookup tables
    // were made from) and lets go of the others. What it holds goes with it.
    void holdBorrowed(HandleRegistry::Hold theDataSet, HandleRegistry::Hold theRecord) noexcept;
    virtual jstring detectBodyPartRegionAndPersistToFile(JNIEnv* env, jstring theFileName);
    virtual bool detectBodyPartEdgesAndPersistInDICOMObject();
    virtual jstring detectBodyPartEdgesUsingZephyrix(JNIEnv* env);
    // Runs the pipeline when the transform flag is set; false (nothing done) otherwise. A failed pipeline
    // raises QNException "Failed to transform the image.".
    virtual bool transform();

    bool isGrayscaleImage() const;
    bool isColorImage() const;

    // Renders at the output size with the annotations burnt in and answers the pixels of the image to
    // render, packed (width x bytes per pixel each), as a Java direct byte buffer over memory of the
    // renderer's, or null. The memory is valid until the next render or the renderer's deletion; a next render
    // of the same size writes only its finished picture into it, so that a picture another thread is still
    // reading is never seen half made. A picture that cannot be made at the output size (a pipeline step that
    // could not allocate it) raises "QNBufferRenderer::renderInBuffer Unable to render a picture of W x H.".
    jobject renderInBuffer(JNIEnv* env, int theWidth, int theHeight);
    // The same rendering for native callers: the packed pixels and their byte count, or null. The pixels are
    // the image to render's own unless its rows are padded or a copy is asked for (`inOwnMemory`).
    const std::uint8_t* renderInMemory(int theWidth, int theHeight, std::int64_t& theSize, bool inOwnMemory = false);

    // The stored value at (x, y), the padding value replaced by the stored range's end, rescaled (display
    // slope for display, else the slope as read) and truncated toward zero; 0 outside the image.
    int getPixelValue(int theX, int theY, bool forDisplay);
    // Minimum, maximum, mean and deviation of the ellipse inscribed in the box, rescaled with the slope as
    // read (the deviation without the intercept); false when refused.
    bool getPixelStatistics(int theX, int theY, int theWidth, int theHeight, int* theStatistics);
    jintArray getPixelStatistics(JNIEnv* env, int theX, int theY, int theWidth, int theHeight);
    bool getSystemGeneratedWindowLevel(int& theWidth, int& theCentre);
    bool getAutoGeneratedWindowLevel(int& theWidth, int& theCentre);
    bool getROIWindowLevel(int& theWidth, int& theCentre, int theX, int theY, int theROIWidth, int theROIHeight);
    bool getMinMaxWindowLevel(int& theMinWidth, int& theMaxWidth, int& theMinCentre, int& theMaxCentre);
    bool getMinMaxPixelValue(int& theMin, int& theMax);
    bool initializeJavaPresentationState(JNIEnv* env, DICOMDataObject* theDICOMDataObject,
                                         Renderable* theRenderable, jobject theJavaPresentationState);

    // The magnified copy of the transformed image when the state holds a magnifying glass, else the
    // transformed image.
    void chooseRenderImage();
    void drawMagnifyGlassBorder(QNDeviceContext* theDeviceContext);
    void drawBinocular(QNDeviceContext* theDeviceContext);
    void drawHotlightBorder(QNDeviceContext* theDeviceContext);

    // What the canvas renderer and the tests read.
    bool isTransformPending() const { return itsTransformState.get(); }
    bool isAnnotationRedrawPending() const { return itsAnnotationRedraw != 0; }
    void setAnnotationRedraw(bool theRedraw) { itsAnnotationRedraw = theRedraw ? 1 : 0; }
    QNImage* getInputImage() const { return itsInputImage.get(); }
    QNImage* getRenderImage() const { return itsRenderImage; }
    QNTransformation* getTransformation() const { return itsTransformation.get(); }
    QNPresentationState* getPresentationState() const { return itsPresentationState.get(); }
    QNPresentationState* getCurrentPresentationState() const { return itsCurrentPresentationState.get(); }
    QNImageModel* getImageModel() const { return itsImageModel.get(); }

protected:
    // The objects the source image was made from: they become the image's, and the transformation's.
    void setImageSource(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable);
    // A grey transformation (initialised from the data set) for a grey image, a colour one for a colour
    // image, none otherwise.
    void makeTransformation(DICOMDataObject* theDICOMDataObject, const QNImage& theImage);
    void initializePresentationState(QNPresentationState* theNewPS);
    void compare(QNPresentationState* theCurrentPS, QNPresentationState* theNewPS);
    void copy(QNPresentationState* theCurrentPS, QNPresentationState* theNewPS);
    // Burns the annotations into a section bitmap of the render image and makes the transformation's image
    // to render from it.
    void annotations();

    // The holds of what the renderer borrows (holdBorrowed): the model's data set and record, the source image's,
    // the lookup tables' data set. First, so that they go last: the rest of the renderer may read those objects
    // until it is gone.
    static constexpr std::size_t kBorrowed = 5;
    std::array<HandleRegistry::Hold, kBorrowed> itsBorrowed;
    CriticalSection itsPixelLock;
    CriticalSection itsStatisticsLock;
    std::unique_ptr<QNImageModel> itsImageModel;
    std::unique_ptr<QNImage> itsInputImage;
    QNImage* itsRenderImage;
    std::unique_ptr<QNPresentationState> itsPresentationState;
    std::unique_ptr<QNTransformation> itsTransformation;
    QNTransformState itsTransformState;
    std::unique_ptr<QNPresentationState> itsCurrentPresentationState;
    std::unique_ptr<QNModalityLUT> itsModalityLUT;
    std::unique_ptr<QNValuesOfInterestLUT> itsVOILUT;
    std::unique_ptr<QNPresentationLUT> itsPresentationLUT;
    std::unique_ptr<ImageRegionsDetector> itsDetector;
    std::uint8_t itsAnnotationRedraw;
    std::uint8_t itsDetectionInProgress;

private:
    // The data set and record the source image was made from (borrowed).
    DICOMDataObject* itsImageDataSet = nullptr;
    Renderable* itsImageRecord = nullptr;

    // The body-part detections' common run: the detector made, used and deleted.
    template <class Body> auto detect(const char* theName, Body theBody) -> decltype(theBody());
    // The statistics turned into a window through the image utilities.
    bool statisticsToWindow(int* theStatistics, int& theWidth, int& theCentre);

    // The annotations burnt into a section bitmap filled straight from the render image (no device-dependent
    // bitmap in between), which then is the image to render itself. False when the render image's format
    // takes the general road (nothing done then).
    bool annotateInSection(HDC theScreen);
    // The kept section bitmap when it has this size and depth, else a new one (the old one let go); null
    // when none can be made.
    void* sectionBits(HDC theScreen, int theWidth, int theHeight, int theBitCount);
    void releaseSection();
    // Whether the picture of the render image is made in 24 bits (colour, or grey with annotations or a palette
    // while the annotation shadow is off) rather than 8.
    bool pictureIn24Bits() const;

    // The packed copy of the image to render when its rows are padded.
    std::vector<std::uint8_t> itsPackedRows;
    // The section bitmap the last picture was drawn into; the image to render reads its bits. Kept for the
    // next render of the same size and depth, so that a window change allocates nothing.
    HBITMAP itsSection = nullptr;
    void* itsSectionBits = nullptr;
    int itsSectionWidth = 0;
    int itsSectionHeight = 0;
    int itsSectionBitCount = 0;
};
