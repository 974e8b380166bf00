#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"
#include "rastro/base/QNTickCounter.h"
#include "rastro/base/RastroApi.h"
#include "rastro/regions/QNTissueRegionData.h"
#include "tergum/interface/Tergum.h"

class DICOMDataObject;
class QNImage;

// Finds where the body part (for mammograms the breast tissue) lies in an image, row by row: for every
// row the first and last tissue column (the image's row-wise edges, which it then owns) and the bounding
// rectangle of the body part. Two methods: an own region analysis over the imaging primitives for any
// image (a lookup table onto 8 bits, Otsu's threshold / 8, a 9 x 9 median, binarisation, a 31 x 31
// dilation and the largest labelled region), and for 16-bit mammograms the skin-line detector, whose line
// becomes the row-wise edges. Edges are persisted, so that each image is analysed once: in an edge file
// or in the private attribute QUORINMammoEdges of the data set (QNTissueRegionData).
//
// Stored edges are used only when they have one entry per row of the image; any other stored data is
// detected again. The own analysis stops with status 6 ("Timeout") once 30 seconds have passed since it
// started. A detector is made per request, used by one thread, and describes its last request.
class RASTRO_API ImageRegionsDetector : public QNObject {
public:
    // Status of the last detection.
    enum {
        kSuccess = 0,
        kNotDetected = 1,            // not yet detected; the skin-line detector failed
        kInvalidArgument = 2,
        kInsufficientMemory = 3,     // or an allocation failed
        kNoPixelData = 4,            // all values zero, minimum equals maximum, or no pixel data
        kTimeout = 6,                // the 30-second limit was passed
        kNoRegionLabel = 8,
        kLUTImageFailed = 9,
        kThresholdImageFailed = 10,
        kMedianImageFailed = 11,
        kBinaryImageFailed = 12,
        kDilatedImageFailed = 13,
        kLabelMarkersFailed = 14,
        kInvalidOrientation = 15,    // Patient Orientation missing or not usable
        kInputImageFailed = 19       // the skin-line detector's input image cannot be built
    };
    static constexpr int kTimeLimitSeconds = 30;

    ImageRegionsDetector();
    ImageRegionsDetector(const ImageRegionsDetector& other);
    ImageRegionsDetector& operator=(const ImageRegionsDetector& other);
    ~ImageRegionsDetector() override;

    // Reuses the stored edges (data set, else edge file) or detects with the own analysis and writes the
    // edge file. A detection's failure passes to the caller as its exception.
    void detectBodyPartRegionAndPersistToFile(QNImage* theSourceImage, const RWCString& theEdgeFileName,
                                              DICOMDataObject* theDICOMDataObject);
    // Reuses the private attribute (the image's edges are then left as they are) or detects with the own
    // analysis and writes the attribute, a failed detection too (its status, no rows). True on success.
    bool detectBodyPartEdgesAndPersistInDICOMObject(QNImage* theSourceImage, DICOMDataObject* theDICOMDataObject);
    // Reuses the private attribute or detects with the skin-line detector and writes the attribute.
    bool detectBodyPartEdgesUsingZephyrix(QNImage* theSource, DICOMDataObject* theDICOMDataObject);
    // False for scanned images (PACSGEAR) and when the data set carries version-8 edge data.
    bool isEdgeDetectionRequired(DICOMDataObject* theDICOMDataObject);
    RECT getBodyPartRegion() const { return itsBounds; }
    int getStatus() const { return itsStatus; }

    // The own analysis's black-and-white image (0 or 255; owned by the caller) or null.
    QNImage* getProcessedImage(QNImage* theSource, DICOMDataObject* theDICOMDataObject);
    // The image's value range mapped linearly onto 0..255 (inverted for MONOCHROME1), as an 8-bit image.
    QNImage* getLUTAppliedImage(QNImage* theSource);

    // The clock of the time limit: seconds since the analysis started. Tests put their own in; an empty
    // function restores the detector's tick counter.
    void setElapsedSecondsClock(std::function<double()> theClock) { itsElapsedSecondsClock = std::move(theClock); }

private:
    friend class ImageRegionsDetectorTestAccess;
    struct TgmInput;

    short detectBodyPartEdges(QNImage* theSourceImage, DICOMDataObject* theDICOMDataObject);
    short traceRegionBoundaries(QNImage* theSourceImage, QNImage* theProcessedImage);
    short traceEdgeBoundaries(QNImage* theSourceImage, char theOrientation, const TgmResult& theResult);
    short findBodyPartRegion(QNImage* theSourceImage);
    bool isManufacturerPACSGEAR(DICOMDataObject* theDICOMDataObject);
    bool isDetectorTypeFilm(DICOMDataObject* theDICOMDataObject);
    void updateTissueRegionData(QNImage* theSourceImage);
    void createTGMImage(QNImage* theSourceImage, const RWCString& theOrientation, DICOMDataObject* theDICOMDataObject,
                        TgmInput& theInput);
    void logDetailedError(DICOMDataObject* theDICOMDataObject, const char* theFormat, ...)
        __attribute__((format(printf, 3, 4)));

    // Width and height the edge arrays can describe (1 to 65535); throws "Invalid Data ..." otherwise.
    void checkImageSize(const QNImage* theSourceImage);
    // Hands the stored edges and region to the image when they have one entry per image row.
    bool useStoredEdges(QNImage* theSourceImage);
    // Zeroed start and end columns for each row; status 3 and an exception when either cannot be had.
    void allocateEdgeColumns(int theRows, std::unique_ptr<std::uint16_t[]>& theStarts,
                             std::unique_ptr<std::uint16_t[]>& theEnds);
    // After a step of the own analysis: status 6 and "Timeout" once the time limit has passed.
    void checkTimeLimit(const char* theWarningFormat);
    // Whether the data set's string element equals the value ignoring case (the two scanned-image tests).
    bool hasValueIgnoringCase(DICOMDataObject* theDICOMDataObject, const char* theOperation, unsigned short theGroup,
                              unsigned short theElement, const char* theValue, const char* theActivity);

    RECT itsBounds;
    int itsStatus;
    QNTickCounter itsTickCounter;
    QNTissueRegionData itsTissueRegionData;
    std::function<double()> itsElapsedSecondsClock;
};
