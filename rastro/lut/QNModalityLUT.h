#pragma once

#include "rastro/base/QNObject.h"

class DICOMDataObject;
class QNImage;
class QNPresentationState;
class SequenceVR;
class VR;

// The modality step of the grey pipeline: when the image's data set carries a Modality LUT Sequence
// (0028,3000) whose first item has a Modality LUT Type (0028,3004), the item's table is applied to the
// stored values by the imaging facade; otherwise the image model's rescale stays the only modality
// transformation. The output's bits stored is the table's bit depth when the table is deeper than the
// image: its values are the table's, and the window that follows spans them all.
class QNModalityLUT : public QNObject {
public:
    QNModalityLUT();
    QNModalityLUT(const QNModalityLUT&) = delete;
    QNModalityLUT& operator=(const QNModalityLUT&) = delete;
    ~QNModalityLUT() override;

    // Remembers the sequence (borrowed) when the data set has one.
    void initializeModalityLUT(DICOMDataObject* theDCMDataObject);
    // A new image (owned by the caller), or null when the step does not apply or the table is refused.
    // Failures are logged and passed on.
    QNImage* applyModalityLUT(QNImage* theSource, const QNPresentationState* thePS);

    bool isPresent() const { return itsModalityLUTSequence != nullptr; }

private:
    VR* itsModalityLUTSequenceElement;
    SequenceVR* itsModalityLUTSequence;
};
