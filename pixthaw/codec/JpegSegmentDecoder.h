#pragma once

#include <string>
#include <vector>

#include "pixthaw/codec/FrameDecoder.h"
#include "pixthaw/codec/JpegBits.h"
#include "pixthaw/codec/JpegHuffman.h"

// What the Huffman-coded JPEG decoders of our own share: the marker segments from the start of the image
// to each scan (frame header, Huffman tables, restart interval, scan header), one decoded scan after the
// other until the end of the image, and the check that every component was decoded.
class JpegSegmentDecoder : public FrameDecoder {
public:
    JpegSegmentDecoder(const std::uint8_t* theData, std::size_t theSize) : FrameDecoder(theData, theSize) {}

    bool readHeader(std::string& theError) override;
    bool decode(const SampleBuffer& theOut, std::string& theError) override;

protected:
    struct Component {
        int id = 0;
        int quantisation = 0;
        int dcTable = 0;
        int acTable = 0;
    };

    // A frame header of the marker: false with the reason for a process the decoder does not decode.
    virtual bool readFrame(int theMarker, const std::uint8_t* theBody, std::size_t theLength,
                           std::string& theError) = 0;
    // Another segment than those read here (quantisation tables): true to go on.
    virtual bool readOther(int, const std::uint8_t*, std::size_t, std::string&) { return true; }
    // The scan's own fields once its header is read (the three bytes after the components).
    virtual bool readScanFields(const std::uint8_t* theFields, std::string& theError) = 0;
    virtual bool fits(const SampleBuffer& theOut) const = 0;
    virtual bool decodeScan(const SampleBuffer& theOut, std::string& theError) = 0;

    // The frame header's size and components, the precision within the bounds; subsampled components
    // only in a frame of one component when theOneMaySubsample.
    bool readFrameHeader(const std::uint8_t* p, std::size_t theLength, int theLeastPrecision,
                         int theMostPrecision, bool theOneMaySubsample, std::string& theError);
    // Ends a scan: its bits must not have run past its bytes; marks its components decoded.
    bool endScan(const JpegBits& theBits, std::string& theError);

    bool itsUsesAcTables = false;
    int itsRestartInterval = 0;
    std::vector<Component> itsComponents;
    std::vector<int> itsScanComponents; // indices into itsComponents
    JpegHuffman itsDc[4], itsAc[4];
    std::size_t itsPosition = 0;

private:
    bool readSegments(std::string& theError);
    bool readTables(const std::uint8_t* p, std::size_t theLength, std::string& theError);
    bool readScan(const std::uint8_t* p, std::size_t theLength, std::string& theError);

    bool itsFrameSeen = false;
    bool itsEnded = false;
    std::vector<bool> itsDecoded;
};
