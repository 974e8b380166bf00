#pragma once

#include "rastro/base/QNObject.h"

class DICOMDataObject;
class QNImage;
class QNPresentationState;

// The presentation step of the grey pipeline: the presentation state's own Presentation LUT Sequence item
// or, failing that, the first item of the image's (2050,0010) is applied to the 8-bit display image by the
// imaging facade. A table of other than 256 entries is sampled across the display range.
class QNPresentationLUT : public QNObject {
public:
    QNPresentationLUT();
    QNPresentationLUT(const QNPresentationLUT&) = delete;
    QNPresentationLUT& operator=(const QNPresentationLUT&) = delete;
    ~QNPresentationLUT() override;

    // Takes the first item of the data set's Presentation LUT Sequence (borrowed), else none.
    void initializePresentationLUT(DICOMDataObject* theDCMDataObject);
    // A new image (owned by the caller), or null when there is no table or it is refused.
    QNImage* applyPresentationLUT(QNImage* theSource, const QNPresentationState* thePresentationState);
    // Whether applyPresentationLUT has a table to apply (the state's or the image's).
    bool hasTable(const QNPresentationState* thePresentationState) const;

    DICOMDataObject* getPresentationLUTItem() const { return itsPresentationLUTItem; }

private:
    DICOMDataObject* itsPresentationLUTItem;
};
