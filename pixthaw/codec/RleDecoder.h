#pragma once

#include "pixthaw/codec/FrameDecoder.h"

// An RLE Lossless frame: a 64-byte header of up to 15 segment offsets, then one PackBits segment per byte
// of a sample per component (the most significant byte's first). The frame's size comes from the data set.
class RleDecoder : public FrameDecoder {
public:
    RleDecoder(const std::uint8_t* theData, std::size_t theSize, int theRows, int theColumns, int theSamples,
               int theBitsAllocated);

    bool readHeader(std::string& theError) override;
    std::uint64_t getMostSamples() const override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

private:
    static constexpr std::size_t kHeaderSize = 64;

    int itsBitsAllocated;
    int itsSegments = 0;
    std::uint32_t itsOffsets[15] = {};
};
