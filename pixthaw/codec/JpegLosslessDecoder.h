#pragma once

#include <vector>

#include "pixthaw/codec/FrameDecoder.h"
#include "pixthaw/codec/JpegHuffman.h"

// JPEG lossless (process 14, SOF3): Huffman-coded differences of one of the seven predictors, 2 to 16 bits,
// any point transform, restart intervals, one interleaved scan or one scan per component.
class JpegLosslessDecoder : public FrameDecoder {
public:
    JpegLosslessDecoder(const std::uint8_t* theData, std::size_t theSize) : FrameDecoder(theData, theSize) {}

    bool readHeader(std::string& theError) override;
    std::uint64_t getMostSamples() const override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

private:
    struct Component {
        int id = 0;
        int table = 0;
    };

    // Reads marker segments from itsPosition until a scan header (true, itsPosition after it) or the end
    // of the image (true, itsEnded); false with an error.
    bool readSegments(std::string& theError);
    bool readFrame(std::size_t theLength, std::string& theError);
    bool readTables(std::size_t theLength, std::string& theError);
    bool readScan(std::size_t theLength, std::string& theError);
    bool decodeScan(const SampleBuffer& theOut, std::string& theError);

    std::size_t itsPosition = 0;
    bool itsFrameSeen = false;
    bool itsEnded = false;
    int itsRestartInterval = 0;
    std::vector<Component> itsComponents;
    JpegHuffman itsTables[4];
    // The current scan.
    std::vector<int> itsScanComponents; // indices into itsComponents
    int itsPredictor = 0;
    int itsPointTransform = 0;
    std::vector<bool> itsDecoded;
};
