#pragma once

#include <jni.h>

#include <cstdint>

#include "rastro/renderer/QNBufferRenderer.h"

class DICOMDataObject;
class QNImage;
struct Renderable;

// The buffer renderer for small pictures: thumbnails of an image at a given size handed to Java, the
// 128 x 128 icon written into the Icon Image Sequence (0088,0200) of a data set (grey, or palette colour
// with a fixed palette), whether an image is large enough to need one, and the icon a data set carries read
// back for Java.
class QNThumbnailRenderer : public QNBufferRenderer {
public:
    static constexpr int kIconSize = 128;
    // An icon is needed from this many bytes of grey pixels on.
    static constexpr std::int64_t kIconThresholdBytes = 0x400000;

    QNThumbnailRenderer();
    ~QNThumbnailRenderer() override;

    // The model makes the input image from the data set and its pixels, then initialize.
    bool setImageModel(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) override;
    // Binds the model to an image the caller keeps (rendered from, never changed) and the data set.
    bool setImageModel(DICOMDataObject* theDICOMDataObject, QNImage* theImage, bool theRangeKnown);
    // A grey or colour transformation and the VOI table for the image; marks the next transform.
    bool initialize(DICOMDataObject* theDICOMDataObject, QNImage* theInputImage);
    // The transformed image of the thumbnail (the transformation's own) or null.
    QNImage* getThumbnailImage(QNImage* theImage, int theWidth, int theHeight);
    // Renders the input image at the size and copies the rows packed into the Java array from index 0. False
    // (with a warning) when the array is shorter than width x height x bytes per pixel.
    bool getRenderedPixelData(JNIEnv* env, int theWidth, int theHeight, jbyteArray theArray);
    // The same for native callers: copies into theOut of theCapacity bytes.
    bool getRenderedPixelData(int theWidth, int theHeight, std::uint8_t* theOut, std::int64_t theCapacity);
    // Writes the thumbnail of the image as the Icon Image Sequence of the destination (replacing one).
    bool addIconImageSequenceToDestDDO(QNImage* theImage, DICOMDataObject* theSource, bool theRangeKnown,
                                       DICOMDataObject* theDestination);

    static bool isIconImageSequenceGenerationRequired(DICOMDataObject* theDICOMDataObject);
    // The first item of the data set's Icon Image Sequence (the data set's own) or null.
    static DICOMDataObject* getIconImageSequenceItemDDO(DICOMDataObject* theDICOMDataObject);
    // Copies the icon's pixels into the Java array: grey bytes (MONOCHROME1 inverted), or three bytes (blue,
    // green, red) a pixel for PALETTE COLOR. False for encapsulated pixel data, an unreadable item or an
    // array too short for what would be copied.
    static bool getIconImageSequencePixelData(JNIEnv* env, DICOMDataObject* theIconItem, int theUnused1,
                                              int theUnused2, jbyteArray theArray);
    // The bytes getIconImageSequencePixelData copies, for native callers; empty on failure.
    static bool readIconPixels(DICOMDataObject* theIconItem, std::vector<std::uint8_t>& thePixels);
    // Makes the data set's three colour palettes from its descriptors and tables, then removes the palette
    // attributes from it.
    static void initializeColorPalettes(DICOMDataObject* theDataSet);

private:
    // A grey or colour presentation state for the image.
    void makePresentationState(const QNImage& theImage);
    // The model's rescale (with the display slope) and default window into the presentation state.
    void takeModelValues();
    // The thumbnail pipeline, when the transform flag is set.
    void transformThumbnail();
    QNImage* sourceImage() const { return itsThumbnailSource ? itsThumbnailSource : itsInputImage.get(); }

    // The image given to the three-argument setImageModel (the caller's), or null for the model's own.
    QNImage* itsThumbnailSource;
};
