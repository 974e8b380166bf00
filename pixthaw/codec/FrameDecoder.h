#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What a codestream says of its image, read before any sample is decoded, so that the caller can compare
// it with what the data set expects before it allocates anything.
struct CodestreamInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;        // bits per sample
    bool isSigned = false;    // samples come out two's complement (JPEG 2000 only)
    bool deliversRgb = false; // a colour codestream the decoder turns into RGB itself
    bool isLossy = false;     // the codestream's process loses information
};

// Where a decoder writes: width x height pixels, the components of a pixel one after another, each sample
// of bytesPerSample bytes (1, or 2 in the host's byte order).
struct SampleBuffer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int bytesPerSample = 1;
};

// Decodes one frame's codestream. The bytes stay the caller's and must outlive the decoder.
class FrameDecoder {
public:
    FrameDecoder(const std::uint8_t* theData, std::size_t theSize) : itsData(theData), itsSize(theSize) {}
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;
    virtual ~FrameDecoder() = default;

    // Reads the headers; false with the reason in theError.
    virtual bool readHeader(std::string& theError) = 0;
    const CodestreamInfo& getInfo() const { return itsInfo; }
    // The smallest number of codestream bytes that can hold a frame of that many samples: a frame whose
    // headers claim more samples than its bytes can carry is refused before anything is allocated.
    virtual std::uint64_t getMostSamples() const { return UINT64_MAX; }
    // Decodes the frame into the buffer, which must hold width x height x components samples; false with
    // the reason in theError (the buffer's content is then undefined).
    virtual bool decode(const SampleBuffer& theOut, std::string& theError) = 0;

protected:
    const std::uint8_t* itsData;
    std::size_t itsSize;
    CodestreamInfo itsInfo;
};

// The kinds of codestream a frame can hold, told from its first bytes.
enum class CodestreamKind { Unknown, JpegDct, JpegDct12, JpegLossless, JpegLs, Jpeg2000, Jp2, Rle };

// The kind of the codestream; Rle only when theRleExpected (an RLE frame has no signature of its own).
CodestreamKind SniffCodestream(const std::uint8_t* theData, std::size_t theSize, bool theRleExpected);

// A decoder for the kind; RLE needs the frame's size from the data set (its codestream does not tell it),
// and a JPEG colour frame without a colour-space marker is taken as RGB when theStoredAsRgb.
std::unique_ptr<FrameDecoder> MakeFrameDecoder(CodestreamKind theKind, const std::uint8_t* theData,
                                               std::size_t theSize, int theRows, int theColumns,
                                               int theSamples, int theBitsAllocated, bool theStoredAsRgb);
