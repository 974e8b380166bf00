/*
 * Builds encapsulated pixel data by hand and checks that the frame stream cuts it back into single
 * compressed images. The helpers make codestreams, wrap them in items and put a reader over the
 * bytes, on a stream that can seek or one that cannot. Frame borders then come from the markers
 * inside JPEG and JPEG 2000 data, from the fragments for RLE, or from the offset table when
 * seeking is possible. A frame stream keeps one current position, so the tests read or skip a
 * frame before they ask for the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tagcore/element/VR.h"
#include "tagcore/encoding/BasicOffsetTable.h"
#include "tagcore/encoding/ImageFrameInputStream.h"
#include "tagcore/encoding/ImageFramePixelInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/BufferingInputStream.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

using ByteVector = std::vector<unsigned char>;

const RWCString kJpegBaseline("1.2.840.10008.1.2.4.50");
const RWCString kJpegLossless("1.2.840.10008.1.2.4.70");
const RWCString kJ2K("1.2.840.10008.1.2.4.90");
const RWCString kRLE("1.2.840.10008.1.2.5");
// The frame stream does not know this syntax, which makes it the example of an unknown compression
// type.
const RWCString kJpegLS("1.2.840.10008.1.2.4.80");

// Lowest byte first: 1008 is 0x3F0 and becomes F0 03 00 00.
void Put32(ByteVector& to, unsigned int v) {
    for (int i = 0; i < 4; ++i)
        to.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Each item costs 8 bytes of header, tag FFFE,E000 and length, which all offsets below include.
// Nothing is padded here; callers append padding bytes where they want them.
void Item(ByteVector& to, const ByteVector& data) {
    to.insert(to.end(), {0xFE, 0xFF, 0x00, 0xE0});
    Put32(to, static_cast<unsigned int>(data.size()));
    to.insert(to.end(), data.begin(), data.end());
}

// The items of an encapsulated element (table first) and the delimiter, as they follow the element header.
ByteVector Encapsulated(const std::vector<unsigned int>& table, const std::vector<ByteVector>& fragments) {
    ByteVector out, tableBytes;
    for (unsigned int offset : table)
        Put32(tableBytes, offset);
    // Written even when the table is empty, since the first item is always taken as the offset
    // table.
    Item(out, tableBytes);
    for (const ByteVector& f : fragments)
        Item(out, f);
    // The sequence delimiter FFFE,E0DD with length 0.
    out.insert(out.end(), {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    return out;
}

// A JPEG codestream of exactly `length` bytes (SOI, one comment segment, entropy-coded bytes with a
// stuffed 0xFF, EOI) whose bytes depend on the seed.
ByteVector Jpeg(size_t length, unsigned char seed) {
    // The comment segment's length of 6 counts its own two bytes and the four that follow. Start
    // of scan with an empty header completes these 14 bytes.
    ByteVector c = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x06, seed, 1, 2, 3, 0xFF, 0xDA, 0x00, 0x02};
    // Fills up to four bytes before the end: Jpeg(60, 3) has 14 + 42 + 4 bytes. The length must be
    // at least 18 to come out exact. The mask keeps 0xFF, and with it a chance marker, out of the
    // filling.
    while (c.size() < length - 4)
        c.push_back(static_cast<unsigned char>((seed + c.size()) & 0x7F));
    // FF 00 is a stuffed data byte that a marker search must pass over; FF D9 behind it is the
    // real end.
    c.insert(c.end(), {0xFF, 0x00, 0xFF, 0xD9});
    return c;
}

ByteVector J2K(unsigned char seed) {
    ByteVector c = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x04, seed, 0x00};
    // The tile-part length 0x14 counts from the FF 90 marker: 12 bytes of SOT, 2 of SOD and the 6
    // data bytes added below make 20. Changing the number of data bytes means changing this value
    // too.
    c.insert(c.end(), {0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0xFF, 0x93});
    for (int i = 0; i < 6; ++i)
        c.push_back(static_cast<unsigned char>(seed + i));
    c.insert(c.end(), {0xFF, 0xD9});
    return c;
}

ByteVector Concat(ByteVector a, const ByteVector& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Forwards reading and the position and leaves everything about seeking to the InputStream
// defaults, which offer no random access. It only refers to the source, which must outlive it, and
// Close() leaves that source open.
class Unseekable : public InputStream {
public:
    explicit Unseekable(InputStream& source) : itsSource(source) {}
    unsigned int Read(unsigned char* buffer, unsigned int count) override { return itsSource.Read(buffer, count); }
    unsigned int GetStreamPosition() const override { return itsSource.GetStreamPosition(); }
    void Close() override {}

private:
    InputStream& itsSource;
};

// An element over the bytes, with a reader on a seekable or an unseekable stream.
struct Element {
    // The order of these members matters: they are constructed from top to bottom and each builds
    // on an earlier one, with memory reading from bytes and element from reader.
    ByteVector bytes;
    MemoryInputStream memory;
    Unseekable unseekable;
    EndianHandlingReader reader;
    PixelDataFragmentInputStreamVR element;
    // The default length 0xFFFFFFFF is DICOM's undefined length, which marks encapsulated data; a
    // real length stands for native pixels.
    Element(ByteVector data, bool seekable = true, unsigned int length = 0xFFFFFFFFu)
        : bytes(std::move(data)), memory(bytes.data(), static_cast<unsigned int>(bytes.size())), unseekable(memory),
          reader(seekable ? static_cast<InputStream&>(memory) : unseekable, TCEndian::LittleEndian),
          element(reader, length, VR::MakeTypeCode('O', 'B'), VR::GetDefaultMemoryAllocater()) {}
};

// Takes ownership of the stream and deletes it. A null stream gives an empty vector, so tests that
// expect no frame compare with nullptr directly.
ByteVector ReadAll(InputStream* stream) {
    std::unique_ptr<InputStream> owned(stream);
    ByteVector out;
    if (!stream)
        return out;
    unsigned char buffer[100];
    while (unsigned int n = stream->Read(buffer, sizeof buffer))
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

// Compares the result code and the complete message; an exception of another type passes through
// and fails the test.
template <class F> void ExpectThrows(F f, int code, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no exception: " << message;
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), code);
        EXPECT_EQ(std::string(e.GetMessageA().data()), message);
    }
}

TEST(ImageFrameInputStream, JpegFramesComeBackOneByOneAndTheMissingTableIsBuilt) {
    const ByteVector first = Jpeg(997, 1), second = Jpeg(799, 2);
    // The padding makes the items 1000 and 800 bytes long, while the frame lengths checked below
    // are 997 and 799 without it.
    Element e(Encapsulated({}, {Concat(first, {0, 0, 0}), Concat(second, {0})}));
    ImageFrameInputStream frames(e.element, kJpegBaseline, 2, 0);
    // The table in the data is empty and no frame has been found yet, so there is none to hand
    // out.
    EXPECT_EQ(frames.GetBasicOffsetTable(), nullptr);
    EXPECT_EQ(ReadAll(frames.NextFrame()), first);
    EXPECT_EQ(frames.GetCurrentFrameLength(), 997u);
    EXPECT_EQ(frames.GetCurrentFrameIndex(), 0);
    EXPECT_EQ(ReadAll(frames.NextFrame()), second);
    EXPECT_EQ(frames.GetCurrentFrameLength(), 799u);
    std::unique_ptr<BasicOffsetTable> table(frames.GetBasicOffsetTable());
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->IsEmpty());
    EXPECT_EQ(table->GetOffset(0), 0u);
    // Offsets count from the first byte behind the table item: 8 of header plus 1000 of data.
    EXPECT_EQ(table->GetOffset(1), 1008u);
    EXPECT_EQ(frames.NextFrame(), nullptr);
    EXPECT_EQ(frames.GetCurrentFrameLength(), 0xFFFFFFFFu);
    EXPECT_EQ(e.memory.GetStreamPosition(), e.bytes.size()) << "the element is read through its delimiter";
}

TEST(ImageFrameInputStream, FramesSpreadOverFragmentsWithBytesBeforeTheSOI) {
    const ByteVector a = Jpeg(60, 3), b = Jpeg(40, 4), c = Jpeg(30, 5);
    // The cut lies in the entropy-coded bytes, so the end marker has to be searched for across the
    // fragment border.
    ByteVector aHead(a.begin(), a.begin() + 25), aTail(a.begin() + 25, a.end());
    // Frame 0 in two fragments, frame 1 after three stray bytes, frame 2 in one fragment.
    Element e(Encapsulated({}, {aHead, Concat(aTail, {0}), Concat({0x00, 0x11, 0x22}, b), c}), false);
    ImageFrameInputStream frames(e.element, kJpegLossless, 3, 0);
    EXPECT_EQ(ReadAll(frames.NextFrame()), a);
    ByteVector second = ReadAll(frames.NextFrame());
    EXPECT_EQ(second, b) << "the frame stream begins with FF D8";
    EXPECT_EQ(ReadAll(frames.NextFrame()), c);
    std::unique_ptr<BasicOffsetTable> table(frames.GetBasicOffsetTable());
    ASSERT_NE(table, nullptr);
    // 77 is where the item of frame 1 starts. The three stray bytes in front of its SOI do not
    // move the offset, but they count in the next one: 77 + 8 + 43 = 128.
    EXPECT_EQ(table->GetOffset(1), 8u + 25 + 8 + 36);
    EXPECT_EQ(table->GetOffset(2), 8u + 25 + 8 + 36 + 8 + 43);
    EXPECT_EQ(frames.NextFrame(), nullptr);
}

TEST(ImageFrameInputStream, RandomAccessSeeksThroughTheOffsetTable) {
    const ByteVector second = Jpeg(799, 2);
    // The first fragment is no JPEG at all: reaching the second frame must not read it.
    ByteVector noJpeg(1000, 0x00);
    Element e(Encapsulated({0, 1008}, {noJpeg, Concat(second, {0})}));
    ImageFrameInputStream frames(e.element, kJpegBaseline, 2, 0);
    EXPECT_EQ(ReadAll(frames.GetFrame(1)), second);
    // Random access needs both a filled table and a stream that can seek; the next test has such a
    // table but no seeking.
    EXPECT_TRUE(frames.IsRandomFrameAccessAvailable());
    EXPECT_EQ(frames.GetCurrentFrameIndex(), 1);
    // With two frames only 0 and 1 are valid; both neighbours of that range are refused.
    ExpectThrows([&] { frames.GetFrame(2); }, 6, "ImageFrameInputStream::GetFrame: frame number out of range");
    ExpectThrows([&] { frames.GetFrame(-1); }, 6, "ImageFrameInputStream::GetFrame: frame number out of range");

    // Backwards too: the element gives items again after a backward seek.
    const ByteVector first = Jpeg(100, 1);
    // The second item starts at 8 + 100 = 108.
    Element both(Encapsulated({0, 108}, {first, second}));
    ImageFrameInputStream bothFrames(both.element, kJpegBaseline, 2, 0);
    EXPECT_EQ(ReadAll(bothFrames.GetFrame(1)), second);
    EXPECT_EQ(ReadAll(bothFrames.GetFrame(0)), first);
    EXPECT_EQ(ReadAll(bothFrames.GetFrame(1)), second);
    EXPECT_EQ(bothFrames.GetCurrentFrameLength(), 799u);
}

TEST(ImageFrameInputStream, WithoutRandomAccessFramesAreReachedOnlyForward) {
    const ByteVector first = Jpeg(100, 1), second = Jpeg(80, 2);
    Element e(Encapsulated({0, 108}, {first, second}), false);
    ImageFrameInputStream frames(e.element, kJpegBaseline, 2, 0);
    // Without seeking, frame 0 is passed over by reading to reach frame 1.
    EXPECT_EQ(ReadAll(frames.GetFrame(1)), second);
    EXPECT_FALSE(frames.IsRandomFrameAccessAvailable());
    // Frame 1 has already been handed out, so even the same number again would mean going back.
    ExpectThrows([&] { frames.GetFrame(1); }, 6,
                 "ImageFrameInputStream::GetFrameSequential: can only access frames in forward direction - random access "
                 "unavilable with current input stream");

    Element short1(Encapsulated({}, {first}), false);
    ImageFrameInputStream fewer(short1.element, kJpegBaseline, 3, 0);
    // Three frames are announced but one fragment is there, so the search for frame 2 runs into
    // the end.
    ExpectThrows([&] { fewer.GetFrame(2); }, 6, "ImageFrameInputStream::GetFrameSequential: unexpected EOF");

    Element skipping(Encapsulated({}, {first, second}), false);
    ImageFrameInputStream skipper(skipping.element, kJpegBaseline, 2, 0);
    EXPECT_EQ(skipper.SkipNextFrame(), 1);
    // Skipping still has to find the end of the frame, so its length is known afterwards.
    EXPECT_EQ(skipper.GetCurrentFrameLength(), 100u);
    EXPECT_EQ(ReadAll(skipper.NextFrame()), second);
    EXPECT_EQ(skipper.SkipNextFrame(), 0);
}

TEST(ImageFrameInputStream, Jpeg2000AndRleFrames) {
    const ByteVector a = J2K(1), b = J2K(7);
    Element j2k(Encapsulated({}, {Concat(a, {0}), Concat(b, {0})}), false);
    ImageFrameInputStream j2kFrames(j2k.element, kJ2K, 2, 0);
    EXPECT_EQ(ReadAll(j2kFrames.NextFrame()), a);
    EXPECT_EQ(ReadAll(j2kFrames.NextFrame()), b);
    std::unique_ptr<BasicOffsetTable> table(j2kFrames.GetBasicOffsetTable());
    ASSERT_NE(table, nullptr);
    // Each codestream has 30 bytes and one of padding, so the second item starts at 8 + 30 + 1 =
    // 39.
    EXPECT_EQ(table->GetOffset(1), 8u + a.size() + 1);
    EXPECT_EQ(j2kFrames.NextFrame(), nullptr);

    Element rle(Encapsulated({}, {{1, 2, 3, 4}, {5, 6}}));
    ImageFrameInputStream rleFrames(rle.element, kRLE, 2, 0);
    EXPECT_EQ(ReadAll(rleFrames.NextFrame()), (ByteVector{1, 2, 3, 4}));
    EXPECT_EQ(rleFrames.GetCurrentFrameLength(), 4u);
    InputStream* second = rleFrames.NextFrame();
    // Each RLE fragment here is a whole frame, so its length is known before a byte of it is read.
    EXPECT_EQ(rleFrames.GetCurrentFrameLength(), 2u);
    EXPECT_EQ(ReadAll(second), (ByteVector{5, 6}));
    EXPECT_EQ(rleFrames.NextFrame(), nullptr);
}

TEST(ImageFrameInputStream, UnknownSyntaxesNativeDataAndBrokenCodestreams) {
    Element jpegLS(Encapsulated({}, {Jpeg(50, 1)}));
    ImageFrameInputStream unknown(jpegLS.element, kJpegLS, 1, 0);
    // The fragment is an intact JPEG codestream: the syntax alone causes the refusal, and only
    // when a frame is requested, not at construction.
    ExpectThrows([&] { unknown.NextFrame(); }, 48,
                 "ImageFrameInputStream::NextFrame(): unknown compression type: TransferSyntax is 1.2.840.10008.1.2.4.80");

    // Native data has no items, so there is no frame to give and the length stays at 0xFFFFFFFF,
    // the same value as after the last frame.
    Element native(ByteVector(64, 7), true, 64);
    ImageFrameInputStream nativeFrames(native.element, kJpegBaseline, 1, 0);
    EXPECT_EQ(nativeFrames.NextFrame(), nullptr);
    EXPECT_EQ(nativeFrames.GetCurrentFrameLength(), 0xFFFFFFFFu);

    // A codestream cut before its EOI, and fragments without any marker.
    ByteVector cut = Jpeg(200, 1);
    // Keeps the start of the codestream and loses the end marker, which is an error. Data without
    // any start marker, as in the next case, just gives no frame.
    cut.resize(150);
    Element truncated(Encapsulated({}, {cut}));
    ImageFrameInputStream truncatedFrames(truncated.element, kJpegBaseline, 1, 0);
    ExpectThrows([&] { truncatedFrames.NextFrame(); }, 61,
                 "ImageFrameInputStream::NextFrame(): Hit EOF while searching for end of JPEG codestream");
    EXPECT_LE(truncated.memory.GetStreamPosition(), truncated.bytes.size());

    Element markerless(Encapsulated({}, {ByteVector(300, 0x41)}));
    ImageFrameInputStream markerlessFrames(markerless.element, kJpegBaseline, 1, 0);
    EXPECT_EQ(markerlessFrames.NextFrame(), nullptr);

    ByteVector cutJ2K = J2K(1);
    // Of the 30 bytes 25 remain, but the tile-part starts at 8 and claims 20, reaching to 28.
    // Unlike the cut JPEG this ends in a null frame and not in an exception.
    cutJ2K.resize(cutJ2K.size() - 5);
    Element truncatedJ2K(Encapsulated({}, {cutJ2K}));
    ImageFrameInputStream truncatedJ2KFrames(truncatedJ2K.element, kJ2K, 1, 0);
    EXPECT_EQ(truncatedJ2KFrames.NextFrame(), nullptr);

    // An offset table of the wrong size for the number of frames.
    Element wrongTable(Encapsulated({0, 100}, {Jpeg(50, 1)}));
    ImageFrameInputStream wrongTableFrames(wrongTable.element, kJpegBaseline, 3, 0);
    // The table is checked against the number of frames when the first frame is requested: two
    // entries do not fit three frames.
    ExpectThrows([&] { wrongTableFrames.NextFrame(); }, 61,
                 "BasicOffsetTable::Init: invalid table - number of entries != number of frames");
}

TEST(ImageFramePixelInputStream, HandsOutExactlyItsLengthFromTheRecording) {
    ByteVector data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    MemoryInputStream memory(data.data(), static_cast<unsigned int>(data.size()));
    BufferingInputStream recording(memory);
    unsigned char scratch[10];
    // Reading through the recording first is what fills it; the frame streams below are served
    // from these ten bytes, one after the other.
    ASSERT_EQ(recording.Read(scratch, 10), 10u);
    {
        ImageFramePixelInputStream frame(recording, 4);
        EXPECT_EQ(frame.Skip(100), 4u) << "no more than the frame";
        EXPECT_EQ(frame.GetStreamPosition(), 4u);
        EXPECT_EQ(frame.Read(scratch, 10), 0u);
        ExpectThrows([&] { frame.Seek(0); }, 12, "ImageFramePixelInputStream does not support Seek(size_t)");
    }
    {
        // Covers bytes 5 to 7 but reads only the 5. Its destructor drops the 6 and 7, so the next
        // stream begins at 8.
        ImageFramePixelInputStream frame(recording, 3);
        ASSERT_EQ(frame.Read(scratch, 1), 1u);
        EXPECT_EQ(scratch[0], 5);
    } // the rest of this frame is discarded
    ImageFramePixelInputStream last(recording, 10);
    // Only 8, 9 and 10 are left in the recording, so a frame of ten gets three bytes and still
    // counts 10 - 3 = 7 as remaining.
    EXPECT_EQ(last.Read(scratch, 10), 3u);
    EXPECT_EQ(scratch[0], 8);
    EXPECT_EQ(last.GetRemainingBytes(), 7);
    EXPECT_EQ(last.GetInitialLength(), 10);
}

} // namespace
