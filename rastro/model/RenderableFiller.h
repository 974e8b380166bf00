#pragma once

#include <cstdint>
#include <vector>

#include "platform/rw/RWCString.h"
#include "rastro/base/RastroApi.h"
#include "rastro/image/Renderable.h"

class DICOMDataObject;

// Makes the decoded-pixel record of a data set whose Pixel Data is native (not encapsulated), as the
// decompression library does for Java: the first frame of a MONOCHROME1, MONOCHROME2, PALETTE COLOR or
// RGB image. The tests, the render program and the renderer's Java test support use it in the library's
// place.
//
// The record borrows the data set's pixel bytes when they can be used as stored, so the data set must
// outlive the record and keep its Pixel Data. Otherwise the filler keeps a converted copy of its own:
// 16-bit samples of a big-endian data set in host order, planar RGB interleaved, and packed samples with
// their first pixel moved from the lowest bit of a byte (as DICOM stores it) to the highest (as the record
// holds it). Lossy Image Compression "01" sets the lossy flag and the first Lossy Image Compression Ratio
// the ratio (rounded; 0 when absent).
class RASTRO_API RenderableFiller {
public:
    RenderableFiller();
    RenderableFiller(const RenderableFiller&) = delete;
    RenderableFiller& operator=(const RenderableFiller&) = delete;
    ~RenderableFiller();

    // Fills the record; false (record cleared) with the reason in getFailure when the data set has no
    // pixel data this filler can describe, or less of it than the first frame needs.
    bool fill(const DICOMDataObject& theDataSet);

    Renderable* getRenderable() { return &itsRecord; }
    const char* getFailure() const { return itsFailure.data(); }

private:
    bool fail(const char* theReason);

    Renderable itsRecord;
    std::vector<std::uint8_t> itsPixels;
    RWCString itsFailure;
};
