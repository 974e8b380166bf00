#pragma once

#include "pixthaw/codec/JpegSegmentDecoder.h"

// JPEG lossless (process 14, SOF3): Huffman-coded differences of one of the seven predictors, 2 to 16 bits,
// any point transform, restart intervals, one interleaved scan or one scan per component.
class JpegLosslessDecoder : public JpegSegmentDecoder {
public:
    JpegLosslessDecoder(const std::uint8_t* theData, std::size_t theSize)
        : JpegSegmentDecoder(theData, theSize) {}

    std::uint64_t getMostSamples() const override;

private:
    bool readFrame(int theMarker, const std::uint8_t* theBody, std::size_t theLength,
                   std::string& theError) override;
    bool readScanFields(const std::uint8_t* theFields, std::string& theError) override;
    bool fits(const SampleBuffer& theOut) const override;
    bool decodeScan(const SampleBuffer& theOut, std::string& theError) override;

    int itsPredictor = 0;
    int itsPointTransform = 0;
};
