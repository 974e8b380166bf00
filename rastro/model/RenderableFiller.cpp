/*
 * Decodes one frame through PixthawImage and keeps the decoded image beside a copy of its record,
 * each fill replacing what the previous one left.
 */
#include "rastro/model/RenderableFiller.h"

#include <string>

#include "pixthaw/image/PixthawImage.h"

RenderableFiller::RenderableFiller() : itsRecord{} {}

RenderableFiller::~RenderableFiller() = default;

bool RenderableFiller::fill(const DICOMDataObject& theDataSet, int theFrame, int theFirst) {
    // Cleared before decoding, so a failed fill shows no earlier record or reason.
    itsRecord = Renderable{};
    itsFailure = RWCString();
    std::string failure;
    itsImage = PixthawImage::decode(theDataSet, theFrame, failure, theFirst);
    if (!itsImage) {
        itsFailure = failure.c_str();
        return false;
    }
    itsRecord = *itsImage->getRenderable();
    return true;
}

bool RenderableFiller::borrowsDataSet() const { return itsImage && itsImage->borrowsDataSet(); }
