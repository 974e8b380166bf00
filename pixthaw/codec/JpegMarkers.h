#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A marker segment of a JPEG-family codestream: the marker's second byte, and where its body starts and
// how long it is (0 for the markers without a body).
struct JpegSegment {
    int marker = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Reads the marker segment at thePosition (fill bytes 0xFF before it skipped); false when there is none or
// its length runs past the bytes.
bool NextJpegSegment(const std::uint8_t* theData, std::size_t theSize, std::size_t thePosition,
                     JpegSegment& theSegment);

// A start-of-frame marker (0xC0 to 0xCF except 0xC4, 0xC8 and 0xCC; 0xF7 starts a JPEG-LS frame).
inline bool IsJpegFrameMarker(int theMarker) {
    return theMarker >= 0xC0 && theMarker <= 0xCF && theMarker != 0xC4 && theMarker != 0xC8 &&
           theMarker != 0xCC;
}

// The first frame header of a JPEG-family codestream: its marker and precision; false when the headers
// before it are damaged or there is none.
bool FindJpegFrame(const std::uint8_t* theData, std::size_t theSize, int& theMarker, int& thePrecision);

std::string JpegMarkerHex(int theMarker);
