/*
 * Tells the kind of a frame's codestream from its leading bytes and headers, and builds the
 * decoder that fits. SniffCodestream compares signatures first and searches for a JPEG frame
 * marker only when none matches. Its answer is meant to go to MakeFrameDecoder, which hands the
 * same bytes on without decoding anything. A codestream that is not recognised comes out as
 * Unknown, and for that the factory returns a null pointer, which the caller has to test for.
 */
#include "pixthaw/codec/FrameDecoder.h"

#include <cstring>

#include "pixthaw/codec/Jpeg12Decoder.h"
#include "pixthaw/codec/Jpeg2000Decoder.h"
#include "pixthaw/codec/JpegDctDecoder.h"
#include "pixthaw/codec/JpegLosslessDecoder.h"
#include "pixthaw/codec/JpegLsDecoder.h"
#include "pixthaw/codec/JpegMarkers.h"
#include "pixthaw/codec/RleDecoder.h"

CodestreamKind SniffCodestream(const std::uint8_t* theData, std::size_t theSize, bool theRleExpected) {
    static const std::uint8_t jp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    // The caller's word decides here: data expected to be RLE is never tried as another kind, even
    // if it begins like one.
    if (theRleExpected)
        return theSize >= 64 ? CodestreamKind::Rle : CodestreamKind::Unknown;
    if (theSize >= sizeof jp2 && std::memcmp(theData, jp2, sizeof jp2) == 0)
        return CodestreamKind::Jp2;
    if (theSize >= 4 && theData[0] == 0xFF && theData[1] == 0x4F && theData[2] == 0xFF && theData[3] == 0x51)
        return CodestreamKind::Jpeg2000;
    int marker = 0, precision = 0;
    if (!FindJpegFrame(theData, theSize, marker, precision))
        return CodestreamKind::Unknown;
    if (marker == 0xF7)
        return CodestreamKind::JpegLs;
    if (marker == 0xC3)
        return CodestreamKind::JpegLossless;
    // This has to come before the next test, which accepts the same two markers at any precision
    // and would send 12-bit frames to the other DCT decoder.
    if ((marker == 0xC0 || marker == 0xC1) && precision == 12)
        return CodestreamKind::JpegDct12;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
        return CodestreamKind::JpegDct;
    return CodestreamKind::Unknown;
}

std::unique_ptr<FrameDecoder> MakeFrameDecoder(CodestreamKind theKind, const std::uint8_t* theData,
                                               std::size_t theSize, int theRows, int theColumns,
                                               int theSamples, int theBitsAllocated, bool theStoredAsRgb) {
    switch (theKind) {
    case CodestreamKind::JpegDct:
        return std::make_unique<JpegDctDecoder>(theData, theSize, theStoredAsRgb);
    case CodestreamKind::JpegDct12:
        return std::make_unique<Jpeg12Decoder>(theData, theSize);
    case CodestreamKind::JpegLossless:
        return std::make_unique<JpegLosslessDecoder>(theData, theSize);
    case CodestreamKind::JpegLs:
        return std::make_unique<JpegLsDecoder>(theData, theSize);
    case CodestreamKind::Jpeg2000:
    case CodestreamKind::Jp2:
        // One decoder serves both kinds; the flag tells it whether the bytes matched the JP2
        // signature.
        return std::make_unique<Jpeg2000Decoder>(theData, theSize, theKind == CodestreamKind::Jp2);
    case CodestreamKind::Rle:
        return std::make_unique<RleDecoder>(theData, theSize, theRows, theColumns, theSamples,
                                            theBitsAllocated);
    default:
        return nullptr;
    }
}
