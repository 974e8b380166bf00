#include "rastro/model/RenderableFiller.h"

#include <string>

#include "pixthaw/image/PixthawImage.h"

RenderableFiller::RenderableFiller() : itsRecord{} {}

RenderableFiller::~RenderableFiller() = default;

bool RenderableFiller::fill(const DICOMDataObject& theDataSet, int theFrame) {
    itsRecord = Renderable{};
    itsFailure = RWCString();
    std::string failure;
    itsImage = PixthawImage::decode(theDataSet, theFrame, failure);
    if (!itsImage) {
        itsFailure = failure.c_str();
        return false;
    }
    itsRecord = *itsImage->getRenderable();
    return true;
}
