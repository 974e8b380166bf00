#pragma once

#include "pixthaw/codec/FrameDecoder.h"

// JPEG-LS lossless and near-lossless frames (CharLS), 2 to 16 bits, one or three components in any
// interleave mode.
class JpegLsDecoder : public FrameDecoder {
public:
    JpegLsDecoder(const std::uint8_t* theData, std::size_t theSize);
    ~JpegLsDecoder() override;

    bool readHeader(std::string& theError) override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

private:
    struct State;
    State* itsState;
};
