/*
 * Tests a JPEG marker reader that finds the start and end of a codestream inside other bytes,
 * names markers and dumps them. Callers first seek to the start, which leaves the stream in front
 * of the SOI, and then to the end, which returns the distance covered and leaves the stream right
 * after the EOI. Inputs come either from memory or from TrickleStream, whose short reads and count
 * of bytes taken show that the reader copes with small pieces and does not read ahead. The
 * reader's own limit, seeking and pushback are tested separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagcore/encoding/JPEGFileInputStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A source that hands out at most `piece` bytes per read, cannot seek, and counts what was taken.
class TrickleStream : public InputStream {
public:
    // Keeps its own copy of the data, so the vector passed in may go away while the stream is
    // still in use.
    explicit TrickleStream(const Bytes& data, unsigned int piece = 3) : itsData(data), itsPiece(piece) {}
    // May return less than asked for long before the end, as a network source would; only 0 for a
    // non-zero count means that the data is used up. With 10 bytes and pieces of 3, large reads
    // give 3, 3, 3, 1 and then 0.
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        unsigned int n = count < itsPiece ? count : itsPiece;
        // itsTaken never exceeds the size, so this unsigned subtraction cannot wrap.
        if (n > itsData.size() - itsTaken)
            n = static_cast<unsigned int>(itsData.size() - itsTaken);
        for (unsigned int i = 0; i < n; ++i)
            buffer[i] = itsData[itsTaken + i];
        itsTaken += n;
        return n;
    }
    void Close() override {}
    size_t Taken() const { return itsTaken; }

private:
    Bytes itsData;
    unsigned int itsPiece;
    size_t itsTaken = 0;
};

// SOI, APP0 with 2 bytes, DQT with 3, SOS with 1, entropy data holding a stuffed byte, fill bytes and a
// restart marker, EOI.
Bytes SmallCodestream() {
    // 30 bytes in all, with entropy data from offset 20. At 21 the pair 0xFF 0x00 is data and no
    // marker. At 24 a fill byte comes before the 0xFF that belongs to the restart marker, and the
    // EOI is at 28.
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xDB, 0x00, 0x05, 0x01, 0x02, 0x03,
            0xFF, 0xDA, 0x00, 0x03, 0x07, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xFF, 0xD3, 0x56, 0xFF, 0xD9};
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(JPEGFileInputStream, FindsTheStartAndTheEndOfACodestream) {
    const Bytes data = {0x00, 0x11, 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xD9};
    {
        MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
        JPEGFileInputStream jpeg(source);
        EXPECT_EQ(jpeg.seekToStartOfCodestream(), 2);
        EXPECT_EQ(jpeg.GetStreamPosition(), 2u);
        // Finding the SOI means reading it, yet the caller must still get it. Both bytes have to
        // come out again after the search.
        unsigned char two[2];
        ASSERT_EQ(jpeg.Read(two, 2), 2u);
        EXPECT_EQ(two[0], 0xFF);
        EXPECT_EQ(two[1], 0xD8);
    }
    MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
    JPEGFileInputStream jpeg(source);
    EXPECT_EQ(jpeg.seekToStartOfCodestream(), 2);
    // The result is a length, not an offset: the search starts at 2 and stops at 12, which gives
    // 10.
    EXPECT_EQ(jpeg.seekToEndOfCodestream(), 10) << "SOI through EOI";
    EXPECT_EQ(jpeg.GetStreamPosition(), 12u);
}

TEST(JPEGFileInputStream, PassesOverStuffedBytesFillAndRestartMarkersAndStopsRightAfterTheEOI) {
    const Bytes codestream = SmallCodestream();
    // The padding holds another 0xFF 0xD9. A search that ran on would report 33 bytes in place of
    // 30.
    const Bytes data = Concat(Concat({0x01, 0x02, 0x03}, codestream), {0x00, 0xFF, 0xD9, 0x00}); // padding after
    TrickleStream source(data);
    JPEGFileInputStream jpeg(source);
    EXPECT_EQ(jpeg.seekToStartOfCodestream(), 3);
    EXPECT_EQ(jpeg.seekToEndOfCodestream(), static_cast<long long>(codestream.size()));
    // TrickleStream cannot seek back, so bytes read beyond the EOI would be lost to whoever uses
    // the source next. Exactly 3 + 30 = 33 may be taken.
    EXPECT_EQ(source.Taken(), 3 + codestream.size()) << "nothing after the EOI is taken from the source";
}

TEST(JPEGFileInputStream, EveryCutThroughACodestreamEndsWithoutAFrameAndWithinTheData) {
    const Bytes codestream = SmallCodestream();
    for (size_t cut = 0; cut < codestream.size(); ++cut) {
        Bytes data(codestream.begin(), codestream.begin() + static_cast<long>(cut));
        TrickleStream source(data, 1);
        JPEGFileInputStream jpeg(source);
        long long start = jpeg.seekToStartOfCodestream();
        // The SOI needs two bytes, so cuts of 0 and 1 have no start and there is no end to look
        // for.
        if (cut < 2) {
            EXPECT_EQ(start, -1) << cut;
            continue;
        }
        EXPECT_EQ(start, 0);
        EXPECT_EQ(jpeg.seekToEndOfCodestream(), -1) << "cut at " << cut;
        // The search gives up only after using the whole source, even when it arrives one byte at
        // a time.
        EXPECT_EQ(source.Taken(), cut);
    }
}

TEST(JPEGFileInputStream, BadInput) {
    struct Case {
        const char* name;
        Bytes data;
        int marker;
        long long result;      // when nothing is thrown
        // Decides which branch the loop takes: with 0 the returned value is checked and message is
        // ignored, otherwise result is ignored.
        int resultCode;        // of the exception, 0 when none
        const char* message;   // start of the message
    };
    // A segment length counts its own two bytes, so 0 and 1 are impossible and throw, also in a
    // segment that comes before the SOI being searched for. A length that is merely too long gives
    // -1: 0xFFF0 runs over the 0xFF 0xD9 behind it, which must not be taken for the end. A bad
    // argument has its own code, 6, where bad data has 61.
    const Case cases[] = {
        {"empty", {}, 0xD8, -1, 0, ""},
        {"no 0xFF at all", {0x01, 0x02, 0xD8, 0xD9, 0x00}, 0xD8, -1, 0, ""},
        {"0xFF as the last byte", {0x00, 0xFF}, 0xD8, -1, 0, ""},
        {"ends without EOI", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22}, 0xD9, -1, 0, ""},
        {"segment longer than the data", {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 0x01, 0xFF, 0xD9}, 0xD9, -1, 0, ""},
        {"segment length cut", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}, 0xD9, -1, 0, ""},
        {"segment length 1", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}, 0xD9, 0, 61,
         "JPEGFileInputStream::seekToCodestreamPosition(thePositionMarker): Invalid marker segment length: 1"},
        {"segment length 0 before the SOI", {0xFF, 0xC4, 0x00, 0x00, 0xFF, 0xD8}, 0xD8, 0, 61,
         "JPEGFileInputStream::seekToCodestreamPosition(thePositionMarker): Invalid marker segment length: 0"},
        {"position marker not SOI or EOI", {0xFF, 0xD8}, 0xDA, 0, 6,
         "seekToCodestreamPosition(thePositionMarker): invalid parameter - thePositionMarker must be M_SOI or M_EOI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInputStream source(c.data.data(), static_cast<unsigned int>(c.data.size()));
        JPEGFileInputStream jpeg(source);
        if (c.resultCode == 0) {
            EXPECT_EQ(jpeg.seekToCodestreamPosition(c.marker), c.result);
            EXPECT_LE(source.GetStreamPosition(), c.data.size());
            continue;
        }
        try {
            jpeg.seekToCodestreamPosition(c.marker);
            ADD_FAILURE() << "no exception";
        } catch (const StreamIOException& e) {
            EXPECT_EQ(e.GetResultCode(), c.resultCode);
            EXPECT_EQ(e.GetSystemErrorCode(), 0);
            EXPECT_STREQ(e.GetMessageA().data(), c.message);
        }
    }
}

TEST(JPEGFileInputStream, LimitSeekAndPushback) {
    const Bytes data = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemoryInputStream source(data.data(), 10);
    // The second argument limits the reader to the first 5 bytes, although the source holds 10.
    // The limit acts as the end of the data, so reads stop there with 0.
    JPEGFileInputStream jpeg(source, 5);
    unsigned char buffer[16];
    EXPECT_EQ(jpeg.Read(buffer, 16), 5u);
    EXPECT_EQ(jpeg.Read(buffer, 16), 0u);
    try {
        // 6 lies inside the source but beyond the limit, and the limit decides.
        jpeg.Seek(6);
        ADD_FAILURE();
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCInternalError);
        EXPECT_STREQ(e.GetMessageA().data(), "JPEGFileInputStream::Seek(size_t): attempted seek past EOF");
    }
    // Backwards with bytes pushed back: the position is where the caller stands, not where the source is.
    unsigned char back[2] = {3, 4};
    // The source stands at 5 and two bytes are handed back, so the caller stands at 5 - 2 = 3.
    jpeg.Pushback(back, 2);
    EXPECT_EQ(jpeg.GetStreamPosition(), 3u);
    // The seek has to drop the pushed-back 3 and 4. If they were kept, the next read would give
    // them in place of 1 and 2.
    jpeg.Seek(1);
    EXPECT_EQ(jpeg.GetStreamPosition(), 1u);
    ASSERT_EQ(jpeg.Read(buffer, 2), 2u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    // The limit is a fixed position and not a count of bytes delivered: after going back and
    // reading again, just one byte is left between 4 and 5.
    jpeg.Seek(4);
    ASSERT_EQ(jpeg.Read(buffer, 16), 1u);
    EXPECT_EQ(buffer[0], 4);

    TrickleStream unseekable(data);
    JPEGFileInputStream overUnseekable(unseekable);
    try {
        // Refused even for the position where the stream already stands, and with another code
        // than a seek past the end. It takes nothing from the source, as the ten data bytes read
        // further down show.
        overUnseekable.Seek(0);
        ADD_FAILURE();
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCUnsupportedOperation);
        EXPECT_STREQ(e.GetMessageA().data(), "JPEGFileInputStream does not support Seek(size_t)");
    }

    // Pushed-back bytes come out first, in the order pushed back, beyond the first 256-byte buffer too.
    Bytes many(300);
    // Values wrap after 255, so index 256 holds 0 again; the comparison below uses the same
    // wrapped values.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<unsigned char>(i);
    overUnseekable.Pushback(many.data(), 200);
    // The second block goes behind the first, not in front of it, and takes the total to 300,
    // beyond 256.
    overUnseekable.Pushback(many.data() + 200, 100);
    Bytes out(310);
    size_t got = 0;
    // Each call may deliver only part of what is asked for, so the loop runs until a read gives 0:
    // 300 pushed-back bytes, then the 10 of the source.
    while (unsigned int n = overUnseekable.Read(out.data() + got, static_cast<unsigned int>(out.size() - got)))
        got += n;
    ASSERT_EQ(got, 310u);
    EXPECT_TRUE(std::equal(many.begin(), many.end(), out.begin()));
    EXPECT_EQ(out[300], 0);
    EXPECT_EQ(out[309], 9);
}

TEST(JPEGFileInputStream, MarkerNamesAndDescriptions) {
    struct Case {
        int code;
        const char* name;
        const char* description;
    };
    // The rows sit at the edges of the ranges. 0x02 and 0xBF, the ends of the reserved range, have
    // names of their own, while codes between them get one made from the number. 0x00 and 0x100
    // fall outside the table on either side and must still give a text.
    const Case cases[] = {
        {0x01, "TEM", "For temporary private use in arithmetic coding"},
        {0x02, "RES_FIRST", "Reserved marker 0x2"},
        {0x05, "RESERVED0x5", "Reserved marker 0x5"},
        {0xBE, "RESERVED0xbe", "Reserved marker 0xbe"},
        {0xBF, "RES_LAST", "Reserved marker 0xbf"},
        {0xC0, "SOF0", "Start Of Frame 0 (Baseline DCT; non-differential, Huffman)"},
        {0xC4, "DHT", "Define Huffman table(s)"},
        {0xC8, "JPG", "Reserved for JPEG extensions"},
        {0xCC, "DAC", "Define arithmetic coding conditioning(s)"},
        {0xCF, "SOF15", "Start Of Frame 15 (Differential lossless (sequential); differential, arithmetic coding)"},
        {0xD3, "RST3", "Restart with modulo 8 count 3"},
        {0xD8, "SOI", "Start of image"},
        {0xD9, "EOI", "End of image"},
        {0xDF, "EXP", "Expand reference component(s)"},
        {0xEF, "APP15", "Reserved - application segment 15"},
        {0xFD, "JPG13", "Reserved - JPEG extension 13"},
        {0xFE, "COM", "Comment"},
        {0xFF, "FIL", "Filler"},
        {0x00, "UNKNOWN(0x0)", "Unknown marker type (0x0)"},
        {0x100, "UNKNOWN(0x100)", "Unknown marker type (0x100)"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(JPEGFileInputStream::getMarkerName(c.code).data(), c.name) << c.code;
        EXPECT_STREQ(JPEGFileInputStream::getMarkerDescription(c.code).data(), c.description) << c.code;
    }
    // Goes through each one-byte code, so a change to one table entry cannot slip past. The codes
    // without parameters are TEM and the run from 0xD0 to 0xD9: the restart markers, SOI and EOI.
    for (int code = 0; code <= 0xFF; ++code) {
        EXPECT_EQ(JPEGFileInputStream::isMarkerHasParameters(code), !(code == 1 || (code >= 0xD0 && code <= 0xD9)));
        EXPECT_EQ(JPEGFileInputStream::isReservedMarker(code), code >= 2 && code <= 0xBF);
    }
}

TEST(JPEGFileInputStream, DumpListsEveryMarkerWithItsOwnOffset) {
    // The extra byte in front shifts all offsets by one, so an offset counted from the SOI and not
    // from the start of the stream would show up.
    const Bytes data = Concat({0x00}, SmallCodestream());
    MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
    JPEGFileInputStream jpeg(source);
    testing::internal::CaptureStdout();
    long long total = jpeg.dumpJPEGMarkers();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(total, static_cast<long long>(data.size()));
    // RST3 is listed at 26, its own 0xFF, and not at 25 where the fill byte is. The segment length
    // includes its two length bytes, so 4 goes with 2 bytes of data. The stuffed 0xFF 0x00 gets no
    // line.
    EXPECT_EQ(out, "At offset 1 (0x1) found SOI (Start of image)\n"
                   "At offset 3 (0x3) found APP0 (Reserved - application segment 0)\n"
                   "    with segment length = 4\n"
                   "    read 2 bytes of data\n"
                   "At offset 9 (0x9) found DQT (Define quantization table(s))\n"
                   "    with segment length = 5\n"
                   "    read 3 bytes of data\n"
                   "At offset 16 (0x10) found SOS (Start of scan)\n"
                   "    with segment length = 3\n"
                   "    read 1 bytes of data\n"
                   "At offset 26 (0x1a) found RST3 (Restart with modulo 8 count 3)\n"
                   "At offset 29 (0x1d) found EOI (End of image)\n"
                   "Total bytes read = 31\n");

    // The comment announces 16 - 2 = 14 bytes of data but one is present. The dump reports this in
    // its text and returns the 7 bytes read; it does not throw.
    const Bytes cut = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x10, 0x41};
    MemoryInputStream cutSource(cut.data(), static_cast<unsigned int>(cut.size()));
    JPEGFileInputStream cutJpeg(cutSource);
    testing::internal::CaptureStdout();
    EXPECT_EQ(cutJpeg.dumpJPEGMarkers(), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "At offset 0 (0x0) found SOI (Start of image)\n"
                                                      "At offset 2 (0x2) found COM (Comment)\n"
                                                      "    with segment length = 16\n"
                                                      "    encountered EOF while reading segment data\n"
                                                      "Total bytes read = 7\n");
}

} // namespace
