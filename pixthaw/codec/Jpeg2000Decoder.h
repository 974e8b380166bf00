#pragma once

#include "pixthaw/codec/FrameDecoder.h"

// JPEG 2000 codestreams and JP2 files, lossless and lossy (OpenJPEG): any precision up to 16 bits, signed
// or not, one to four components at full resolution; the reversible and irreversible colour transforms
// come out RGB. Frames of a million pixels or more decode on up to four threads (no more than the processors
// the process may run on).
class Jpeg2000Decoder : public FrameDecoder {
public:
    Jpeg2000Decoder(const std::uint8_t* theData, std::size_t theSize, bool theJp2);
    ~Jpeg2000Decoder() override;

    bool readHeader(std::string& theError) override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;
    // The threads OpenJPEG was given for the frame, once the header is read (1: the calling thread only).
    int getThreads() const { return itsThreads; }

    struct State;

private:
    bool itsJp2;
    int itsThreads = 1;
    State* itsState;
};
