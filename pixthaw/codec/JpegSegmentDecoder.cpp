/*
 * Reads a Huffman-coded JPEG codestream as a chain of segments and scans, with itsPosition as the
 * cursor. readHeader runs readSegments up to the first scan header; decode then takes turns
 * between the subclass's decodeScan and readSegments until itsEnded. A scan has to finish through
 * endScan, which moves the cursor past the coded data and marks the scan's components decoded.
 * Tables and the restart interval stay in force from one scan to the next until a segment replaces
 * them.
 */
#include "pixthaw/codec/JpegSegmentDecoder.h"

#include <algorithm>

#include "pixthaw/codec/JpegMarkers.h"

bool JpegSegmentDecoder::readHeader(std::string& theError) {
    if (itsSize < 4 || itsData[0] != 0xFF || itsData[1] != 0xD8) {
        theError = "the JPEG codestream does not start with a start-of-image marker";
        return false;
    }
    itsPosition = 2;
    if (!readSegments(theError))
        return false;
    // readSegments also succeeds at the end of the image, so itsEnded here means that no scan
    // header was met.
    if (!itsFrameSeen || itsEnded) {
        theError = "the JPEG codestream has no frame or no scan";
        return false;
    }
    return true;
}

bool JpegSegmentDecoder::decode(const SampleBuffer& theOut, std::string& theError) {
    if (!fits(theOut)) {
        theError = "the JPEG frame does not fit the buffer";
        return false;
    }
    // The list fills when a scan header is read, so a caller that has already run readHeader does
    // not parse the headers twice.
    if (itsScanComponents.empty() && !readHeader(theError))
        return false;
    while (!itsEnded) {
        if (!decodeScan(theOut, theError) || !readSegments(theError))
            return false;
    }
    // A component that no scan named would leave its samples in the buffer unwritten.
    if (std::find(itsDecoded.begin(), itsDecoded.end(), false) != itsDecoded.end()) {
        theError = "the JPEG codestream ends before every component is decoded";
        return false;
    }
    return true;
}

bool JpegSegmentDecoder::readSegments(std::string& theError) {
    while (true) {
        JpegSegment segment;
        if (!NextJpegSegment(itsData, itsSize, itsPosition, segment)) {
            // Running out exactly between two segments is told apart from a segment cut in the
            // middle, where itsPosition still lies before the end.
            if (itsPosition >= itsSize && itsFrameSeen) {
                itsEnded = true; // no end-of-image marker: tolerated once the frame is complete
                return true;
            }
            theError = "the JPEG codestream is truncated or has a damaged marker segment";
            return false;
        }
        const std::uint8_t* body = itsData + segment.offset;
        const std::size_t length = segment.length;
        // Moved on before the segment is handled: after a scan header it points at the first byte
        // of the scan's coded data.
        itsPosition = segment.offset + segment.length;
        bool good = true;
        if (segment.marker == 0xD9) {
            itsEnded = true;
            return true;
        } else if (segment.marker == 0xDA) {
            return readScan(body, length, theError);
        } else if (IsJpegFrameMarker(segment.marker)) {
            if (itsFrameSeen) {
                theError = "the JPEG frame header is repeated";
                return false;
            }
            good = readFrame(segment.marker, body, length, theError);
            itsFrameSeen = good;
            itsDecoded.assign(itsComponents.size(), false);
        } else if (segment.marker == 0xC4) {
            good = readTables(body, length, theError);
        } else if (segment.marker == 0xDD) {
            if (length < 2) {
                theError = "the JPEG restart interval segment is truncated";
                return false;
            }
            // The interval is big-endian and counts coding units between restart markers; 0 means
            // there are none.
            itsRestartInterval = body[0] << 8 | body[1];
        } else {
            good = readOther(segment.marker, body, length, theError);
        }
        if (!good)
            return false;
    }
}

bool JpegSegmentDecoder::readFrameHeader(const std::uint8_t* p, std::size_t theLength, int theLeastPrecision,
                                         int theMostPrecision, bool theOneMaySubsample,
                                         std::string& theError) {
    if (theLength < 6) {
        theError = "the JPEG frame header is truncated";
        return false;
    }
    itsInfo.precision = p[0];
    itsInfo.height = p[1] << 8 | p[2];
    itsInfo.width = p[3] << 8 | p[4];
    itsInfo.components = p[5];
    if (itsInfo.precision < theLeastPrecision || itsInfo.precision > theMostPrecision) {
        theError = "the JPEG precision " + std::to_string(itsInfo.precision) + " is not " +
                   std::to_string(theLeastPrecision) + " to " + std::to_string(theMostPrecision);
        return false;
    }
    if (itsInfo.width == 0 || itsInfo.height == 0 || itsInfo.components < 1 || itsInfo.components > 4 ||
        theLength < 6u + 3u * static_cast<std::size_t>(itsInfo.components)) {
        theError = "the JPEG frame header has no size, no component or too many components";
        return false;
    }
    for (int i = 0; i < itsInfo.components; ++i) {
        const std::uint8_t* c = p + 6 + 3 * i;
        // 0x11 is a horizontal and a vertical sampling factor of 1. With a single component the
        // factors relate to no other, so a value such as 0x22 does not change the layout and can
        // be let through.
        if (c[1] != 0x11 && !(theOneMaySubsample && itsInfo.components == 1)) {
            theError = "subsampled components of this JPEG process are not supported";
            return false;
        }
        Component component;
        component.id = c[0];
        component.quantisation = c[2] & 0x03;
        itsComponents.push_back(component);
    }
    return true;
}

// One segment may hold several tables back to back, each with a byte for kind and slot, 16 counts
// of codes by length, and then the symbols. Counts that add up to 12 make a table of 17 + 12 = 29
// bytes, and the next one starts there.
bool JpegSegmentDecoder::readTables(const std::uint8_t* p, std::size_t theLength, std::string& theError) {
    std::size_t at = 0;
    while (at < theLength) {
        if (theLength - at < 17) {
            theError = "a JPEG Huffman table is truncated";
            return false;
        }
        const int kind = p[at] >> 4, slot = p[at] & 0x0F;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += p[at + 1 + static_cast<std::size_t>(i)];
        // Kind 1 is an AC table, which counts as an error unless the process uses them. The slot
        // is checked before it indexes the four tables, and 256 is as many different symbols as
        // one byte can name.
        if (kind > (itsUsesAcTables ? 1 : 0) || slot > 3 || total > 256 ||
            theLength - at - 17 < static_cast<std::size_t>(total)) {
            theError = "a JPEG Huffman table is not one of this process or is truncated";
            return false;
        }
        if (!(kind ? itsAc : itsDc)[slot].build(p + at + 1, p + at + 17, total)) {
            theError = "a JPEG Huffman table has more codes than its lengths allow";
            return false;
        }
        at += 17u + static_cast<std::size_t>(total);
    }
    return true;
}

bool JpegSegmentDecoder::readScan(const std::uint8_t* p, std::size_t theLength, std::string& theError) {
    if (!itsFrameSeen || theLength < 1) {
        theError = "a JPEG scan comes before its frame header";
        return false;
    }
    const int count = p[0];
    // The body is the count, two bytes for each component and three closing bytes: for three
    // components 1 + 6 + 3 = 10, no more and no less.
    if (count < 1 || count > itsInfo.components || theLength != 4u + 2u * static_cast<std::size_t>(count)) {
        theError = "the JPEG scan header is damaged";
        return false;
    }
    itsScanComponents.clear();
    for (int i = 0; i < count; ++i) {
        const int id = p[1 + 2 * i], dc = p[2 + 2 * i] >> 4, ac = p[2 + 2 * i] & 0x0F;
        auto found = std::find_if(itsComponents.begin(), itsComponents.end(),
                                  [id](const Component& c) { return c.id == id; });
        // The range tests come first, because a slot above 3 would index past the table arrays.
        // The AC slot is range-checked even when the process has no AC tables, but need not be
        // defined then.
        if (found == itsComponents.end() || dc > 3 || ac > 3 || !itsDc[dc].isDefined() ||
            (itsUsesAcTables && !itsAc[ac].isDefined())) {
            theError = "a JPEG scan names a component or Huffman table the frame lacks";
            return false;
        }
        found->dcTable = dc;
        found->acTable = ac;
        itsScanComponents.push_back(static_cast<int>(found - itsComponents.begin()));
    }
    return readScanFields(p + 1 + 2 * count, theError);
}

bool JpegSegmentDecoder::endScan(const JpegBits& theBits, std::string& theError) {
    if (theBits.overran()) {
        // Codes that need more bits than the scan holds: where a marker follows the scan its bytes are whole,
        // and what does not fit them is a table or the data.
        if (!theBits.metMarker()) {
            theError = "the JPEG scan is truncated";
            return false;
        }
        theError = "the JPEG scan runs past its end: its Huffman table or its data is damaged";
        // Looks for a likelier cause to report: a table used by this scan that gives one symbol
        // two codes. The first one found replaces the general message; the scan fails either way.
        for (int index : itsScanComponents) {
            const Component& component = itsComponents[static_cast<std::size_t>(index)];
            for (int ac = 0; ac < (itsUsesAcTables ? 2 : 1); ++ac) {
                const int slot = ac ? component.acTable : component.dcTable;
                const int repeated = (ac ? itsAc : itsDc)[slot].getRepeatedSymbol();
                if (repeated >= 0) {
                    theError = std::string("the JPEG Huffman table ") +
                               (itsUsesAcTables ? (ac ? "AC " : "DC ") : "") + std::to_string(slot) +
                               " is damaged: it gives the value " + std::to_string(repeated) +
                               " two codes, and the scan decoded with it runs past its end";
                    return false;
                }
            }
        }
        return false;
    }
    // readSegments goes on from where the bit reader stopped. After an overrun this is not
    // reached, so the cursor and the decoded flags stay as they were.
    itsPosition = static_cast<std::size_t>(theBits.position() - itsData);
    for (int index : itsScanComponents)
        itsDecoded[static_cast<std::size_t>(index)] = true;
    return true;
}
