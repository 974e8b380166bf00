/*
 * Checks the streams that take encapsulated pixel data apart and the one that builds it. An
 * element hands out its items one after another, the offset table first and then the fragments,
 * until the sequence delimiter. On top of that, one stream joins the fragments into a continuous
 * run of bytes, and a wrapper does the reverse by putting a bare codestream into element, item and
 * delimiter headers. The tests feed hand-built item bytes in and compare bytes, positions, counts
 * and exact failure texts. Many cases run on sources with and without a known size, since a cut
 * has to be noticed in both.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tagcore/encoding/EncapsulatedDataInputStream.h"
#include "tagcore/encoding/EncapsulatedPixelDataWrapperInputStream.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/tests/EncapsulatedTestSupport.h"

using namespace enctest;

namespace {

// The element over encapsulated items in memory, as a reader hands it out.
struct Encapsulated {
    // Each member is built on the one before it: the stream points into this object's own bytes,
    // the reader uses the stream, and the element uses the reader. The length 0xFFFFFFFF is the
    // undefined length, which marks the element as encapsulated.
    explicit Encapsulated(const Bytes& items)
        : bytes(items), stream(bytes.data(), static_cast<unsigned int>(bytes.size())),
          reader(stream, TCEndian::LittleEndian),
          element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'W'), VR::itsDefaultMemoryAllocater) {}
    // Members are initialised in the order of declaration, not in that of the constructor's list,
    // so bytes must stay first and element last. Copying the struct would leave the copy tied to
    // the original's members.
    Bytes bytes;
    MemoryInputStream stream;
    EndianHandlingReader reader;
    PixelDataFragmentInputStreamVR element;
};

// Reads until a call returns 0, which is taken as the end. Short reads are accepted, so a stream
// may stop at an inner border. A small chunk makes the reads fall across such borders on purpose.
Bytes ReadAll(InputStream& s, unsigned int chunk = 100) {
    Bytes out;
    Bytes buffer(chunk);
    for (;;) {
        unsigned int n = s.Read(buffer.data(), chunk);
        if (n == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

} // namespace

// Walks through the normal sequence: an empty offset table, one fragment, then the delimiter,
// which ends the element for good.
TEST(PixelDataFragmentInputStreamVR, HandsOutItemsUntilTheDelimiter) {
    Encapsulated e(ItemBuilder().Item({}).Item({1, 2, 3, 4}).Delimiter().bytes);
    // The element was constructed with OW, but encapsulated data is reported as OB.
    EXPECT_EQ(e.element.GetTypeCodeAsString(), RWCString("OB"));
    EXPECT_TRUE(e.element.IsStreamBuffered());
    EXPECT_TRUE(e.element.IsEncapsulated());
    EXPECT_EQ(e.element.GetAsPixelDataFragmentInputStreamVR(), &e.element);

    // The first item is handed out like any other, and the caller owns it. An empty table is still
    // a stream, of length 0, and not a null pointer.
    std::unique_ptr<PixelDataFragmentInputStream> table(e.element.NextFragment());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetLength(), 0u);
    EXPECT_TRUE(table->IsEmpty());
    std::unique_ptr<PixelDataFragmentInputStream> item(e.element.NextFragment());
    ASSERT_TRUE(item);
    EXPECT_EQ(ReadAll(*item), (Bytes{1, 2, 3, 4}));
    // The delimiter is consumed by this call and answered with a null pointer, which is how a
    // caller recognises the end.
    EXPECT_EQ(e.element.NextFragment(), nullptr);
    EXPECT_TRUE(e.element.IsEmpty());
    // The position is kept to show that a further call leaves the source alone. Otherwise it would
    // eat into whatever follows the element.
    unsigned int at = e.stream.GetStreamPosition();
    EXPECT_EQ(e.element.NextFragment(), nullptr);
    EXPECT_EQ(e.stream.GetStreamPosition(), at) << "nothing more is read after the delimiter";
}

// Each case starts with a valid empty table, so the failure comes from the second item. The reader
// has to name what it found there instead of an item or a proper delimiter.
TEST(PixelDataFragmentInputStreamVR, RefusesWhatIsNotAnItem) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // The last two cases differ in what is left after the eight bytes of the table: three bytes of
    // a header, or nothing at all. Both are reported the same way, since a missing delimiter is an
    // error and not a quiet end.
    const Case cases[] = {
        {"delimiter with a length", ItemBuilder().Item({}).Delimiter(2).bytes,
         "Encapsulation end delimiter (fffe, e0dd) has non-zero length (length should be 0)"},
        {"a data element", ItemBuilder().Item({}).Tag(0x0008, 0x0016, 4).bytes,
         "Unexpected attribute - expected encapsulation delimiter (fffe, e000) or (fffe, e0dd) but got (0008, 0016)"},
        {"item delimiter where a fragment belongs", ItemBuilder().Item({}).Tag(0xFFFE, 0xE00D, 0).bytes,
         "Unexpected attribute - expected encapsulation start-of-fragment delimiter (fffe, e000) but got (fffe, e00d)"},
        {"cut inside an item header", Bytes{0xFE, 0xFF, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x00},
         "Error or EOF while reading encapsulation delimiter"},
        {"nothing left", Bytes{0xFE, 0xFF, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x00},
         "Error or EOF while reading encapsulation delimiter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encapsulated e(c.bytes);
        std::unique_ptr<PixelDataFragmentInputStream> table(e.element.NextFragment());
        // The call is expected to throw; the delete only keeps a stream from leaking if it returns
        // one after all.
        Failure f = Catch([&] { delete e.element.NextFragment(); });
        EXPECT_EQ(f.code, TCInvalidDelimiter);
        EXPECT_EQ(f.message, c.message);
        // The first element has already used up its data, so a second one over the same bytes
        // checks that GetVR meets the same error while it collects the items.
        Encapsulated again(c.bytes);
        f = Catch([&] { delete again.element.GetVR(); });
        EXPECT_EQ(f.code, TCInvalidDelimiter);
    }
    // Here the bad delimiter is the very first item. Its exception is dropped because only the
    // state afterwards counts.
    Encapsulated delimited(ItemBuilder().Delimiter(2).bytes);
    Catch([&] { delimited.element.NextFragment(); });
    EXPECT_TRUE(delimited.element.IsEmpty()) << "the end is reached even when the delimiter is refused";
}

// Each item takes 8 bytes of header plus its data, so the first two need 12 and 16 bytes. The
// second offset, 28, thus points at the third item: frame one has two fragments and frame two has
// one.
TEST(PixelDataFragmentInputStreamVR, GetVRReadsEveryItem) {
    Encapsulated e(ItemBuilder().Table({0, 28}).Item(Filled(4, 1)).Item(Filled(8, 2)).Item(Filled(6, 3)).Delimiter().bytes);
    std::unique_ptr<EncapsulatedPixelVR> vr(e.element.GetVR());
    ASSERT_TRUE(vr);
    EXPECT_TRUE(e.element.IsEmpty());
    EXPECT_EQ(vr->GetFragmentCount(), 3u);
    EXPECT_EQ(vr->GetFrameCount(), 2);
    // Frames are counted from 0 here, whereas GetFragment below counts from 1, so fragment 3 is
    // the last one.
    EXPECT_EQ(vr->GetFragmentCount(0u), 2u);
    EXPECT_EQ(Bytes(vr->GetFragment(3)->GetData(), vr->GetFragment(3)->GetData() + 6), Filled(6, 3));
    // The delimiter has been consumed as well, leaving the source ready for the next element.
    EXPECT_EQ(e.stream.GetStreamPosition(), e.bytes.size());
}

TEST(PixelDataFragmentInputStreamVR, ItemLongerThanTheData) {
    // The second item claims 100 bytes (or 4 GiB) and the data ends after 40: a clean failure naming the
    // item, whether or not the source can tell its size.
    for (unsigned int claimed : {100u, 0xFFFFFFF0u}) {
        for (bool sized : {true, false}) {
            SCOPED_TRACE(std::to_string(claimed) + (sized ? " sized" : " unsized"));
            // An empty table comes first, then an item header whose length is a mere claim. Only
            // 40 bytes are added behind it.
            Bytes bytes = ItemBuilder().Item({}).Tag(0xFFFE, 0xE000, claimed).bytes;
            Bytes forty = Filled(40, 7);
            bytes.insert(bytes.end(), forty.begin(), forty.end());
            MemoryInputStream memory(bytes.data(), static_cast<unsigned int>(bytes.size()));
            UnsizedStream unsized(bytes);
            // The two streams have different types, so one is cast to the common base to let the
            // conditional yield a single reference.
            EndianHandlingReader reader(sized ? static_cast<InputStream&>(memory) : unsized, TCEndian::LittleEndian);
            PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                                   VR::itsDefaultMemoryAllocater);
            Failure f = Catch([&] { delete element.GetVR(); });
            EXPECT_EQ(f.code, TCEndOfFile);
            // Fragments are numbered with the offset table as 0, so the first real fragment is 1.
            EXPECT_EQ(f.message, "EOF encountered while reading data in encapsulation fragment 1");
        }
    }
    // The offset table itself cut short.
    Bytes bytes = ItemBuilder().Tag(0xFFFE, 0xE000, 8).bytes;
    bytes.push_back(0);
    Encapsulated e(bytes);
    Failure f = Catch([&] { delete e.element.GetVR(); });
    EXPECT_EQ(f.message, "EOF encountered while reading data in encapsulation fragment 0");
}

// Encapsulated data is always little endian in DICOM, so the constructors refuse a big endian
// reader at once instead of misreading every tag and length later.
TEST(PixelDataFragmentInputStreamVR, NeedsALittleEndianReaderForEncapsulatedData) {
    Bytes none;
    MemoryInputStream stream(none.data(), 0);
    EndianHandlingReader big(stream, TCEndian::BigEndian);
    Failure f = Catch([&] {
        PixelDataFragmentInputStreamVR e(big, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'), VR::itsDefaultMemoryAllocater);
    });
    EXPECT_EQ(f.type, "ConstructorError");
    EXPECT_EQ(f.message, "Attempt to construct encapsulated PixelDataFragmentInputStreamVR with syntax other than Little endian");
    // The stream for a single fragment makes the same check by itself, since it can be built
    // without the element.
    f = Catch([&] { PixelDataFragmentInputStream s(big, 4); });
    EXPECT_EQ(f.type, "ConstructorError");
    // A defined length means native pixel data, for which big endian is allowed, and the given
    // type OW is kept.
    PixelDataFragmentInputStreamVR defined(big, 10, VR::MakeTypeCode('O', 'W'), VR::itsDefaultMemoryAllocater);
    EXPECT_EQ(defined.GetTypeCodeAsString(), RWCString("OW"));
}

// Skipping has to pass every item and the delimiter. Seeking back then clears the end state, so
// the element can be read a second time.
TEST(PixelDataFragmentInputStreamVR, SkipToEOFAndSeekBack) {
    Encapsulated e(ItemBuilder().Item({}).Item(Filled(5, 1)).Delimiter().bytes);
    e.element.SkipToEOF();
    EXPECT_TRUE(e.element.IsEmpty());
    EXPECT_EQ(e.stream.GetStreamPosition(), e.bytes.size());
    e.element.Seek(0);
    EXPECT_FALSE(e.element.IsEmpty());
    std::unique_ptr<EncapsulatedPixelVR> vr(e.element.GetVR());
    EXPECT_EQ(vr->GetFragmentCount(), 1u);

    UnsizedStream unsized(e.bytes);
    EndianHandlingReader reader(unsized, TCEndian::LittleEndian);
    PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, 0, VR::itsDefaultMemoryAllocater);
    // The element has read nothing yet, but even a seek to its start is refused when the source
    // cannot seek.
    Failure f = Catch([&] { element.Seek(0); });
    EXPECT_EQ(f.code, TCUnsupportedOperation);
    EXPECT_EQ(f.message, "PixelDataFragmentInputStreamVR does not support Seek(size_t)");
}

// Works on one item stream directly, without an element around it. A second item follows in the
// data, so reading too far would show up as foreign bytes.
TEST(PixelDataFragmentInputStream, ReadSkipPushbackAndSeek) {
    Bytes data = ItemBuilder().Item({1, 2, 3, 4}).Item({9}).bytes;
    MemoryInputStream stream(data.data(), static_cast<unsigned int>(data.size()));
    EndianHandlingReader reader(stream, TCEndian::LittleEndian);
    // The item stream expects its source to stand on the first data byte, so the 8 bytes of the
    // item header are passed over by hand.
    stream.Seek(8);
    PixelDataFragmentInputStream item(reader, 4);
    unsigned char buffer[10] = {};
    // Ten bytes are asked for, but the item's length limits the read to 4, although the source
    // holds more.
    EXPECT_EQ(item.Read(buffer, 10), 4u);
    EXPECT_EQ(item.Read(buffer, 10), 0u);
    EXPECT_TRUE(item.IsEmpty());

    unsigned char back[3] = {7, 8, 9};
    item.Pushback(back, 2);
    // A later pushback goes behind the earlier one, not in front of it: 7, 8 and then 9 are read
    // back as 7, 8, 9.
    item.Pushback(back + 2, 1);
    EXPECT_EQ(item.GetBytesAvailable(), 3u);
    // The item ended at position 12, and three bytes given back bring it to 9.
    EXPECT_EQ(item.GetStreamPosition(), 9u);
    EXPECT_EQ(item.Read(buffer, 10), 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{7, 8, 9}));

    // Many pushbacks grow the buffer and keep their order.
    Bytes big = Filled(1000, 0);
    // Ten blocks of 100 bytes are given back without a read between them. Reading in chunks of 64
    // then crosses the borders of those blocks.
    for (size_t i = 0; i < big.size(); i += 100)
        item.Pushback(big.data() + i, 100);
    EXPECT_EQ(ReadAll(item, 64), big);

    stream.Seek(8);
    PixelDataFragmentInputStream again(reader, 4);
    again.Seek(8); // the current position: nothing happens
    EXPECT_EQ(again.GetBytesAvailable(), 4u);
    // Positions are those of the source, not of the item. Going from 8 to 10 drops two of the four
    // bytes, so the next one is 3.
    again.Seek(10);
    EXPECT_EQ(again.Read(buffer, 10), 2u);
    EXPECT_EQ(buffer[0], 3);
    // Position 5 lies before the current one, and the item stream moves forward only, even on a
    // source that could seek.
    EXPECT_EQ(Catch([&] { again.Seek(5); }).message,
              "PixelDataFragmentInputStream does not support backwards seeking via Seek(size_t)");
    stream.Seek(8);
    PixelDataFragmentInputStream third(reader, 4);
    // The item ends at 8 + 4 = 12, so 13 is refused although the source has further bytes there.
    Failure f = Catch([&] { third.Seek(13); });
    EXPECT_EQ(f.code, TCInternalError);
    EXPECT_EQ(f.message, "PixelDataFragmentInputStream::Seek(size_t): attempted seek past EOF");
}

// The item claims 10 bytes and the source has 3. Skip returns what was really there and the item
// then counts as empty, so a caller looping until the end does not hang.
TEST(PixelDataFragmentInputStream, ItemCutShortEndsWithoutWaiting) {
    Bytes data = {1, 2, 3};
    for (bool sized : {true, false}) {
        SCOPED_TRACE(sized);
        MemoryInputStream memory(data.data(), 3);
        UnsizedStream unsized(data);
        EndianHandlingReader reader(sized ? static_cast<InputStream&>(memory) : unsized, TCEndian::LittleEndian);
        PixelDataFragmentInputStream item(reader, 10);
        EXPECT_EQ(item.Skip(10), 3u);
        EXPECT_TRUE(item.IsEmpty());
    }
}

TEST(EncapsulatedDataInputStream, FragmentsAsOneStream) {
    Bytes items = ItemBuilder().Item({}).Item({1, 2, 3}).Item({4, 5}).Delimiter().bytes;
    {
        Encapsulated e(items);
        // The offset table has to be taken off first; otherwise the joined stream would count it
        // as its first fragment.
        delete e.element.NextFragment();
        EncapsulatedDataInputStream s(e.element, 0xFFFFFFFFu);
        // No fragment has been opened yet, which is shown as -1. After that the index counts from
        // 0, without the table.
        EXPECT_EQ(s.GetCurrentFragmentIndex(), -1);
        unsigned char buffer[10];
        // A single Read carries on across the border between the fragments of 3 and 2 bytes.
        ASSERT_EQ(s.Read(buffer, 10), 5u);
        EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{1, 2, 3, 4, 5}));
        EXPECT_EQ(s.GetCurrentFragmentIndex(), 1);
        EXPECT_EQ(s.GetFragmentLengthTable()[0], 3u);
        EXPECT_EQ(s.GetFragmentLengthTable()[1], 2u);
        EXPECT_EQ(s.Read(buffer, 10), 0u);
        EXPECT_EQ(Catch([&] { s.Seek(0); }).message, "EncapsulatedDataInputStream does not support Seek(size_t)");
        EXPECT_EQ(Catch([&] { s.Pushback(buffer, 1); }).message,
                  "EncapsulatedDataInputStream does not support Pushback(uchar_t*, size_t)");
    }
    {
        Encapsulated e(items);
        delete e.element.NextFragment();
        // The second argument limits the total. With 4, the stream ends after the first byte of
        // the second fragment and then reports its end.
        EncapsulatedDataInputStream s(e.element, 4);
        unsigned char buffer[10];
        ASSERT_EQ(s.Read(buffer, 10), 4u);
        EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(s.Read(buffer, 10), 0u);
    }
    {
        Encapsulated e(items);
        delete e.element.NextFragment();
        EncapsulatedDataInputStream s(e.element, 0xFFFFFFFFu);
        unsigned char one;
        ASSERT_EQ(s.Read(&one, 1), 1u);
        // One of three bytes was read, so two are skipped. The count is what was passed over, not
        // the length of the fragment.
        EXPECT_EQ(s.SkipToEndOfCurrentFragment(), 2u);
        EXPECT_EQ(s.GetStreamPosition(), 3u);
        EXPECT_EQ(s.Skip(10), 2u);
    }
    {
        // Destroyed in the middle of a fragment: the item is flushed, the element stays usable.
        Encapsulated e(items);
        delete e.element.NextFragment();
        {
            // The inner scope destroys the joined stream after one byte. Its fragment's remaining
            // two bytes must be consumed then, or the element would take them for the next item
            // header.
            EncapsulatedDataInputStream s(e.element, 0xFFFFFFFFu);
            unsigned char one;
            s.Read(&one, 1);
        }
        std::unique_ptr<PixelDataFragmentInputStream> next(e.element.NextFragment());
        ASSERT_TRUE(next);
        EXPECT_EQ(next->GetLength(), 2u);
    }
}

// Stores the lengths of 257 fragments and compares every one, so entries recorded early must
// survive when the table is enlarged.
TEST(EncapsulatedDataInputStream, LengthTableGrows) {
    ItemBuilder b;
    b.Item({});
    for (int i = 0; i < 257; ++i)
        b.Item({static_cast<unsigned char>(i), 0, 0});
    b.Delimiter();
    Encapsulated e(b.bytes);
    delete e.element.NextFragment();
    EncapsulatedDataInputStream s(e.element, 0xFFFFFFFFu);
    EXPECT_EQ(ReadAll(s).size(), 257u * 3);
    EXPECT_EQ(s.GetCurrentFragmentIndex(), 256);
    for (int i = 0; i < 257; ++i)
        EXPECT_EQ(s.GetFragmentLengthTable()[i], 3u);
}

// The read takes the two bytes of the first fragment and then meets a data element where an item
// belongs. The exception hides how much was read, so the index and the length table have to stay
// valid for the caller.
TEST(EncapsulatedDataInputStream, FailureKeepsTheLengthsSeen) {
    Encapsulated e(ItemBuilder().Item({}).Item({1, 2}).Tag(0x0008, 0x0016, 0).bytes);
    delete e.element.NextFragment();
    EncapsulatedDataInputStream s(e.element, 0xFFFFFFFFu);
    unsigned char buffer[10];
    Failure f = Catch([&] { s.Read(buffer, 10); });
    EXPECT_EQ(f.code, TCInvalidDelimiter);
    EXPECT_EQ(s.GetCurrentFragmentIndex(), 0);
    EXPECT_EQ(s.GetFragmentLengthTable()[0], 2u);
}

TEST(EncapsulatedPixelDataWrapperInputStream, WrapsACodestream) {
    // An odd and an even length, because an odd codestream needs a padding byte.
    for (unsigned int n : {5u, 4u}) {
        SCOPED_TRACE(n);
        Bytes code = Filled(n, 0xA0);
        MemoryInputStream source(code.data(), n);
        EncapsulatedPixelDataWrapperInputStream wrapper(source, n, 0);
        // Chunks of 7 bytes end in the middle of headers and of data, so the wrapper has to resume
        // at any point.
        Bytes all = ReadAll(wrapper, 7);
        unsigned int padded = n + (n & 1);
        // The 32 bytes in front are 12 for the element header, 8 + 4 for an offset table with one
        // entry, and 8 for the item header. The delimiter adds 8, so a codestream of 5 gives 32 +
        // 6 + 8 = 46.
        ASSERT_EQ(all.size(), 32 + padded + 8);
        Bytes expected = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFE, 0xFF, 0x00, 0xE0, 4, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0x00, 0xE0};
        // The item's length includes the padding byte, so 6 is written for a codestream of 5.
        Put32(expected, padded);
        expected.insert(expected.end(), code.begin(), code.end());
        if (n & 1)
            expected.push_back(0);
        expected.insert(expected.end(), {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
        EXPECT_EQ(all, expected);
        EXPECT_EQ(wrapper.GetStreamPosition(), all.size());

        // Read back through the element the wrapper stands for.
        wrapper.Seek(12);
        EndianHandlingReader reader(wrapper, TCEndian::LittleEndian);
        PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                               VR::itsDefaultMemoryAllocater);
        std::unique_ptr<EncapsulatedPixelVR> vr(element.GetVR());
        // The single offset in the table makes one frame of the whole codestream.
        EXPECT_EQ(vr->GetFrameCount(), 1);
        ASSERT_EQ(vr->GetFragmentCount(), 1u);
        EXPECT_EQ(vr->GetFragment(1)->GetLength(), padded);
    }
}

TEST(EncapsulatedPixelDataWrapperInputStream, SeekWithinTheElement) {
    Bytes code = Filled(5, 0xA0);
    MemoryInputStream source(code.data(), 5);
    EncapsulatedPixelDataWrapperInputStream wrapper(source, 5, 0);
    Bytes all = ReadAll(wrapper);
    // Position 35 is three bytes into the codestream, so two bytes of it remain, then one of
    // padding and the 8 of the delimiter.
    wrapper.Seek(35);
    Bytes tail = ReadAll(wrapper);
    EXPECT_EQ(tail, Bytes(all.begin() + 35, all.end()));
    EXPECT_EQ(tail.size(), 2u + 1 + 8);
    wrapper.Seek(0);
    EXPECT_EQ(ReadAll(wrapper), all);
    // The codestream and its padding end at 38, so this seek lands two bytes inside the delimiter.
    wrapper.Seek(40);
    EXPECT_EQ(ReadAll(wrapper), Bytes(all.begin() + 40, all.end()));
    // Beyond the total of 46 bytes, a seek is no error; the next read simply finds the end.
    wrapper.Seek(200);
    EXPECT_TRUE(ReadAll(wrapper).empty());

    // Seeking into the wrapper means seeking in the wrapped stream as well, so the refusal of the
    // source is passed on.
    UnsizedStream unsized(code);
    EncapsulatedPixelDataWrapperInputStream unseekable(unsized, 5, 0);
    EXPECT_EQ(Catch([&] { unseekable.Seek(0); }).message, "Underlying InputStream does not support Seek(size_t)");
}

// The wrapper has already announced 10 bytes in the item header when the source ends after 3. It
// must fail then, since ending quietly would leave an item shorter than its stated length.
TEST(EncapsulatedPixelDataWrapperInputStream, CodestreamShorterThanClaimed) {
    Bytes code = Filled(3, 1);
    auto* source = new MemoryInputStream(code.data(), 3);
    EncapsulatedPixelDataWrapperInputStream wrapper(source, 10, 0);
    unsigned char buffer[100];
    // The 32 bytes of headers and the 3 available bytes come back first. The shortage is reported
    // by the next call, with 10 - 3 = 7 bytes still owed.
    EXPECT_EQ(wrapper.Read(buffer, 100), 35u) << "one Read of the wrapped stream per call";
    Failure f = Catch([&] { wrapper.Read(buffer, 100); });
    EXPECT_EQ(f.code, TCInternalError);
    EXPECT_EQ(f.message, "EncapsulatedPixelDataWrapperInputStream::Read: EOF on wrapped input stream before all "
                         "specified data bytes supplied - Remaining Length, Remaining Fragment Length = 7, 100");
}
