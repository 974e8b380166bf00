/*
 * Reads length-prefixed boxes and codestream markers forward through a wrapped input stream, and
 * can print the structure as it goes. The parsers all draw on the source's Read and share its one
 * position, so each starts where the last stopped and nothing is rewound. Offsets are running
 * counts kept by the walkers, not positions asked of the source. A caller runs
 * seekToStartOfCodestream first, then seekToEndOfCodestream, which steps over main header segments
 * and uses positionToStartOfData to get through each tile-part header. A source that ends early
 * shows in the return value, while malformed data throws StreamIOException.
 */
#include "tagcore/encoding/JP2FileInputStream.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "tagcore/foundation/StreamIOException.h"

namespace {

std::string Hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", value);
    return text;
}

std::string At(long long position) {
    return "At offset " + std::to_string(position) + " (0x" + Hex(static_cast<unsigned long long>(position)) +
           ") : ";
}

[[noreturn]] void ThrowEncoding(const std::string& message) {
    throw StreamIOException(message.c_str(), TCInvalidEncoding, 0);
}

// Seek and dump share one walker, which picks one of these prefixes so that an error names the
// method that was called.
const char* const kWalkerSeek = "JP2FileInputStream::seekToEndOfCodestream(INT64 theCurrentOffset, INT64 theMaxLength): ";
const char* const kWalkerDump = "JP2FileInputStream::dumpJP2CodestreamBox(INT64 theCurrentOffset, INT64 theMaxLength): ";

struct Named {
    int code;
    const char* name;
    const char* description;
};

const Named kMarkers[] = {
    {0xFF4F, "SOC", "Start of code-stream"},
    {0xFF51, "SIZ", "Image and tile size"},
    {0xFF52, "COD", "Coding style default"},
    {0xFF53, "COC", "Coding style component"},
    {0xFF55, "TLM", "Tile part lengths: main header"},
    {0xFF57, "PLM", "Packet lengths: main header"},
    {0xFF58, "PLT", "Packet lengths: tile-part"},
    {0xFF5C, "QCD", "Quantization default"},
    {0xFF5D, "QCC", "Quantization component"},
    {0xFF5E, "RGN", "Region of interest"},
    {0xFF5F, "POC", "Progression order change"},
    {0xFF60, "PPM", "Packed packet headers: main header"},
    {0xFF61, "PPT", "Packed packet headers: tile-part"},
    {0xFF63, "CRG", "Component registration"},
    {0xFF64, "COM", "Comment"},
    {0xFF90, "SOT", "Start of tile"},
    {0xFF91, "SOP", "Start of packet"},
    {0xFF92, "EPH", "End of packet header"},
    {0xFF93, "SOD", "Start of data"},
    {0xFFD9, "EOC", "End of code-stream"},
};

const Named kBoxes[] = {
    {0x6A502020, "jp", "JPEG 2000 Signature"},
    {0x66747970, "ftyp", "File Type"},
    {0x6A703268, "jp2h", "JP2 Header"},
    {0x6A703263, "jp2c", "Contiguous Code Stream"},
    {0x6A703269, "jp2i", "Intellectual Property Rights"},
    {0x786D6C20, "xml", "XML"},
    {0x75756964, "uuid", "UUID"},
    {0x75696E66, "uinf", "UUID Info"},
};

// Null means that the code is not in the table; the name lookups then fall back to its hex value,
// so 0xFF30 becomes "Unknown (0xff30)".
template <size_t N> const Named* Find(const Named (&table)[N], int code) {
    for (const Named& entry : table)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// Segments WalkCodestream may step over by their length. SOT is left out because it needs its own
// handling, and PLT and PPT because they are accepted only inside a tile-part header.
bool IsMainHeaderSegment(int marker) {
    switch (marker) {
    case JP2FileInputStream::SIZ:
    case JP2FileInputStream::COD:
    case JP2FileInputStream::COC:
    case JP2FileInputStream::TLM:
    case JP2FileInputStream::PLM:
    case JP2FileInputStream::QCD:
    case JP2FileInputStream::QCC:
    case JP2FileInputStream::RGN:
    case JP2FileInputStream::POC:
    case JP2FileInputStream::PPM:
    case JP2FileInputStream::CRG:
    case JP2FileInputStream::COM:
        return true;
    default:
        return false;
    }
}

// Segments positionToStartOfData may step over. SOD and EOC are absent because that method tests
// for them before asking here.
bool IsTilePartHeaderSegment(int marker) {
    switch (marker) {
    case JP2FileInputStream::COD:
    case JP2FileInputStream::COC:
    case JP2FileInputStream::PLT:
    case JP2FileInputStream::QCD:
    case JP2FileInputStream::QCC:
    case JP2FileInputStream::RGN:
    case JP2FileInputStream::POC:
    case JP2FileInputStream::PPT:
    case JP2FileInputStream::COM:
        return true;
    default:
        return false;
    }
}

void PrintMarker(long long at, int marker, int length) {
    std::cout << At(at) << JP2FileInputStream::getMarkerName(marker).data() << " marker ("
              << JP2FileInputStream::getMarkerDescription(marker).data() << ") with " << length
              << " bytes of data\n";
}

} // namespace

JP2FileInputStream::JP2FileInputStream(InputStream& source, long long length)
    : itsSource(&source), itsOwnedSource(nullptr), itsStreamLength(length) {}

// Both pointers name the same object: itsSource does the reading in either mode, and a non-null
// itsOwnedSource is what makes the destructor close and delete it.
JP2FileInputStream::JP2FileInputStream(InputStream* source, long long length)
    : itsSource(source), itsOwnedSource(source), itsStreamLength(length) {}

JP2FileInputStream::~JP2FileInputStream() {
    if (itsOwnedSource) {
        // An exception leaving a destructor would end the program, so a failing Close is swallowed
        // and the delete still runs.
        try {
            itsOwnedSource->Close();
        } catch (...) {
        }
        delete itsOwnedSource;
    }
}

// These overrides move the same position the parsers read from. The walkers' counts do not see
// such a move, so an offset passed to a later walk has to account for it.
unsigned int JP2FileInputStream::Read(unsigned char* buffer, unsigned int count) { return itsSource->Read(buffer, count); }
unsigned int JP2FileInputStream::Skip(unsigned int count) { return itsSource->Skip(count); }
void JP2FileInputStream::Seek(unsigned int position) { itsSource->Seek(position); }
int JP2FileInputStream::CanSeek() const { return itsSource->CanSeek(); }
int JP2FileInputStream::Length() const { return itsSource->Length(); }
unsigned int JP2FileInputStream::GetStreamPosition() const { return itsSource->GetStreamPosition(); }
void JP2FileInputStream::Pushback(const unsigned char* data, unsigned int count) { itsSource->Pushback(data, count); }
unsigned int JP2FileInputStream::GetPushbackLimit() const { return itsSource->GetPushbackLimit(); }
unsigned int JP2FileInputStream::GetPreferredInputBlockSize() const { return itsSource->GetPreferredInputBlockSize(); }
void JP2FileInputStream::SetPreferredInputBlockSize(unsigned int size) { itsSource->SetPreferredInputBlockSize(size); }
void JP2FileInputStream::Close() { itsSource->Close(); }
long long JP2FileInputStream::GetRemainingLength() const { return itsSource->GetRemainingLength(); }

unsigned int JP2FileInputStream::ReadFully(unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    while (done < count) {
        unsigned int n = itsSource->Read(buffer + done, count - done);
        // Zero bytes is taken as the end of the source; a short but non-zero read just goes round
        // again.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// size must not exceed 8, the size of the local buffer. complete tells a short read from a real
// zero, since both give 0. The bytes 00 00 01 2C give 300.
long long JP2FileInputStream::ReadBigEndian(unsigned int size, bool& complete) {
    unsigned char bytes[8];
    complete = ReadFully(bytes, size) == size;
    unsigned long long value = 0;
    if (complete)
        for (unsigned int i = 0; i < size; ++i)
            value = (value << 8) | bytes[i];
    return static_cast<long long>(value);
}

int JP2FileInputStream::readByte() {
    unsigned char b;
    return ReadFully(&b, 1) == 1 ? b : -1;
}

int JP2FileInputStream::read2ByteUnsignedInteger() {
    bool complete;
    long long value = ReadBigEndian(2, complete);
    return complete ? static_cast<int>(value) : -1;
}

// 0 (runs to the end) and 1 (an extended length follows the type) pass through for readBoxHeader
// to interpret. 2 to 7 are refused because the length counts the 8-byte header itself.
long long JP2FileInputStream::readBoxLength() {
    bool complete;
    long long value = ReadBigEndian(4, complete);
    if (!complete)
        return -1;
    if (value >= 2 && value <= 7)
        ThrowEncoding("JP2FileInputStream::readBoxLength(): Invalid box length: " + std::to_string(value));
    return value;
}

// 0 is free to signal that the source ended, because a real value up to 15 throws: the length
// counts the 16-byte header. The comparison is unsigned, so a value of 2**63 or more, negative as
// a long long, passes here and is refused by readBoxHeader.
long long JP2FileInputStream::readExtendedBoxLength() {
    bool complete;
    long long value = ReadBigEndian(8, complete);
    if (!complete)
        return 0;
    if (static_cast<unsigned long long>(value) <= 15)
        ThrowEncoding("JP2FileInputStream::readExtendedBoxLength()Invalid extended box length: " +
                      std::to_string(value));
    return value;
}

unsigned int JP2FileInputStream::readBoxType() {
    bool complete;
    long long value = ReadBigEndian(4, complete);
    return complete ? static_cast<unsigned int>(value) : 0xFFFFFFFFu;
}

// The length returned covers the whole box, so callers subtract the header size to get the
// content: a length field of 20 gives 8 and 20, leaving 12 bytes. type and length are valid only
// when the result is not -1.
long long JP2FileInputStream::readBoxHeader(int& type, long long& length) {
    long long boxLength = readBoxLength();
    if (boxLength < 0)
        return -1;
    unsigned int boxType = readBoxType();
    if (boxType == 0xFFFFFFFFu)
        return -1;
    type = static_cast<int>(boxType);
    long long headerSize = 8;
    unsigned long long value = static_cast<unsigned long long>(boxLength);
    if (boxLength == 1) {
        long long extended = readExtendedBoxLength();
        if (extended == 0)
            return -1;
        value = static_cast<unsigned long long>(extended);
        headerSize = 16;
    }
    if (value >= (1ull << 63)) {
        std::string message = "JP2FileInputStream::readBoxHeader(int& theBoxType, INT64& theLengthReturn): Extended "
                              "length (" +
                              std::to_string(value) + " bytes) > (2**63-1) bytes - I don't handle boxes that large";
        throw StreamIOException(message.c_str(), TCInternalError, 0);
    }
    length = static_cast<long long>(value);
    return headerSize;
}

// 0 passes through and means that no length is given. 1 to 13 are refused because the length
// counts from the SOT marker, and 12 bytes of SOT segment plus 2 of SOD make 14 the least.
// WalkCodestream relies on this: a given length leaves at least 2 bytes, so the limit it hands on
// is never 0, which would mean no limit.
long long JP2FileInputStream::readTileLength() {
    bool complete;
    long long value = ReadBigEndian(4, complete);
    if (!complete)
        return -1;
    if (value >= 1 && value <= 13)
        ThrowEncoding("JP2FileInputStream::readTileLength(): Invalid tile length: " + std::to_string(value));
    return value;
}

// Consumes the 2 + 4 + 1 + 1 bytes after the SOT length field; the 8 returned leaves out the
// marker and that field, which readMarkerHeader has already counted.
long long JP2FileInputStream::readSOTBody(int& tileIndex, long long& tileLength, int& tilePartIndex,
                                          int& tilePartCount) {
    tileIndex = read2ByteUnsignedInteger();
    if (tileIndex < 0)
        return -1;
    tileLength = readTileLength();
    if (tileLength < 0)
        return -1;
    tilePartIndex = readByte();
    if (tilePartIndex < 0)
        return -1;
    tilePartCount = readByte();
    if (tilePartCount < 0)
        return -1;
    return 8;
}

// Returns all bytes consumed: 2 for a bare marker, 4 with a length field, plus any packet data
// passed while scanning. Without scanning the stream must stand exactly on a marker, or the call
// throws.
long long JP2FileInputStream::readMarkerHeader(int& marker, int& length, bool inCodestream) {
    long long count;
    if (inCodestream) {
        count = findNextSotOrEocMarkerInCodestream(marker);
        if (count < 0)
            return -1;
    } else {
        int first = readByte();
        if (first < 0)
            return -1;
        if (first != 0xFF) {
            unsigned char trace[16];
            unsigned int n = ReadFully(trace, sizeof trace);
            std::string message = "JP2FileInputStream::readMarkerHeader(int& theMarkerTypeReturn, int& "
                                  "theMarkerLengthReturn, bool theInCodeStreamFlag): Unsynchronized input stream: "
                                  "expected marker start byte (0xff) but got 0x" +
                                  Hex(static_cast<unsigned long long>(first)) + " (read " + std::to_string(n) +
                                  " bytes additional ";
            if (n < 16)
                message += " (encountered EOF)";
            message += " for tracing purposes)";
            ThrowEncoding(message);
        }
        int code = readByte();
        if (code < 0)
            return -1;
        marker = 0xFF00 + code;
        count = 2;
    }
    if (!isMarkerHasParameters(marker)) {
        length = 0;
        return count;
    }
    int segmentLength = read2ByteUnsignedInteger();
    if (segmentLength < 0)
        return -1;
    // The field counts its own 2 bytes but not the marker, so 41 leaves 39 bytes of parameters.
    length = segmentLength - 2;
    return count + 2;
}

// The count runs through the marker code: 12 FF 30 FF D9 gives 5 and marker 0xFFD9. The length
// field of an SOT is left for readMarkerHeader.
long long JP2FileInputStream::findNextSotOrEocMarkerInCodestream(int& marker) {
    long long count = 0;
    for (;;) {
        int b = readByte();
        if (b < 0)
            return -1;
        ++count;
        if (b != 0xFF)
            continue;
        int code = readByte();
        if (code < 0)
            return -1;
        ++count;
        if (code == 0x90 || code == 0xD9) {
            marker = 0xFF00 + code;
            return count;
        }
        // These 4 bytes are jumped rather than scanned, because a packet number of 0xFF90 would
        // otherwise pass for an SOT.
        if (code == 0x91) { // start of packet: Lsop and Nsop
            unsigned char sop[4];
            if (ReadFully(sop, 4) < 4)
                return -1;
            count += 4;
            continue;
        }
        // Within packet data an 0xFF is followed by at most 0x8F, so such a pair is plain data,
        // and EPH has no parameters to jump. Other codes have no place here and throw.
        if (code <= 0x8F || code == 0x92)
            continue;
        ThrowEncoding("JP2FileInputStream::findNextSotOrEocMarkerInCodestream(int& theMarkerTypeReturn): Unexpected "
                      "marker encountered in packet stream: " +
                      std::string(getMarkerName(0xFF00 + code).data()));
    }
}

// Discards by reading, so it needs nothing from the source but Read; 10000 bytes are asked for in
// pieces of at most 8192. A count of 0 or less returns 0 and reads nothing. On -1 the bytes up to
// the end have been consumed.
long long JP2FileInputStream::skipData(long long count) {
    if (count <= 0)
        return 0;
    unsigned char scratch[8192];
    long long left = count;
    while (left > 0) {
        unsigned int piece = left < static_cast<long long>(sizeof scratch) ? static_cast<unsigned int>(left)
                                                                           : static_cast<unsigned int>(sizeof scratch);
        unsigned int n = itsSource->Read(scratch, piece);
        if (n == 0)
            return -1;
        left -= n;
    }
    return count;
}

// After boxes of 12 and 20 bytes p is 32, and a BOX_JP2C with an 8-byte header there returns 40.
// On -1, length holds at most the content size of the last box seen.
long long JP2FileInputStream::seekToStartOfCodestream(long long& length) {
    length = 0;
    long long p = 0;
    for (;;) {
        int type = 0;
        long long boxLength = 0;
        long long headerSize = readBoxHeader(type, boxLength);
        if (headerSize < 0)
            return -1;
        bool last = boxLength == 0;
        // A box of length 0 has no size of its own, so its content is what the constructor's
        // length leaves after the p bytes before it and its header. This holds only if the walk
        // began where that length was measured.
        long long content = last ? itsStreamLength - p - headerSize : boxLength - headerSize;
        length = content;
        if (type == BOX_JP2C)
            return p + headerSize;
        if (content > 0 && skipData(content) < 0)
            return -1;
        p += headerSize + (content > 0 ? content : 0);
        if (last)
            return -1;
    }
}

// offset serves only the printed positions, and a maxLength of 0 or less sets no limit. The count
// includes the SOD itself, so the next byte is the first of the packet data.
long long JP2FileInputStream::positionToStartOfData(long long offset, long long maxLength, bool trace) {
    long long p = 0;
    for (;;) {
        int marker = 0, length = 0;
        long long n = readMarkerHeader(marker, length, false);
        if (n <= 0)
            return -1;
        if (trace)
            PrintMarker(offset + p, marker, length);
        p += n;
        // SOD is tested before the limit, so a header that ends exactly at maxLength is accepted:
        // a lone SOD with a limit of 2 returns 2.
        if (marker == SOD)
            return p;
        if (maxLength > 0 && p >= maxLength)
            return -1;
        if (marker == EOC)
            return -1;
        if (!IsTilePartHeaderSegment(marker))
            ThrowEncoding("JP2FileInputStream::positionToStartOfData(INT64 theCurrentOffset, INT64 theMaxLength, bool "
                          "theTraceMarkersFlag): Unexpected marker type (" +
                          std::string(getMarkerName(marker).data()) + ") encountered in tile header");
        if (length > 0) {
            if (skipData(length) < 0)
                return -1;
            p += length;
        }
    }
}

long long JP2FileInputStream::seekToEndOfCodestream(long long offset, long long maxLength) {
    return WalkCodestream(offset, maxLength, false);
}

long long JP2FileInputStream::dumpJP2CodestreamBox(long long offset, long long maxLength) {
    return WalkCodestream(offset, maxLength, true);
}

// p counts the bytes consumed since offset. Each SOT is followed through its body, its tile-part
// header and its packet data before the loop reads the next marker. scanning says that this marker
// must be searched for; once set it stays set, which also works after a tile-part of known length,
// because the next SOT or EOC is then found at once.
long long JP2FileInputStream::WalkCodestream(long long offset, long long maxLength, bool dump) {
    // A dump needs a limit of at least 12, while a seek takes 0 or less as no limit and refuses
    // only 1 to 11.
    if (dump ? maxLength < 12 : (maxLength >= 1 && maxLength <= 11))
        return -1;
    const char* const where = dump ? kWalkerDump : kWalkerSeek;
    long long p = 0;
    bool sawSOC = false;
    bool scanning = false;
    for (;;) {
        if (maxLength > 0 && p + 2 > maxLength)
            return -1;
        int marker = 0, length = 0;
        long long n = readMarkerHeader(marker, length, scanning);
        if (n < 0)
            return -1;
        // n may include scanned packet data, so the marker is located by counting back from the
        // end of what was read: p = 500 and n = 104 for an SOT put it at offset + 600.
        long long markerAt = offset + p + n - 2 - (isMarkerHasParameters(marker) ? 2 : 0);
        p += n;
        if (dump)
            PrintMarker(markerAt, marker, length);
        if (marker == SOC) {
            if (sawSOC)
                ThrowEncoding(std::string(where) + "Unexpected second SOC seen before end of codestream");
            sawSOC = true;
            continue;
        }
        // An EOC before any SOC does not end the walk; it falls through to the throw below.
        if (marker == EOC && sawSOC) {
            if (dump) {
                std::cout << At(offset + p) << "encountered SOC eventually followed by EOC, terminating dump of "
                                               "codestream\n";
                std::cout.flush();
            }
            return p;
        }
        if (IsMainHeaderSegment(marker)) {
            if (maxLength > 0 && p + length > maxLength)
                return -1;
            if (length > 0) {
                if (skipData(length) < 0)
                    return -1;
                p += length;
            }
            continue;
        }
        if (marker != SOT)
            ThrowEncoding(std::string(where) + "Unexpected marker type (" + getMarkerName(marker).data() +
                          ") encountered in main header");

        int tileIndex = 0, tilePartIndex = 0, tilePartCount = 0;
        long long tileLength = 0;
        if (readSOTBody(tileIndex, tileLength, tilePartIndex, tilePartCount) < 0)
            return -1;
        p += 8;
        // The tile length counts from the SOT marker, so the 12 bytes already read (2 marker, 2
        // length, 8 body) come off: 1012 leaves 1000 for the tile-part header and the packet data.
        long long remaining = tileLength > 0 ? tileLength - 12 : 0;
        if (maxLength > 0 && tileLength > 0 && p + remaining > maxLength)
            return -1;
        bool computed = false;
        if (dump) {
            std::cout << At(offset + p) << "   read tile parameters: Tile index = " << tileIndex
                      << " tile size in header = " << Hex(static_cast<unsigned long long>(tileLength))
                      << " tile part index = " << tilePartIndex << " number of tile parts = " << tilePartCount << "\n";
            if (tileLength > 0) {
                std::cout << At(offset + p) << "   tile data length = " << remaining << " (specified)\n";
            } else {
                // With no length given, the dump takes the rest of the stream less 2 bytes for the
                // closing EOC: 1000 bytes with offset + p at 400 give 598. offset must therefore
                // count from where the constructor's length starts. A seek scans instead.
                remaining = itsStreamLength - (offset + p) - 2;
                computed = remaining > 0;
                std::cout << At(offset + p) << "   tile data length = " << remaining << " (computed from file length)\n";
            }
        }
        long long headerLength = positionToStartOfData(offset + p, tileLength > 0 ? remaining : 0, dump);
        if (headerLength < 0)
            return -1;
        p += headerLength;
        long long packetLength = remaining - headerLength;
        // Without a usable length the next SOT or EOC has to be searched for. A tile length of 14
        // lands here too: 2 bytes remain after the SOT segment, the SOD takes both, and
        // packetLength is 0.
        if ((tileLength == 0 && !computed) || packetLength <= 0) {
            scanning = true;
            continue;
        }
        if (dump)
            std::cout << At(offset + p) << "   consuming " << packetLength
                      << " bytes of tile packet stream data through offset " << offset + p + packetLength << "\n";
        if (skipData(packetLength) < 0)
            return -1;
        p += packetLength;
    }
}

// A source that ends while a box header is read finishes the dump normally with the bytes walked;
// one that ends inside a box's content gives -1.
long long JP2FileInputStream::dumpJP2Boxes() {
    long long p = 0;
    for (;;) {
        int type = 0;
        long long boxLength = 0;
        long long headerSize = readBoxHeader(type, boxLength);
        if (headerSize < 0)
            break;
        bool last = boxLength == 0;
        long long content = last ? itsStreamLength - p - headerSize : boxLength - headerSize;
        std::cout << At(p) << getBoxName(type).data() << " box (" << getBoxDescription(type).data() << ") with ";
        if (last)
            std::cout << " Unknown number of ";
        else
            std::cout << content;
        std::cout << " bytes of data\n";
        p += headerSize;
        if (type == BOX_JP2C) {
            long long walked = dumpJP2CodestreamBox(p, content);
            if (walked < 0)
                return -1;
            // The walk stops after the EOC, so what is left of the box must be passed to reach the
            // next header: content 500 and walked 480 skip 20.
            if (content > walked && skipData(content - walked) < 0)
                return -1;
        } else if (content > 0 && skipData(content) < 0) {
            return -1;
        }
        p += content > 0 ? content : 0;
        if (last)
            break;
    }
    std::cout.flush();
    return p;
}

RWCString JP2FileInputStream::getBoxName(int type) {
    if (const Named* entry = Find(kBoxes, type))
        return RWCString(entry->name);
    // Going through unsigned int keeps a type with its top bit set at 8 hex digits; a negative int
    // widened directly would print 16.
    return RWCString(("Unknown (0x" + Hex(static_cast<unsigned int>(type)) + ")").c_str());
}

RWCString JP2FileInputStream::getBoxDescription(int type) {
    if (const Named* entry = Find(kBoxes, type))
        return RWCString(entry->description);
    return RWCString(("Unknown box type (0x" + Hex(static_cast<unsigned int>(type)) + ")").c_str());
}

RWCString JP2FileInputStream::getMarkerName(int marker) {
    if (const Named* entry = Find(kMarkers, marker))
        return RWCString(entry->name);
    return RWCString(("Unknown (0x" + Hex(static_cast<unsigned int>(marker)) + ")").c_str());
}

RWCString JP2FileInputStream::getMarkerDescription(int marker) {
    if (const Named* entry = Find(kMarkers, marker))
        return RWCString(entry->description);
    return RWCString(("Unknown marker (0x" + Hex(static_cast<unsigned int>(marker)) + ")").c_str());
}

// Decides whether readMarkerHeader reads a length field. Unknown markers count as having one. If
// SOD did, the first 2 bytes of packet data would be taken for a length.
bool JP2FileInputStream::isMarkerHasParameters(int marker) {
    return !(marker == SOC || marker == EOC || marker == EPH || marker == SOD);
}
