/*
 * Chooses a presentation table from two sources and has QNProcessor apply it to the image.
 * initializePresentationLUT remembers the first item of the image's own sequence;
 * applyPresentationLUT prefers the item of the presentation state and falls back to the remembered
 * one. That item belongs to the data set, which must stay alive as long as it may be applied.
 */
#include "rastro/lut/QNPresentationLUT.h"

#include "platform/rw/RWTPtrOrderedVector.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/presentation/QNPresentationState.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

QNPresentationLUT::QNPresentationLUT() : itsPresentationLUTItem(nullptr) { setClassName("QNPresentationLUT"); }

QNPresentationLUT::~QNPresentationLUT() = default;

void QNPresentationLUT::initializePresentationLUT(DICOMDataObject* theDCMDataObject) {
    // Cleared first, so that a null data set or one without the sequence does not leave the
    // previous image's item in use.
    itsPresentationLUTItem = nullptr;
    if (!theDCMDataObject)
        return;
    VR* element = theDCMDataObject->GetVR(0x2050, 0x0010);
    SequenceVR* sequence = element ? element->GetAsSequenceVR() : nullptr;
    if (sequence && sequence->Entries() > 0)
        itsPresentationLUTItem = (*sequence->GetSequenceArray())[0];
}

// The image's item is enough for true even with a null state, while applyPresentationLUT also
// requires a state.
bool QNPresentationLUT::hasTable(const QNPresentationState* thePresentationState) const {
    return itsPresentationLUTItem || (thePresentationState && thePresentationState->getPresentationLUTItem());
}

QNImage* QNPresentationLUT::applyPresentationLUT(QNImage* theSource, const QNPresentationState* thePresentationState) {
    if (!theSource) {
        logWarning("applyPresentationLUT : Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!thePresentationState) {
        logWarning("applyPresentationLUT : Invalid Argument thePresentationState == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applyPresentationLUT : ", "applying Presentation LUT on the image box", false,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        DICOMDataObject* item = thePresentationState->getPresentationLUTItem();
        if (item) {
            logInfo("applyPresentationLUT: Using Presentation LUT from PresentationState");
        } else if (itsPresentationLUTItem) {
            item = itsPresentationLUTItem;
            logInfo("applyPresentationLUT: Using Presentation LUT from Image");
        }
        // Neither source has a table: null tells the caller that no new image was made.
        if (!item)
            return nullptr;
        return QNProcessor::applyLUT(theSource, item, QNProcessor::kPresentationLUT, thePresentationState);
    });
}
