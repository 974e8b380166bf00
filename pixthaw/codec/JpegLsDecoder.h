#pragma once

#include "pixthaw/codec/FrameDecoder.h"

// JPEG-LS lossless and near-lossless frames (CharLS), 2 to 16 bits, one or three components in any
// interleave mode. A frame must end with its end-of-image marker (pad bytes 0x00 or 0xFF after it aside); a
// zero byte that pads the codestream before that marker is dropped.
class JpegLsDecoder : public FrameDecoder {
public:
    JpegLsDecoder(const std::uint8_t* theData, std::size_t theSize);
    ~JpegLsDecoder() override;

    bool readHeader(std::string& theError) override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

private:
    bool readHeaderOf(const std::uint8_t* theData, std::size_t theSize, std::string& theError);
    // Decodes into the buffer: the codestream as it stands, else without a pad byte before its end.
    bool decodeTo(std::uint8_t* theOut, std::size_t theSize, std::string& theError);

    struct State;
    State* itsState;
};
