/*
 * Walks the marker segments of a JPEG-family codestream in memory without copying them.
 * NextJpegSegment reads the one segment at a position and gives where its body lies; offset plus
 * length is then the next position, and FindJpegFrame steps that way until a frame header, a scan
 * or the end of the image.
 */
#include "pixthaw/codec/JpegMarkers.h"

#include <cstdio>

bool NextJpegSegment(const std::uint8_t* theData, std::size_t theSize, std::size_t thePosition,
                     JpegSegment& theSegment) {
    std::size_t at = thePosition;
    if (at >= theSize || theData[at] != 0xFF)
        return false;
    while (at + 1 < theSize && theData[at + 1] == 0xFF)
        ++at;
    if (at + 1 >= theSize)
        return false;
    const int marker = theData[at + 1];
    theSegment.marker = marker;
    if (marker == 0x00)
        return false;
    // These markers stand alone, with no length field, so the next segment starts right after
    // them.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
        theSegment.offset = at + 2;
        theSegment.length = 0;
        return true;
    }
    if (theSize - at < 4)
        return false;
    const std::size_t length = static_cast<std::size_t>(theData[at + 2] << 8 | theData[at + 3]);
    // The length counts its own two bytes: 0x0011 is 17, a body of 15. The check above leaves at
    // least four bytes, so the subtraction cannot wrap.
    if (length < 2 || length - 2 > theSize - at - 4)
        return false;
    theSegment.offset = at + 4;
    theSegment.length = length - 2;
    return true;
}

bool FindJpegFrame(const std::uint8_t* theData, std::size_t theSize, int& theMarker, int& thePrecision) {
    if (theSize < 4 || theData[0] != 0xFF || theData[1] != 0xD8)
        return false;
    std::size_t at = 2;
    JpegSegment segment;
    while (NextJpegSegment(theData, theSize, at, segment)) {
        if (IsJpegFrameMarker(segment.marker) || segment.marker == 0xF7) {
            if (segment.length < 1)
                return false;
            theMarker = segment.marker;
            thePrecision = theData[segment.offset];
            return true;
        }
        if (segment.marker == 0xD9 || segment.marker == 0xDA)
            return false;
        at = segment.offset + segment.length;
    }
    return false;
}

std::string JpegMarkerHex(int theMarker) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", theMarker & 0xFF);
    return text;
}
