#pragma once

#include <vector>

#include "pixthaw/codec/FrameDecoder.h"
#include "pixthaw/codec/JpegHuffman.h"

// JPEG extended sequential frames of 12-bit samples (Huffman coding), which the 8-bit JPEG library does
// not decode: one component, or several at full resolution (interleaved in one scan or one scan each),
// restart intervals, 8- and 16-bit quantisation tables. Samples come out as decoded, no colour conversion.
class Jpeg12Decoder : public FrameDecoder {
public:
    Jpeg12Decoder(const std::uint8_t* theData, std::size_t theSize) : FrameDecoder(theData, theSize) {}

    bool readHeader(std::string& theError) override;
    std::uint64_t getMostSamples() const override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

private:
    struct Component {
        int id = 0;
        int quantisation = 0;
        int dcTable = 0;
        int acTable = 0;
    };

    bool readSegments(std::string& theError);
    bool decodeScan(const SampleBuffer& theOut, std::string& theError);

    std::size_t itsPosition = 0;
    bool itsFrameSeen = false;
    bool itsEnded = false;
    int itsRestartInterval = 0;
    std::vector<Component> itsComponents;
    std::vector<int> itsScanComponents;
    std::vector<bool> itsDecoded;
    JpegHuffman itsDc[4], itsAc[4];
    std::uint16_t itsQuantisation[4][64] = {};
    bool itsQuantisationDefined[4] = {};
};
