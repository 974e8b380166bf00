#pragma once

#include <memory>

#include "platform/rw/RWCString.h"
#include "rastro/base/RastroApi.h"
#include "rastro/image/Renderable.h"

class DICOMDataObject;
class PixthawImage;

// Makes the decoded-pixel record of one frame of a data set through the decoding library, for the tests
// and the render program: native or compressed pixel data, monochrome as stored, palette and YBR colour
// as RGB (see PixthawImage).
//
// The record may borrow the data set's pixel bytes, so the data set must outlive the record and keep its
// Pixel Data. Lossy Image Compression "01" (or a lossy codestream) sets the lossy flag and the first
// Lossy Image Compression Ratio the ratio (rounded; 0 when absent).
class RASTRO_API RenderableFiller {
public:
    RenderableFiller();
    RenderableFiller(const RenderableFiller&) = delete;
    RenderableFiller& operator=(const RenderableFiller&) = delete;
    ~RenderableFiller();

    // Fills the record with frame theFrame, frames counted from theFirst (0 unless the caller numbers them from
    // 1; the reason counts as the caller does); false (record cleared) with the reason in getFailure when the
    // frame cannot be decoded.
    bool fill(const DICOMDataObject& theDataSet, int theFrame = 0, int theFirst = 0);
    // Whether the record's pixels are the data set's own.
    bool borrowsDataSet() const;

    Renderable* getRenderable() { return &itsRecord; }
    const char* getFailure() const { return itsFailure.data(); }

private:
    Renderable itsRecord;
    std::unique_ptr<PixthawImage> itsImage;
    RWCString itsFailure;
};
