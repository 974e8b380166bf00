/*
 * Checks a JPEG 2000 reader against small byte sequences built in memory, so that the expected
 * offsets can be worked out by hand. The Append helpers write marker segments, Codestream joins
 * them into a complete stream, and EndOf or a directly built reader runs over the result. Two
 * outcomes are kept apart: data or room that runs out gives -1, while bytes that break the format
 * throw StreamIOException, which ExpectThrows compares by code and full message. The last tests
 * cover the name tables and the text dump, whose offsets follow from the same layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagcore/encoding/JP2FileInputStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// The length field counts its own two bytes but not the marker, so 39 parameter bytes give 41,
// written as 0x00 0x29, and the segment takes 43 bytes in all. The parameters count up from 0x10
// and stay below 0xFF for the sizes used here (39 bytes end at 0x36), so none of them can look
// like the start of a marker.
void AppendSegment(Bytes& to, int code, unsigned int parameterBytes) {
    unsigned int length = parameterBytes + 2;
    Append(to, {0xFF, static_cast<unsigned char>(code), static_cast<unsigned char>(length >> 8),
                static_cast<unsigned char>(length)});
    for (unsigned int i = 0; i < parameterBytes; ++i)
        to.push_back(static_cast<unsigned char>(0x10 + i));
}

// The segment takes 12 bytes: marker, length 10, tile index, Psot, part number and number of
// parts, high byte first. Psot counts from the first byte of this marker to the end of the
// tile-part's data, so it has to include these 12 bytes and the SOD. Zero means that the length is
// not given and the end must be found by scanning.
void AppendSOT(Bytes& to, unsigned int psot, int tileIndex = 0, int part = 0, int parts = 1) {
    Append(to, {0xFF, 0x90, 0x00, 0x0A, static_cast<unsigned char>(tileIndex >> 8), static_cast<unsigned char>(tileIndex),
                static_cast<unsigned char>(psot >> 24), static_cast<unsigned char>(psot >> 16),
                static_cast<unsigned char>(psot >> 8), static_cast<unsigned char>(psot), static_cast<unsigned char>(part),
                static_cast<unsigned char>(parts)});
}

// SOC, SIZ, COD, QCD, one tile-part (SOT, SOD, packet data), EOC.
Bytes Codestream(unsigned int psot, const Bytes& packets) {
    // With kPackets the pieces end at offsets 2, 45, 59, 66, 78, 80, 94 and 96. Nothing here
    // checks psot against the packets, so a caller can pass the true length, 0, or one that does
    // not fit.
    Bytes c = {0xFF, 0x4F};
    AppendSegment(c, 0x51, 39);
    AppendSegment(c, 0x52, 10);
    AppendSegment(c, 0x5C, 3);
    AppendSOT(c, psot);
    Append(c, {0xFF, 0x93});
    Append(c, packets);
    Append(c, {0xFF, 0xD9});
    return c;
}

// Holds no 0xFF, so a scan meets no marker before the EOC. The 14 bytes make the true Psot 12 + 2
// + 14 = 28, the number passed wherever the length is meant to be right.
const Bytes kPackets = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// A maxLength of 0 sets no limit beyond the data itself. The caller's taken is written only when
// the seek returns; if it throws, the variable keeps its old value.
long long EndOf(const Bytes& data, long long maxLength = 0, unsigned int* taken = nullptr) {
    MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
    JP2FileInputStream jp2(source, static_cast<long long>(data.size()));
    long long end = jp2.seekToEndOfCodestream(0, maxLength);
    if (taken)
        *taken = source.GetStreamPosition();
    return end;
}

// Only StreamIOException is caught, and a call that returns normally reaches ADD_FAILURE, so
// silent success cannot pass. The whole text is compared, including the method signature at its
// front, so rewording a message in the reader means changing it here too.
template <class F> void ExpectThrows(F f, int resultCode, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), resultCode);
        EXPECT_EQ(e.GetSystemErrorCode(), 0);
        EXPECT_EQ(std::string(e.GetMessageA().data()), message);
    }
}

TEST(JP2FileInputStream, FindsTheEndOfACodestreamByTileLengthOrByScanning) {
    const Bytes bySize = Codestream(28, kPackets);
    const Bytes byScan = Codestream(0, kPackets);
    const long long length = static_cast<long long>(bySize.size());
    Bytes padded = bySize;
    // A second 0xFF 0xD9 follows the real end. The answer must stay 96, the first EOC, and not
    // become 99.
    Append(padded, {0x00, 0xFF, 0xD9});
    unsigned int taken = 0;
    EXPECT_EQ(EndOf(padded, 0, &taken), length);
    EXPECT_EQ(taken, bySize.size()) << "stops right after the EOC";
    EXPECT_EQ(EndOf(byScan), length);
    EXPECT_EQ(EndOf(bySize, length), length) << "exactly the room it needs";
    // One byte too few: the EOC would end at 96 but the room ends at 95, so the result is -1 and
    // not a shortened length.
    EXPECT_EQ(EndOf(bySize, length - 1), -1);
    // The SIZ segment covers offsets 2 to 44, so a room of 11 or 12 bytes ends inside it.
    EXPECT_EQ(EndOf(bySize, 11), -1);
    EXPECT_EQ(EndOf(bySize, 12), -1);

    // Packet data holding a start-of-packet segment and end-of-packet-header markers, in two tile-parts.
    Bytes packets = {0x01, 0xFF, 0x91, 0x00, 0x04, 0xFF, 0x90, 0x02, 0xFF, 0x92, 0xFF, 0x00, 0x7F};
    // The 0xFF91 segment in the packets has length 4, so its two parameter bytes are 0xFF 0x90.
    // They look like a SOT and would end the tile-part early if the scan did not step over the
    // parameters. 0xFF92 has no length field, and 0xFF 0x00 is no marker, so the scan must pass
    // both.
    Bytes twoParts = {0xFF, 0x4F};
    AppendSegment(twoParts, 0x51, 39);
    AppendSOT(twoParts, 0, 0, 0, 2);
    Append(twoParts, {0xFF, 0x93});
    Append(twoParts, packets);
    // The first part has Psot 0 and is scanned; this one gives its length, 12 + 2 + 3 = 17. Both
    // ways of finding the end thus have to work in turn within one stream.
    AppendSOT(twoParts, 12 + 2 + 3, 0, 1, 2);
    Append(twoParts, {0xFF, 0x93, 0x05, 0x06, 0x07, 0xFF, 0xD9});
    EXPECT_EQ(EndOf(twoParts), static_cast<long long>(twoParts.size()));
}

TEST(JP2FileInputStream, EveryCutThroughACodestreamEndsWithoutAFrameAndWithinTheData) {
    // 28 makes the reader jump by the given length, possibly beyond the cut, and 0 makes it scan.
    // Both must report a missing end as -1 without throwing, wherever the data stops.
    for (unsigned int psot : {28u, 0u}) {
        const Bytes whole = Codestream(psot, kPackets);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            Bytes data(whole.begin(), whole.begin() + static_cast<long>(cut));
            unsigned int taken = 0;
            EXPECT_EQ(EndOf(data, 0, &taken), -1) << "Psot " << psot << " cut at " << cut;
            EXPECT_LE(taken, cut);
        }
    }
}

TEST(JP2FileInputStream, MalformedCodestreams) {
    const std::string seek = "JP2FileInputStream::seekToEndOfCodestream(INT64 theCurrentOffset, INT64 theMaxLength): ";

    Bytes twoSOC = {0xFF, 0x4F, 0xFF, 0x4F};
    ExpectThrows([&] { EndOf(twoSOC); }, 61, seek + "Unexpected second SOC seen before end of codestream");

    Bytes sodInMain = {0xFF, 0x4F, 0xFF, 0x93};
    ExpectThrows([&] { EndOf(sodInMain); }, 61, seek + "Unexpected marker type (SOD) encountered in main header");

    // 0x12 stands where a marker must begin. The reader then collects the bytes that follow for
    // its message, and the three left here explain both the count of 3 and the note about EOF.
    Bytes unsynchronised = {0xFF, 0x4F, 0x12, 0x01, 0x02, 0x03};
    ExpectThrows([&] { EndOf(unsynchronised); }, 61,
                 "JP2FileInputStream::readMarkerHeader(int& theMarkerTypeReturn, int& theMarkerLengthReturn, bool "
                 "theInCodeStreamFlag): Unsynchronized input stream: expected marker start byte (0xff) but got 0x12 "
                 "(read 3 bytes additional  (encountered EOF) for tracing purposes)");

    // Psot 0 is needed here: only a scan looks at the packet bytes and meets 0xFFA0.
    Bytes badPacket = Codestream(0, {0x01, 0xFF, 0xA0, 0x02});
    ExpectThrows([&] { EndOf(badPacket); }, 61,
                 "JP2FileInputStream::findNextSotOrEocMarkerInCodestream(int& theMarkerTypeReturn): Unexpected marker "
                 "encountered in packet stream: Unknown (0xffa0)");

    Bytes badTileHeader = {0xFF, 0x4F};
    // The SOT opens a tile header, so the SIZ after it is refused for its place, not for its
    // content.
    AppendSOT(badTileHeader, 0);
    AppendSegment(badTileHeader, 0x51, 2);
    ExpectThrows([&] { EndOf(badTileHeader); }, 61,
                 "JP2FileInputStream::positionToStartOfData(INT64 theCurrentOffset, INT64 theMaxLength, bool "
                 "theTraceMarkersFlag): Unexpected marker type (SIZ) encountered in tile header");

    Bytes tinyTile = {0xFF, 0x4F};
    // A length other than 0 has to cover at least the 12 bytes of the SOT segment itself, so 5
    // cannot be right.
    AppendSOT(tinyTile, 5);
    ExpectThrows([&] { EndOf(tinyTile); }, 61, "JP2FileInputStream::readTileLength(): Invalid tile length: 5");

    // A tile-part longer than the room left, and a segment that says it runs past the room.
    EXPECT_EQ(EndOf(Codestream(2000, kPackets), 200), -1);
    Bytes longSegment = {0xFF, 0x4F};
    AppendSegment(longSegment, 0x64, 3);
    // Index 5 is the low length byte, after SOC, marker and high byte. The segment would now end
    // at 2 + 2 + 240 = 244, beyond both the room of 50 and the 11 bytes present. That counts as
    // running out, so -1 is expected and no exception.
    longSegment[5] = 0xF0; // COM claims 0xF0 - 2 bytes
    Append(longSegment, {0xFF, 0xD9});
    EXPECT_EQ(EndOf(longSegment, 50), -1);
    EXPECT_EQ(EndOf(longSegment), -1) << "the data ends inside the claimed segment";
}

TEST(JP2FileInputStream, FindsTheCodestreamBox) {
    // The boxes start at 0, 12 and 32. The last one has length 0, which means that it reaches to
    // the end of the file, so its content starts at 40 and measures 132 - 40 = 92 bytes.
    Bytes file = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    Append(file, {0x00, 0x00, 0x00, 0x14, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    Append(file, {0x00, 0x00, 0x00, 0x00, 'j', 'p', '2', 'c'});
    file.resize(132, 0x00);
    {
        MemoryInputStream source(file.data(), static_cast<unsigned int>(file.size()));
        JP2FileInputStream jp2(source, static_cast<long long>(file.size()));
        // Starts with a value that no box can have, so the check for 92 proves that the call wrote
        // it.
        long long length = -5;
        EXPECT_EQ(jp2.seekToStartOfCodestream(length), 40);
        EXPECT_EQ(length, 92);
        EXPECT_EQ(source.GetStreamPosition(), 40u);
    }
    {
        // Cuts right before the third box header: the walk ends cleanly on a box boundary without
        // having found a codestream.
        Bytes noCodestream(file.begin(), file.begin() + 32);
        MemoryInputStream source(noCodestream.data(), static_cast<unsigned int>(noCodestream.size()));
        JP2FileInputStream jp2(source, 32);
        long long length = 0;
        EXPECT_EQ(jp2.seekToStartOfCodestream(length), -1);
    }
    {
        // Without a box around it, the first four bytes 0xFF 0x4F 0xFF 0x51 are taken as a box
        // length of over four billion.
        const Bytes raw = Codestream(28, kPackets);
        MemoryInputStream source(raw.data(), static_cast<unsigned int>(raw.size()));
        JP2FileInputStream jp2(source, static_cast<long long>(raw.size()));
        long long length = 0;
        EXPECT_EQ(jp2.seekToStartOfCodestream(length), -1) << "the announced box runs past the data";
    }
    {
        // A length of 1 says that a 64-bit length follows the type. It counts the whole 16-byte
        // header, so 0x12 leaves 2 bytes of content and the next box starts at 18. Its own header
        // takes 8 bytes, which puts the codestream at 26.
        Bytes extended = {0x00, 0x00, 0x00, 0x01, 'x', 'm', 'l', ' ', 0, 0, 0, 0, 0, 0, 0, 0x12, 'a', 'b'};
        Append(extended, {0x00, 0x00, 0x00, 0x0A, 'j', 'p', '2', 'c', 0xFF, 0x4F});
        MemoryInputStream source(extended.data(), static_cast<unsigned int>(extended.size()));
        JP2FileInputStream jp2(source, static_cast<long long>(extended.size()));
        long long length = 0;
        EXPECT_EQ(jp2.seekToStartOfCodestream(length), 26);
        EXPECT_EQ(length, 2);
    }
    auto header = [](const Bytes& bytes) {
        MemoryInputStream source(bytes.data(), static_cast<unsigned int>(bytes.size()));
        JP2FileInputStream jp2(source, 0);
        int type = 0;
        long long length = 0;
        return jp2.readBoxHeader(type, length);
    };
    // 0 and 1 have special meanings; other lengths must cover the 8-byte header. The extended form
    // needs at least 16, which is why 8 is refused below.
    ExpectThrows([&] { header({0, 0, 0, 5, 'a', 'b', 'c', 'd'}); }, 61,
                 "JP2FileInputStream::readBoxLength(): Invalid box length: 5");
    ExpectThrows([&] { header({0, 0, 0, 1, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 8}); }, 61,
                 "JP2FileInputStream::readExtendedBoxLength()Invalid extended box length: 8");
    // 2^63 is the first value that a signed 64-bit length cannot hold. It is well formed but too
    // large, hence result code 6 in place of 61.
    ExpectThrows([&] { header({0, 0, 0, 1, 'a', 'b', 'c', 'd', 0x80, 0, 0, 0, 0, 0, 0, 0}); }, 6,
                 "JP2FileInputStream::readBoxHeader(int& theBoxType, INT64& theLengthReturn): Extended length "
                 "(9223372036854775808 bytes) > (2**63-1) bytes - I don't handle boxes that large");
    // The data ends inside the extended length, then inside the type, then inside the plain
    // length. Each is an end of data, not a format error.
    EXPECT_EQ(header({0, 0, 0, 1, 'a', 'b', 'c', 'd', 0, 0}), -1);
    EXPECT_EQ(header({0, 0, 0, 9, 'a', 'b'}), -1);
    EXPECT_EQ(header({0, 0}), -1);
}

TEST(JP2FileInputStream, NamesAndDescriptions) {
    // A box code is its four type characters packed high byte first: 0x6A703263 is 'jp2c'. Codes
    // missing from the tables still give a text, with the number in hex.
    EXPECT_STREQ(JP2FileInputStream::getBoxName(0x6A502020).data(), "jp");
    EXPECT_STREQ(JP2FileInputStream::getBoxDescription(0x6A703263).data(), "Contiguous Code Stream");
    EXPECT_STREQ(JP2FileInputStream::getBoxDescription(0x75696E66).data(), "UUID Info");
    EXPECT_STREQ(JP2FileInputStream::getBoxName(0x12345678).data(), "Unknown (0x12345678)");
    EXPECT_STREQ(JP2FileInputStream::getBoxDescription(0x12345678).data(), "Unknown box type (0x12345678)");
    EXPECT_STREQ(JP2FileInputStream::getMarkerName(0xFF55).data(), "TLM");
    EXPECT_STREQ(JP2FileInputStream::getMarkerDescription(0xFF55).data(), "Tile part lengths: main header");
    EXPECT_STREQ(JP2FileInputStream::getMarkerDescription(0xFFD9).data(), "End of code-stream");
    EXPECT_STREQ(JP2FileInputStream::getMarkerName(0xFFA0).data(), "Unknown (0xffa0)");
    EXPECT_STREQ(JP2FileInputStream::getMarkerDescription(0xFFA0).data(), "Unknown marker (0xffa0)");
    // A wrong answer here would break the marker walk: the two bytes after such a marker would be
    // read as a length, or a real length field would be taken for the next marker.
    for (int code : {0xFF4F, 0xFF92, 0xFF93, 0xFFD9})
        EXPECT_FALSE(JP2FileInputStream::isMarkerHasParameters(code));
    for (int code : {0xFF51, 0xFF90, 0xFF91, 0xFF64})
        EXPECT_TRUE(JP2FileInputStream::isMarkerHasParameters(code));
}

TEST(JP2FileInputStream, DumpsBoxesAndTheCodestream) {
    Bytes file = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const Bytes codestream = Codestream(28, kPackets);
    unsigned int boxLength = static_cast<unsigned int>(codestream.size()) + 8;
    // Only the low length byte is filled in. That is enough for 96 + 8 = 104, but a codestream of
    // 248 bytes or more would need the next byte as well.
    Append(file, {0, 0, 0, static_cast<unsigned char>(boxLength), 'j', 'p', '2', 'c'});
    Append(file, codestream);
    MemoryInputStream source(file.data(), static_cast<unsigned int>(file.size()));
    JP2FileInputStream jp2(source, static_cast<long long>(file.size()));
    testing::internal::CaptureStdout();
    long long walked = jp2.dumpJP2Boxes();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(walked, static_cast<long long>(file.size()));
    // The codestream starts at 20, so its offsets are those of Codestream plus 20. Psot is printed
    // in hex: 1c is 28. Taking off the 12 bytes of the SOT segment leaves 16, and taking off the
    // SOD leaves the 14 packet bytes from 100 to 114.
    EXPECT_EQ(out, "At offset 0 (0x0) : jp box (JPEG 2000 Signature) with 4 bytes of data\n"
                   "At offset 12 (0xc) : jp2c box (Contiguous Code Stream) with 96 bytes of data\n"
                   "At offset 20 (0x14) : SOC marker (Start of code-stream) with 0 bytes of data\n"
                   "At offset 22 (0x16) : SIZ marker (Image and tile size) with 39 bytes of data\n"
                   "At offset 65 (0x41) : COD marker (Coding style default) with 10 bytes of data\n"
                   "At offset 79 (0x4f) : QCD marker (Quantization default) with 3 bytes of data\n"
                   "At offset 86 (0x56) : SOT marker (Start of tile) with 8 bytes of data\n"
                   "At offset 98 (0x62) :    read tile parameters: Tile index = 0 tile size in header = 1c tile part "
                   "index = 0 number of tile parts = 1\n"
                   "At offset 98 (0x62) :    tile data length = 16 (specified)\n"
                   "At offset 98 (0x62) : SOD marker (Start of data) with 0 bytes of data\n"
                   "At offset 100 (0x64) :    consuming 14 bytes of tile packet stream data through offset 114\n"
                   "At offset 114 (0x72) : EOC marker (End of code-stream) with 0 bytes of data\n"
                   "At offset 116 (0x74) : encountered SOC eventually followed by EOC, terminating dump of codestream\n");
}

} // namespace
