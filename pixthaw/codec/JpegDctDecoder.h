#pragma once

#include "pixthaw/codec/FrameDecoder.h"

// JPEG baseline and extended sequential or progressive frames of 8-bit samples (libjpeg-turbo). A colour
// frame comes out RGB: YCbCr frames are converted by the library, frames of the data set's "RGB" without a
// colour-space marker are taken as RGB.
class JpegDctDecoder : public FrameDecoder {
public:
    JpegDctDecoder(const std::uint8_t* theData, std::size_t theSize, bool theStoredAsRgb)
        : FrameDecoder(theData, theSize), itsStoredAsRgb(theStoredAsRgb) {}

    bool readHeader(std::string& theError) override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

private:
    bool itsStoredAsRgb;
};
