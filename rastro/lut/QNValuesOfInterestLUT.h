#pragma once

#include <cstdint>
#include <memory>

#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"
#include "rastro/image/QNImage.h"
#include "rastro/lut/QNDisplayTable.h"

class DICOMDataObject;
class QNPresentationState;
class SequenceVR;

// The VOI step of the grey pipeline: when the image's data set carries a VOI LUT Sequence (0028,3010) or a
// VOI LUT Function (0028,1056), the stored values are mapped to a new 8-bit MONOCHROME2 display image
// through one of the sequence's tables or through the SIGMOID function of the presentation state's window.
// Null means the step does not apply (no VOI data, or the presentation state forces a plain window) and
// the window-level processor runs instead.
//
// Polarity: an output v is written as 255 - v when the model is MONOCHROME1 and the invert flag is clear
// or the model is MONOCHROME2 and it is set; the flag being the presentation state's, negated for
// MONOCHROME1, the output is inverted exactly when the presentation state's invert flag is set.
// Auto-invert turns the grey scale over inside the tissue only (QNTissueInversion).
//
// Each mapping is one pass over the image through a display table over every sample value. Bad tables
// (missing or unreadable descriptor or data, data shorter than the descriptor, an item index beyond the
// sequence) answer null with a warning; other failures are logged and passed on.
class QNValuesOfInterestLUT : public QNObject {
public:
    QNValuesOfInterestLUT();
    QNValuesOfInterestLUT(const QNValuesOfInterestLUT&) = delete;
    QNValuesOfInterestLUT& operator=(const QNValuesOfInterestLUT&) = delete;
    ~QNValuesOfInterestLUT() override;

    // Remembers the data set (borrowed) and what VOI data it carries.
    void initializeValuesOfInterestLUT(DICOMDataObject* theDCMDataObject);
    // A new 8-bit image (owned by the caller) or null when the step does not apply.
    QNImage* applyVoiLUT(QNImage* theImage, const QNPresentationState* thePresentationState);

    // The steps of applyVoiLUT.
    QNImage* applySigmoid(QNImage* theImage);
    bool createSigmoidLookUpTable(QNImage* theSource);
    QNImage* applySigmoidLUT(QNImage* theSource);
    QNImage* applySigmoidAutoInvert(QNImage* theSource);
    QNImage* applyLUT(QNImage* theSource, DICOMDataObject* theDICOMDataObject);
    QNImage* applyVoiLUTToImage(QNImage* theSource, int theFirstMapped, int theBitsPerEntry, int theEntries,
                                const std::uint16_t* theData);

    // The sigmoid table last built: values, levels (one more) and size.
    const std::int32_t* getLookupTable() const { return itsLookupTable.get(); }
    const std::int32_t* getLevels() const { return itsLevels.get(); }
    int getTableSize() const { return itsTableSize; }
    const RWCString& getVOILUTFunction() const { return itsVOILUTFunction; }
    bool isSequencePresent() const { return itsSequencePresent; }
    bool isFunctionPresent() const { return itsFunctionPresent; }
    bool isAutoInvert() const { return itsAutoInvert; }
    bool isInvert() const { return itsInvert; }
    // The data set it was initialised from (borrowed: read when the table is applied).
    DICOMDataObject* getDICOMDataObject() const { return itsDICOMDataObject; }

private:
    // The polarity rule for the image's model.
    bool invertsOutput(const QNImage& theImage) const;

    SequenceVR* itsVOILUTSequence;
    double itsWindowWidth;
    double itsWindowCenter;
    bool itsAutoInvert;
    bool itsInvert;
    RWCString itsVOILUTFunction;
    bool itsSequencePresent;
    bool itsFunctionPresent;
    std::unique_ptr<std::int32_t[]> itsLookupTable;
    std::unique_ptr<std::int32_t[]> itsLevels;
    int itsTableSize;
    DICOMDataObject* itsDICOMDataObject;
    QNDisplayTable itsDisplayTable;
};
