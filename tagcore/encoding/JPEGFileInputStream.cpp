/*
 * Puts a pushback buffer and a byte limit in front of a source stream and finds JPEG markers on
 * top of that. Read and Skip drain the pushed-back bytes first, then the source, and advance
 * itsPosition by what they delivered; Pushback moves it back. readMarker takes its bytes through
 * readByte and readLength, and seekToCodestreamPosition and dumpJPEGMarkers loop over it, passing
 * each segment's payload by its length. They all share one position, so each call continues where
 * the last one stopped.
 */
#include "tagcore/encoding/JPEGFileInputStream.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {

std::string Hex(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string HexInt(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned int>(value));
    return text;
}

// Indexed by marker - 0xC0, in step with the descriptions below. The entries at 4, 8 and 12 (0xC4,
// 0xC8, 0xCC) are not frame headers, but they must stay to keep the later ones in place.
const char* const kSofNames[16] = {"SOF0", "SOF1", "SOF2",  "SOF3",  "DHT",   "SOF5",  "SOF6",  "SOF7",
                                   "JPG",  "SOF9", "SOF10", "SOF11", "DAC",   "SOF13", "SOF14", "SOF15"};
const char* const kSofDescriptions[16] = {
    "Start Of Frame 0 (Baseline DCT; non-differential, Huffman)",
    "Start Of Frame 1 (Extended sequential DCT; non-differential, Huffman)",
    "Start Of Frame 2 (Progressive DCT; non-differential, Huffman)",
    "Start Of Frame 3 (Lossless (sequential); non-differential, Huffman)",
    "Define Huffman table(s)",
    "Start Of Frame 5 (Differential sequential DCT; differential, Huffman)",
    "Start Of Frame 6 (Differential progressive DCT; differential, Huffman)",
    "Start Of Frame 7 (Differential lossless (sequential); differential, Huffman)",
    "Reserved for JPEG extensions",
    "Start Of Frame 9 (Extended sequential DCT; non-differential, arithmetic coding)",
    "Start Of Frame 10 (Progressive DCT; non-differential, arithmetic coding)",
    "Start Of Frame 11 (Lossless (sequential); non-differential, arithmetic coding)",
    "Define arithmetic coding conditioning(s)",
    "Start Of Frame 13 (Differential sequential DCT; differential, arithmetic coding)",
    "Start Of Frame 14 (Differential progressive DCT; differential, arithmetic coding)",
    "Start Of Frame 15 (Differential lossless (sequential); differential, arithmetic coding)"};
// Indexed by marker - 0xD8, so 0xDA gives entry 2, SOS.
const char* const kD8Names[8] = {"SOI", "EOI", "SOS", "DQT", "DNL", "DRI", "DHP", "EXP"};
const char* const kD8Descriptions[8] = {"Start of image",
                                        "End of image",
                                        "Start of scan",
                                        "Define quantization table(s)",
                                        "Define number of lines",
                                        "Define restart interval",
                                        "Define hierarchical progression",
                                        "Expand reference component(s)"};

} // namespace

JPEGFileInputStream::JPEGFileInputStream(InputStream& source, unsigned int limit)
    : itsSource(&source), itsOwnedSource(nullptr), itsLimit(limit) {}

// Sets both pointers to the same stream: itsSource is used for all access, itsOwnedSource only for
// the delete in the destructor. The borrowing constructor leaves the latter null, which makes that
// delete do nothing.
JPEGFileInputStream::JPEGFileInputStream(InputStream* source, unsigned int limit)
    : itsSource(source), itsOwnedSource(source), itsLimit(limit) {}

JPEGFileInputStream::~JPEGFileInputStream() {
    delete itsPushbackBuffer;
    delete itsOwnedSource;
}

unsigned int JPEGFileInputStream::PushedBackBytes() const {
    return itsPushbackBuffer ? itsPushbackBuffer->GetBytesAvailable() : 0;
}

// Serves up to count bytes from the pushback buffer, or drops them when buffer is null, which is
// how Skip uses it. It leaves itsPosition alone, because Read and Skip add these bytes to their
// own total.
unsigned int JPEGFileInputStream::TakePushedBack(unsigned char* buffer, unsigned int count) {
    unsigned int available = PushedBackBytes();
    if (available == 0 || count == 0)
        return 0;
    unsigned int n = available < count ? available : count;
    if (buffer)
        itsPushbackBuffer->CopyOut(buffer, n);
    else
        itsPushbackBuffer->Skip(n);
    return n;
}

unsigned int JPEGFileInputStream::Read(unsigned char* buffer, unsigned int count) {
    // The value 0xFFFFFFFF turns the limit off. Otherwise the request is cut to what is left: with
    // limit 100 and position 90, a request for 20 becomes 10, and at the limit it becomes 0, which
    // looks like the end of the stream.
    if (itsLimit != 0xFFFFFFFFu) {
        unsigned int room = itsLimit > itsPosition ? itsLimit - itsPosition : 0;
        if (count > room)
            count = room;
    }
    unsigned int done = TakePushedBack(buffer, count);
    // A source may deliver less than asked, so the loop goes on until the request is filled or the
    // source returns 0.
    while (done < count) {
        unsigned int n = itsSource->Read(buffer + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    itsPosition += done;
    return done;
}

// Applies the same limit and order as Read, so the position stays right whichever of the two
// passes the bytes. The result can be smaller than count; seekToCodestreamPosition relies on that
// to notice a cut-off segment.
unsigned int JPEGFileInputStream::Skip(unsigned int count) {
    if (itsLimit != 0xFFFFFFFFu) {
        unsigned int room = itsLimit > itsPosition ? itsLimit - itsPosition : 0;
        if (count > room)
            count = room;
    }
    unsigned int done = TakePushedBack(nullptr, count);
    while (done < count) {
        unsigned int n = itsSource->Skip(count - done);
        if (n == 0)
            break;
        done += n;
    }
    itsPosition += done;
    return done;
}

void JPEGFileInputStream::Pushback(unsigned char* data, unsigned int count) {
    if (count == 0)
        return;
    if (!itsPushbackBuffer)
        itsPushbackBuffer = new ByteBuffer(256);
    // An emptied buffer is cleared, one whose total size suffices is compacted, and otherwise a
    // larger one takes over the unread bytes first, to keep their order. With 256 bytes allocated
    // and 200 unread, pushing back 100 needs 300, so a buffer of 600 replaces it.
    if (count > itsPushbackBuffer->GetAvailableFreeSpace()) {
        unsigned int unread = itsPushbackBuffer->GetBytesAvailable();
        if (unread == 0)
            itsPushbackBuffer->Clear();
        else if (static_cast<unsigned long long>(unread) + count <= itsPushbackBuffer->GetAllocatedSize())
            itsPushbackBuffer->ReclaimSpace();
        if (count > itsPushbackBuffer->GetAvailableFreeSpace()) {
            auto* larger = new ByteBuffer(2 * (unread + count));
            if (unread)
                larger->CopyIn(itsPushbackBuffer->GetCopyOutPointer(), unread);
            delete itsPushbackBuffer;
            itsPushbackBuffer = larger;
        }
    }
    itsPushbackBuffer->CopyIn(data, count);
    // Moving back also returns the bytes' room under the limit. Pushing back more than was read
    // stops at 0 instead of wrapping.
    itsPosition = itsPosition >= count ? itsPosition - count : 0;
}

// A forward seek skips and can stop early at the source's end without an error. A backward seek
// moves the source itself and drops the pushed-back bytes, which are then read from it again. Both
// need a seekable source, and a target equal to the limit is allowed.
void JPEGFileInputStream::Seek(unsigned int position) {
    if (!itsSource->CanSeek())
        throw StreamIOException("JPEGFileInputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
    if (itsLimit != 0xFFFFFFFFu && position > itsLimit)
        throw StreamIOException("JPEGFileInputStream::Seek(size_t): attempted seek past EOF", TCInternalError, 0);
    if (position >= itsPosition) {
        Skip(position - itsPosition);
        return;
    }
    // Backwards: the pushed-back bytes came from the source just before, so the source stands that many
    // bytes beyond this stream's position.
    unsigned int unread = PushedBackBytes();
    if (itsPushbackBuffer)
        itsPushbackBuffer->Clear();
    unsigned int sourceBefore = itsSource->GetStreamPosition();
    // With position 10, 2 unread pushed-back bytes and the source at 112, Seek(4) gives back = 6 +
    // 2 = 8 and target 104. Working with distances lets the source start at an offset other than
    // 0.
    unsigned long long back = static_cast<unsigned long long>(itsPosition - position) + unread;
    unsigned int target = sourceBefore >= back ? static_cast<unsigned int>(sourceBefore - back) : 0;
    itsSource->Seek(target);
    // The new position follows from how far the source really moved, here 12 - 8 = 4, so the two
    // stay in step even when the target was held at 0.
    unsigned int moved = sourceBefore - itsSource->GetStreamPosition();
    unsigned long long now = static_cast<unsigned long long>(itsPosition) + unread;
    itsPosition = now >= moved ? static_cast<unsigned int>(now - moved) : 0;
}

int JPEGFileInputStream::CanSeek() const { return itsSource->CanSeek(); }

int JPEGFileInputStream::Length() const { return itsSource->Length(); }

unsigned int JPEGFileInputStream::GetStreamPosition() const { return itsPosition; }

// Pushback enlarges its buffer when needed, so the largest value is reported.
unsigned int JPEGFileInputStream::GetPushbackLimit() const { return 0xFFFFFFFFu; }

unsigned int JPEGFileInputStream::GetPreferredInputBlockSize() const {
    return itsSource->GetPreferredInputBlockSize();
}

void JPEGFileInputStream::SetPreferredInputBlockSize(unsigned int size) { itsSource->SetPreferredInputBlockSize(size); }

// Closes the source even when it is only borrowed.
void JPEGFileInputStream::Close() { itsSource->Close(); }

int JPEGFileInputStream::readByte() {
    unsigned char b;
    return Read(&b, 1) == 1 ? b : -1;
}

// The bytes 0x01 0x0A give 266. If only the first byte is there, it is consumed and the result is
// -1.
int JPEGFileInputStream::readLength() {
    int high = readByte();
    if (high < 0)
        return -1;
    int low = readByte();
    if (low < 0)
        return -1;
    return (high << 8) | low;
}

// A marker is 0xFF followed by a byte that is neither 0xFF nor 0x00. For 12 FF 00 FF FF D8 the
// stuffed pair is passed over, the repeated FF counts as fill, and the result is 6 with marker
// 0xD8 and length -1. For FF E0 00 10 it is 4 with length 16; the payload is left unread for the
// caller.
long long JPEGFileInputStream::readMarker(int& marker, int& length) {
    length = -1;
    long long count = 0;
    bool afterFF = false;
    for (;;) {
        int b = readByte();
        if (b < 0)
            return -1;
        ++count;
        if (!afterFF) {
            afterFF = b == 0xFF;
            continue;
        }
        if (b == 0xFF) // fill
            continue;
        if (b == 0x00) { // stuffed byte in entropy-coded data
            afterFF = false;
            continue;
        }
        marker = b;
        if (!isMarkerHasParameters(b))
            return count;
        int segmentLength = readLength();
        if (segmentLength < 0)
            return -1;
        length = segmentLength;
        return count + 2;
    }
}

// Payloads are skipped by length, so an FF D9 inside a segment does not end the search.
// Entropy-coded data after a scan header has no length; readMarker scans it, and restart markers
// found there just continue the loop.
long long JPEGFileInputStream::seekToCodestreamPosition(int positionMarker) {
    if (positionMarker != M_SOI && positionMarker != M_EOI)
        throw StreamIOException("seekToCodestreamPosition(thePositionMarker): invalid parameter - thePositionMarker "
                                "must be M_SOI or M_EOI",
                                TCInternalError, 0);
    long long total = 0;
    for (;;) {
        int marker = 0, length = -1;
        long long n = readMarker(marker, length);
        if (n < 0)
            return -1;
        total += n;
        if (length != -1) {
            // The length counts its own two bytes, so 2 means an empty payload, and anything less
            // would wrap in the unsigned subtraction below.
            if (length < 2) {
                std::string message = "JPEGFileInputStream::seekToCodestreamPosition(thePositionMarker): Invalid "
                                      "marker segment length: " +
                                      std::to_string(length);
                throw StreamIOException(message.c_str(), TCInvalidEncoding, 0);
            }
            unsigned int want = static_cast<unsigned int>(length - 2);
            if (want) {
                unsigned int skipped = Skip(want);
                total += skipped;
                if (skipped < want)
                    return -1;
            }
        }
        if (marker == positionMarker) {
            if (positionMarker == M_SOI) {
                // readMarker has already consumed the SOI, so it goes back for the next reader.
                // With 5 bytes before it, total is 7 here and the result is 5.
                unsigned char soi[2] = {0xFF, 0xD8};
                Pushback(soi, 2);
                return total - 2;
            }
            return total;
        }
    }
}

// Lists markers until the stream ends and does not stop at EOI. Offsets count from where the call
// began: an SOI at 0 is followed by an APP0 with n = 4 at 2 + 4 - 2 - 2 = 2.
long long JPEGFileInputStream::dumpJPEGMarkers() {
    long long total = 0;
    for (;;) {
        int marker = 0, length = -1;
        long long n = readMarker(marker, length);
        if (n < 0)
            break;
        // The position of the marker's own 0xFF byte.
        long long at = total + n - 2 - (length != -1 ? 2 : 0);
        total += n;
        std::cout << "At offset " << at << " (0x" << Hex(at) << ") found " << getMarkerName(marker).data() << " ("
                  << getMarkerDescription(marker).data() << ")\n";
        if (length == -1)
            continue;
        std::cout << "    with segment length = " << length << "\n";
        if (length < 2) {
            // Flushing first gets the lines printed so far out before the exception leaves.
            std::cout.flush();
            std::string message =
                "JPEGFileInputStream::dumpJPEGMarkers(): Invalid marker segment length: " + std::to_string(length);
            throw StreamIOException(message.c_str(), TCInvalidEncoding, 0);
        }
        unsigned int want = static_cast<unsigned int>(length - 2);
        unsigned int got = 0;
        unsigned char scratch[4096];
        while (got < want) {
            unsigned int piece = want - got < sizeof scratch ? want - got : static_cast<unsigned int>(sizeof scratch);
            unsigned int r = Read(scratch, piece);
            if (r == 0)
                break;
            got += r;
        }
        total += got;
        // A payload cut off by the end of the stream ends the listing with a message, not an
        // exception.
        if (got < want) {
            std::cout << "    encountered EOF while reading segment data\n";
            break;
        }
        std::cout << "    read " << got << " bytes of data\n";
    }
    std::cout << "Total bytes read = " << total << "\n";
    std::cout.flush();
    return total;
}

// The ranges do not overlap. Table entries are reached only after their range check, and 0x00 or a
// value above 0xFF falls through to UNKNOWN.
RWCString JPEGFileInputStream::getMarkerName(int marker) {
    std::string name;
    if (marker == 0x01)
        name = "TEM";
    else if (marker == 0x02)
        name = "RES_FIRST";
    else if (marker >= 0x03 && marker <= 0xBE)
        name = "RESERVED0x" + HexInt(marker);
    else if (marker == 0xBF)
        name = "RES_LAST";
    else if (marker >= 0xC0 && marker <= 0xCF)
        name = kSofNames[marker - 0xC0];
    else if (marker >= 0xD0 && marker <= 0xD7)
        name = "RST" + std::to_string(marker - 0xD0);
    else if (marker >= 0xD8 && marker <= 0xDF)
        name = kD8Names[marker - 0xD8];
    else if (marker >= 0xE0 && marker <= 0xEF)
        name = "APP" + std::to_string(marker - 0xE0);
    else if (marker >= 0xF0 && marker <= 0xFD)
        name = "JPG" + std::to_string(marker - 0xF0);
    else if (marker == 0xFE)
        name = "COM";
    else if (marker == 0xFF)
        name = "FIL";
    else
        name = "UNKNOWN(0x" + HexInt(marker) + ")";
    return RWCString(name.c_str());
}

RWCString JPEGFileInputStream::getMarkerDescription(int marker) {
    std::string text;
    if (marker == 0x01)
        text = "For temporary private use in arithmetic coding";
    else if (marker >= 0x02 && marker <= 0xBF)
        text = "Reserved marker 0x" + HexInt(marker);
    else if (marker >= 0xC0 && marker <= 0xCF)
        text = kSofDescriptions[marker - 0xC0];
    else if (marker >= 0xD0 && marker <= 0xD7)
        text = "Restart with modulo 8 count " + std::to_string(marker - 0xD0);
    else if (marker >= 0xD8 && marker <= 0xDF)
        text = kD8Descriptions[marker - 0xD8];
    else if (marker >= 0xE0 && marker <= 0xEF)
        text = "Reserved - application segment " + std::to_string(marker - 0xE0);
    else if (marker >= 0xF0 && marker <= 0xFD)
        text = "Reserved - JPEG extension " + std::to_string(marker - 0xF0);
    else if (marker == 0xFE)
        text = "Comment";
    else if (marker == 0xFF)
        text = "Filler";
    else
        text = "Unknown marker type (0x" + HexInt(marker) + ")";
    return RWCString(text.c_str());
}

// TEM (0x01), RST0 to RST7, SOI and EOI stand alone. For any other value readMarker takes the next
// two bytes as a length, so a wrong answer here would throw off everything after it.
bool JPEGFileInputStream::isMarkerHasParameters(int marker) {
    return !(marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9));
}

bool JPEGFileInputStream::isReservedMarker(int marker) { return marker >= 0x02 && marker <= 0xBF; }
