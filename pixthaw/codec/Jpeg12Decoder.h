#pragma once

#include "pixthaw/codec/JpegSegmentDecoder.h"

// JPEG extended sequential frames of 12-bit samples (Huffman coding), which the 8-bit JPEG library does
// not decode: one component, or several at full resolution (interleaved in one scan or one scan each),
// restart intervals, 8- and 16-bit quantisation tables. Samples come out as decoded, no colour conversion.
class Jpeg12Decoder : public JpegSegmentDecoder {
public:
    Jpeg12Decoder(const std::uint8_t* theData, std::size_t theSize);

    std::uint64_t getMostSamples() const override;

private:
    bool readFrame(int theMarker, const std::uint8_t* theBody, std::size_t theLength,
                   std::string& theError) override;
    bool readOther(int theMarker, const std::uint8_t* theBody, std::size_t theLength,
                   std::string& theError) override;
    bool readScanFields(const std::uint8_t* theFields, std::string& theError) override;
    bool fits(const SampleBuffer& theOut) const override;
    bool decodeScan(const SampleBuffer& theOut, std::string& theError) override;

    std::uint16_t itsQuantisation[4][64] = {};
    bool itsQuantisationDefined[4] = {};
};
