#pragma once

#include <cstdint>
#include <string>

#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"
#include "rastro/image/QNImage.h"

class DICOMDataObject;
struct Renderable;

// Turns one DICOM image (a data set and its decoded-pixel record) into the renderer's first QNImage and
// keeps what the later steps need to know of its values: the stored range, the modality rescale, the
// padding value, the default window and the range of sensible windows, and the lossy-compression and
// presentation-intent facts. A renderer owns one model and reuses it for every image it is given.
//
// Both pointers are borrowed: the data set and the record must outlive the model and every image made
// from them, because an image that needs no conversion borrows the record's pixels.
//
// The model checks the record before it reads a pixel: rows and columns of at least 1, a known image
// kind, bits stored 1 to 16 and no more than bits allocated, a high bit below bits allocated, 8 bits
// allocated for RGB, and rows x columns x bytes per sample (bits for packed samples, rounded up to whole
// bytes) within pixelDataLength, computed in 64 bits. A record that fails is refused with a warning.
//
// Every number taken from text (rescale, window) is parsed under the C locale. The model keeps its
// previous values after every failure.
class QNImageModel : public QNObject {
public:
    QNImageModel();
    QNImageModel(const QNImageModel&) = delete;
    QNImageModel& operator=(const QNImageModel&) = delete;
    ~QNImageModel() override;

    // A new image owned by the caller, or null. Remembers both pointers.
    QNImage* createImage(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable);
    // Remembers both; reads the stored range from the data set, else from the pixels, then the rescale.
    // Computes what a default window needs without making an image. False when the range cannot be had.
    bool setData(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable);

    // The thumbnail writer's binding to an image it already has: remembers the data set (no decoded-pixel
    // record), takes the image's stored range (unless theRangeKnown, first read from the data set into the
    // image, else scanned from its pixels) and reads the rescale. False when no range can be had.
    bool setData(DICOMDataObject* theDICOMDataObject, QNImage* theInputImage, bool theRangeKnown);
    // itsRescalePresent, with the display slope (forDisplay) or the slope as read, and the intercept.
    bool getRescaleSlopeIntercept(double& theSlope, double& theIntercept, bool forDisplay) const;
    // Pixel Padding Value (0028,0120), signed when the samples are; 0 when absent.
    int getPixelPaddingValue() const;
    // {width, centre}: Window Width and Window Center unless both are 0 or one is absent (grey images), else
    // the window of the stored range.
    bool getSystemGeneratedWindowLevel(int* theWLValues) const;
    // {width, centre} of the stored range, in modality values when a rescale is present.
    bool computeCenterAndWidthScaledToModalityValue(int* theWLValues) const;
    // {smallest width 1, largest width, smallest centre, largest centre}.
    bool getWindowLevelRange(int* theWLValues) const;
    // True when the record is flagged lossy: its ratio, and whether Modality is "MG".
    bool getLossyCompressionInfo(int& theRatio, bool& isMammogram) const;
    // True with "NOT FOR DIAGNOSTIC INTERPRETATION" and colour 255 when the image is meant for processing.
    bool getMGImagePresentationIntentType(RWCString& theText, int& theColor) const;

    DICOMDataObject* getDICOMDataObject() const { return itsDICOMDataObject; }
    Renderable* getRenderable() const { return itsRenderable; }
    // The colour model the record's pixels have; 0 when the data set or the record is missing or the
    // record's kind and bits allocated have none.
    QNCOLORMODEL getRenderableColorModel() const;
    bool isColorImage() const;
    // Why the record cannot be shown, naming the attribute and its value; empty when it can.
    std::string getRenderableFault() const;

    int getMinPixelValue() const { return itsMinPixelValue; }
    int getMaxPixelValue() const { return itsMaxPixelValue; }
    int getMinModalityValue() const { return itsMinModalityValue; }
    int getMaxModalityValue() const { return itsMaxModalityValue; }

private:
    // The record's consistency (see above); logs the warning for the operation when it fails.
    bool checkRenderable(const char* theOperation, const Renderable& theRenderable) const;
    // The stored range from the private QUORIN0 attributes, (1021,xxxx) or (0028,0106)/(0028,0107).
    bool getMinMaxPixelValues();
    // The stored range from a scan of the pixels.
    bool updateMinMaxPixelValuesFromPixelData();
    template <class T> bool getMinMaxValuesFromPixelData(int& theMin, int& theMax) const;
    bool getMinMaxValuesFromTrimmedPixelData(int& theMin, int& theMax) const;
    void updateRescaleSlopeIntercept();
    // Packed samples unpacked into the 8-bit image, one byte each.
    bool copyAndConvertTo8Bit(QNImage* theDestination, const void* theData);
    void updateModalityRange();
    // A colour image has no rescale: the values of an earlier grey image are cleared.
    void clearRescale();

    DICOMDataObject* itsDICOMDataObject;
    Renderable* itsRenderable;
    std::int32_t itsMinPixelValue;
    std::int32_t itsMaxPixelValue;
    double itsRescaleSlope;
    double itsRescaleSlopeAsRead;
    double itsRescaleIntercept;
    std::int32_t itsMinModalityValue;
    std::int32_t itsMaxModalityValue;
    bool itsRescalePresent;
};
