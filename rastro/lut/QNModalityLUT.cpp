/*
 * Applies the modality table found in an image's data set and widens the result's stored depth
 * where the table is deeper. initializeModalityLUT has to run first, since applyModalityLUT
 * answers null until a sequence is known. The sequence is borrowed, so the data set must outlive
 * the use of this object.
 */
#include "rastro/lut/QNModalityLUT.h"

#include "platform/rw/RWTPtrOrderedVector.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNStepGuard.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

QNModalityLUT::QNModalityLUT() : itsModalityLUTSequenceElement(nullptr), itsModalityLUTSequence(nullptr) {
    setClassName("QNModalityLUT");
}

QNModalityLUT::~QNModalityLUT() = default;

void QNModalityLUT::initializeModalityLUT(DICOMDataObject* theDCMDataObject) {
    if (!theDCMDataObject) {
        logWarning("initializeModalityLUT : Invalid Argument theDCMDataObject == NULL");
        return;
    }
    itsModalityLUTSequenceElement = theDCMDataObject->GetVR(0x0028, 0x3000);
    itsModalityLUTSequence = itsModalityLUTSequenceElement ? itsModalityLUTSequenceElement->GetAsSequenceVR() : nullptr;
}

QNImage* QNModalityLUT::applyModalityLUT(QNImage* theSource, const QNPresentationState* thePS) {
    // Ruling out an empty sequence here keeps the access to element 0 below within bounds.
    if (!theSource || !itsModalityLUTSequence || itsModalityLUTSequence->Entries() == 0)
        return nullptr;
    return QNStepGuard::run(*this, "applyModalityLUT : ", "applying modality LUT", true,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        DICOMDataObject* item = (*itsModalityLUTSequence->GetSequenceArray())[0];
        if (!item || !item->GetVR(0x0028, 0x3004))
            return nullptr;
        QNImage* output = QNProcessor::applyLUT(theSource, item, QNProcessor::kModalityLUT, thePS);
        if (output && output->getBitsAllocated() == 16) {
            // The output holds the table's values: its depth is the table's when that is the deeper.
            unsigned short descriptor[3] = {0, 0, 0};
            // The third descriptor value is the bits per table entry. A 12-bit image with a 16-bit
            // table gets bits stored 16 and high bit 15; with a 10-bit table it keeps its depth.
            // The upper limit of 16 keeps the depth within the allocated bits.
            if (item->GetWords(0x0028, 0x3002, descriptor, sizeof descriptor) && descriptor[2] > output->getBitsStored() &&
                descriptor[2] <= 16) {
                output->setBitsStored(descriptor[2]);
                output->setHighBit(descriptor[2] - 1);
            }
        }
        return output;
    });
}
