#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixthaw/PixthawApi.h"
#include "pixthaw/Renderable.h"

class DICOMDataObject;

// One frame of a data set's image decoded into the renderer's record. Monochrome frames keep their
// samples (8 or 16 bits, 16-bit ones in the host's order, packed 1- to 7-bit ones as the record holds
// them), MONOCHROME1 stays MONOCHROME1; palette colour and every colour form (RGB, YBR_FULL, YBR_FULL_422,
// YBR_PARTIAL_422, YBR_PARTIAL_420, YBR_RCT, YBR_ICT, planar or not) come out as 8-bit RGB pixels.
//
// Frames: native pixel data (little- or big-endian), or encapsulated RLE Lossless, JPEG baseline and
// extended (8-bit), JPEG lossless (process 14, every predictor, 2 to 16 bits), JPEG-LS lossless and
// near-lossless, JPEG 2000 lossless and lossy. The codestream is recognised from its own bytes.
//
// A native frame that needs no conversion is borrowed from the data set, which must then outlive the
// image and keep its Pixel Data; every other frame is the image's own.
class PIXTHAW_API PixthawImage {
public:
    PixthawImage(const PixthawImage&) = delete;
    PixthawImage& operator=(const PixthawImage&) = delete;
    ~PixthawImage();

    // Decodes frame theFrame, frames counted from theFirst (0 here, 1 where a caller numbers them as the viewer
    // does; the texts count the same way and say which); null with the reason in theError when the frame
    // cannot be shown. Nothing is allocated for what a damaged header merely claims.
    static std::unique_ptr<PixthawImage> decode(const DICOMDataObject& theDataSet, int theFrame,
                                                std::string& theError, int theFirst = 0);
    // Number of Frames, 1 when absent.
    static int getFrameCount(const DICOMDataObject& theDataSet);
    // Why theFrame names none of theFrames frames when frames are counted from theFirst (0 here, 1 where a
    // caller numbers them as the viewer does); empty when it names one.
    static std::string describeFrameOutside(long long theFrame, int theFrames, int theFirst);

    Renderable* getRenderable() { return &itsRecord; }
    const Renderable* getRenderable() const { return &itsRecord; }
    // Whether the record's pixels are the data set's own (a native frame that needs no conversion).
    bool borrowsDataSet() const { return itsRecord.pixelData && itsRecord.pixelData != itsPixels.data(); }

private:
    PixthawImage();

    Renderable itsRecord;
    std::vector<std::uint8_t> itsPixels;
};
