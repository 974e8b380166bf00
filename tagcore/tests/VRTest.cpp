/*
 * Pins down how a VR element builds, owns, pads, compares, swaps, reads and writes its value. The
 * helpers in the unnamed namespace stand in for the element's surroundings: a recording allocater
 * shows what was requested and released, VectorOutput collects written bytes, and OpaqueStream
 * supplies bytes without telling how many are left. Most checks turn the value into a plain byte
 * vector and compare it with a literal one, so padding counts as part of the expected result. The
 * stream tests follow the order of an element header (group, element, type code, filler, length,
 * then data), because the length must be known before the value can be read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tagcore/element/VR.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/BoundedInputStream.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

unsigned short Code(const char* two) { return VR::MakeTypeCode(two[0], two[1]); }

// Without a data pointer the result is empty whatever the length says. An element can report
// length 6, or the undefined length, with no buffer behind it, and forming an end pointer from
// null would be invalid.
Bytes ValueOf(const VR& v) {
    if (!v.GetData())
        return Bytes();
    return Bytes(v.GetData(), v.GetData() + v.GetLength());
}

// Records every allocation and release, so tests can see what an element allocated and freed.
class RecordingAllocater : public MemoryAllocater {
public:
    void* Allocate(unsigned int size) override {
        // The size is noted before the base class is called, so a request is recorded even if the
        // allocation then fails.
        sizes.push_back(size);
        return MemoryAllocater::Allocate(size);
    }
    void Free(void* block) override {
        // Only real blocks are recorded, which lets tests count releases exactly and look at
        // freed.back() without meeting nulls.
        if (block)
            freed.push_back(block);
        MemoryAllocater::Free(block);
    }
    std::vector<unsigned int> sizes;
    std::vector<void*> freed;
};

class VectorOutput : public OutputStream {
public:
    using OutputStream::Write;
    // Appends, so the results of several writes lie one after the other in the order of the calls.
    void Write(const unsigned char* data, unsigned int count) override { bytes.insert(bytes.end(), data, data + count); }
    void Flush() override {}
    Bytes bytes;
};

// A source that cannot tell how much it holds (like a network stream).
class OpaqueStream : public InputStream {
public:
    OpaqueStream(const Bytes& data) : itsData(data) {}
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        // The bytes left. A request for more is cut to this number, so the caller sees a short
        // count, and 0 once the data is used up, instead of an exception from the stream.
        unsigned int n = static_cast<unsigned int>(itsData.size() - itsPos);
        if (count < n)
            n = count;
        std::memcpy(buffer, itsData.data() + itsPos, n);
        itsPos += n;
        return n;
    }
    void Close() override {}

private:
    Bytes itsData;
    size_t itsPos = 0;
};

// Returns the text of the failure that ReadData raises and checks on the way that it is an
// end-of-file failure. If nothing is thrown the result is empty, which then fails the caller's
// comparison with the expected message.
std::string ShortReadMessage(VR& element, EndianHandlingReader& reader) {
    try {
        element.ReadData(reader);
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCEndOfFile);
        return e.GetMessageA().data();
    }
    return "";
}

} // namespace

TEST(VR, PaddingAndTrimmingPerConstructor) {
    const char* doeJohn = "DOE^JOHN";
    const char* doeJon = "DOE^JON";
    const char zeros[5] = {'A', 'B', 'C', 0, 0};
    const char* zeroText = zeros;
    const char* nullText = nullptr;
    // The constructor's last argument limits the text, and 0 means up to the terminator. The value
    // is trimmed first and padded afterwards: ABC with two zeros and length 5 shrinks to 3
    // characters, then gets one blank to reach 4. DOE^JOHN cut to 3 becomes DOE plus a blank.
    struct Case {
        const char* name;
        VR element;
        Bytes expected;
    } cases[] = {
        {"text, length 0", VR(0x10, 0x10, doeJohn, 0), {'D', 'O', 'E', '^', 'J', 'O', 'H', 'N'}},
        {"odd text pads with a blank", VR(0x10, 0x10, doeJon, 0), {'D', 'O', 'E', '^', 'J', 'O', 'N', ' '}},
        {"trailing zeros dropped", VR(0x10, 0x10, zeroText, 5), {'A', 'B', 'C', ' '}},
        {"null text is blanks", VR(0x10, 0x10, nullText, 3), {' ', ' ', ' ', ' '}},
        {"text cut to length", VR(0x10, 0x10, doeJohn, 3), {'D', 'O', 'E', ' '}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueOf(c.element), c.expected) << c.name;
        EXPECT_EQ(c.element.GetLength(), c.expected.size()) << c.name;
        EXPECT_EQ(c.element.GetTypeCode(), 0) << c.name;
    }
    // When trimming leaves nothing, no pad is added either: the length is 0 and there is no
    // buffer, not a value of two blanks.
    const char* onlyZeros = "\0\0";
    VR none(0x10, 0x10, onlyZeros, 2);
    EXPECT_EQ(none.GetLength(), 0u);
    EXPECT_EQ(none.GetData(), nullptr);

    // The last argument says whether to allocate. The length is rounded up from 5 to 6 in both
    // cases, but only the first element gets a buffer, with a zero in the added byte at index 5.
    VR allocated(0x10, 0x10, 5u, 1);
    EXPECT_EQ(allocated.GetLength(), 6u);
    ASSERT_NE(allocated.GetData(), nullptr);
    EXPECT_EQ(allocated.GetData()[5], 0);
    VR unallocated(0x10, 0x10, 5u, 0);
    EXPECT_EQ(unallocated.GetLength(), 6u);
    EXPECT_EQ(unallocated.GetData(), nullptr);
    // The undefined length is a marker, not a size. It must stay exactly as given, without
    // rounding, and no buffer may be made for it even though allocation is requested.
    VR undefinedLength(0x7FE0, 0x10, VR::UndefinedLength, 1);
    EXPECT_EQ(undefinedLength.GetLength(), VR::UndefinedLength);
    EXPECT_EQ(undefinedLength.GetData(), nullptr);
}

// An element given an allocater takes over the block passed to it. An even block is kept as it is,
// while an odd one has no room for the pad byte and must be replaced by a larger copy.
TEST(VR, ValuePointerIsTakenOrCopiedWhenOdd) {
    RecordingAllocater allocater;
    auto* seven = static_cast<unsigned char*>(allocater.Allocate(7));
    std::memcpy(seven, "ABCDEFG", 7);
    {
        VR odd(0x10, 0x10, 7u, seven, TCEndian::LittleEndian, allocater);
        EXPECT_EQ(ValueOf(odd), (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}));
        EXPECT_NE(odd.GetData(), seven);
        // The 7-byte block is released during construction, not when the element dies, because the
        // element already holds its own 8-byte copy.
        ASSERT_EQ(allocater.freed.size(), 1u);
        EXPECT_EQ(allocater.freed[0], seven);
    }
    auto* eight = static_cast<unsigned char*>(allocater.Allocate(8));
    {
        VR even(0x10, 0x10, 8u, eight, TCEndian::LittleEndian, allocater);
        EXPECT_EQ(even.GetData(), eight);
    }
    // The even block is released when the element leaves its scope. The inner braces are needed so
    // that this has happened before the check.
    EXPECT_EQ(allocater.freed.back(), eight);

    unsigned char borrowed[3] = {'X', 'Y', 'Z'};
    // The final 0 marks the memory as lent. Three bytes still need a pad, so the element makes a
    // copy of four and owns that copy, although the caller keeps the original.
    VR lent(0x10, 0x10, 3u, borrowed, 0);
    EXPECT_EQ(ValueOf(lent), (Bytes{'X', 'Y', 'Z', 0}));
    EXPECT_EQ(lent.OwnsData(), 1);
    unsigned char evenBorrowed[2] = {'O', 'K'};
    {
        VR lentEven(0x10, 0x10, 2u, evenBorrowed, 0);
        EXPECT_EQ(lentEven.GetData(), evenBorrowed);
        // Reset must only forget a lent pointer. The array lives on the stack, so handing it to an
        // allocater would be an error; the caller's bytes are still there afterwards.
        lentEven.Reset();
        EXPECT_EQ(lentEven.GetData(), nullptr);
    }
    EXPECT_EQ(evenBorrowed[0], 'O');
}

// Values are joined with a backslash, and an empty value keeps its place between two of them. A,
// empty and BC take 1 + 1 + 0 + 1 + 2 = 5 bytes, padded to 6; adding D makes 7, padded to 8. The
// pad is the character passed in, and an empty list gives no value at all.
TEST(VR, MultiValueJoin) {
    RWTValOrderedVector<RWCString> values;
    values.append("A");
    values.append("");
    values.append("BC");
    VR joined(0x08, 0x08, values, ' ');
    EXPECT_EQ(ValueOf(joined), (Bytes{'A', '\\', '\\', 'B', 'C', ' '}));
    values.append("D");
    VR even(0x08, 0x08, values, ' ');
    EXPECT_EQ(ValueOf(even), (Bytes{'A', '\\', '\\', 'B', 'C', '\\', 'D', ' '}));
    RWTValOrderedVector<RWCString> single;
    single.append("ABC");
    VR zeroPad(0x08, 0x08, single, '\0');
    EXPECT_EQ(ValueOf(zeroPad), (Bytes{'A', 'B', 'C', 0}));
    RWTValOrderedVector<RWCString> empty;
    VR nothing(0x08, 0x08, empty, ' ');
    EXPECT_EQ(nothing.GetLength(), 0u);
    EXPECT_EQ(nothing.GetData(), nullptr);
}

TEST(VR, CopiesAreIndependentAndPadded) {
    VR undefined(0x7FE0, 0x10, VR::UndefinedLength, 0);
    VR copy(undefined);
    EXPECT_EQ(copy.GetLength(), VR::UndefinedLength);
    EXPECT_EQ(copy.GetData(), nullptr);

    unsigned char three[3] = {1, 2, 3};
    // The element borrows two of the three bytes. Raising the length to 3 afterwards gives an odd
    // value without any reallocation, and the third array byte keeps the later copy within bounds.
    VR lent(0x10, 0x20, 2u, three, 0);
    lent.SetTypeCode(Code("OB"));
    lent.SetLength(3); // as a reader may leave it: odd
    VR* dup = lent.Copy();
    EXPECT_EQ(ValueOf(*dup), (Bytes{1, 2, 3, 0}));
    EXPECT_NE(dup->GetData(), three);
    EXPECT_EQ(dup->GetTypeCode(), Code("OB"));
    VR assigned;
    assigned = *dup;
    // The source of the assignment is deleted before the checks, so they hold only if the
    // assignment made its own buffer.
    delete dup;
    EXPECT_EQ(ValueOf(assigned), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(assigned.GetTag(), 0x00100020u);
}

// The type code sets the unit of the swap: 2 bytes for US and AT, 4 for UL and OL, 8 for FD and
// OV, none for OB. A remainder smaller than one unit stays as it was: six UL bytes 1 2 3 4 5 6
// become 4 3 2 1 5 6.
TEST(VR, SwapDataEndianReversesEachWholeNumber) {
    struct Case {
        const char* type;
        Bytes in;
        Bytes out;
    } cases[] = {
        {"US", {1, 2, 3, 4}, {2, 1, 4, 3}},
        {"AT", {0x10, 0, 0x20, 0}, {0, 0x10, 0, 0x20}},
        {"FD", {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"UL", {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}},
        {"OL", {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"OV", {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"OB", {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (Case& c : cases) {
        VR element(0x10, 0x10);
        element.SetTypeCode(Code(c.type));
        element.SetData(c.in.data(), static_cast<unsigned int>(c.in.size()), 0);
        element.SwapDataEndian();
        EXPECT_EQ(ValueOf(element), c.out) << c.type;
        // The recorded byte order flips with each call, even for OB, whose bytes do not move. A
        // second call therefore brings the element back to little endian.
        EXPECT_EQ(element.GetEndian(), TCEndian::BigEndian);
        element.SwapDataEndian();
        EXPECT_EQ(element.GetEndian(), TCEndian::LittleEndian);
        EXPECT_EQ(ValueOf(element), c.in) << c.type;
    }
}

// Person names are compared by meaning, not byte by byte: trailing ^ delimiters, an empty group
// after = and an empty value between backslashes make no difference. Other text, as in John
// against Jane, still does.
TEST(VR, ValueEquality) {
    auto pn = [](const char* text) {
        VR v(0x10, 0x10, text, 0);
        v.SetTypeCode(Code("PN"));
        return v;
    };
    EXPECT_EQ(pn("A^B^^=Ming").ValueEquals(pn("A^B=Ming")), 1);
    EXPECT_EQ(pn("Smith^John^^").ValueEquals(pn("Smith^John")), 1);
    EXPECT_EQ(pn("Smith^John=^^").ValueEquals(pn("Smith^John")), 1);
    EXPECT_EQ(pn("Smith^John").ValueEquals(pn("Smith^Jane")), 0);
    EXPECT_EQ(pn("A\\\\B").ValueEquals(pn("A\\B")), 1);

    unsigned char a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 9, 4};
    VR ob1(0x10, 0x10, 4u, a, 0), ob2(0x10, 0x10, 4u, b, 0);
    ob1.SetTypeCode(Code("OB"));
    ob2.SetTypeCode(Code("OB"));
    EXPECT_EQ(ob1.ValueEquals(ob2), 0);
    // ValueEquals ignores the tag, so two empty elements with different tags are equal.
    // ValueAndTagEquals tells them apart.
    EXPECT_EQ(VR(0x10, 0x10).ValueEquals(VR(0x20, 0x20)), 1);
    EXPECT_EQ(VR(0x10, 0x10).ValueAndTagEquals(VR(0x20, 0x20)), 0);
    EXPECT_EQ(ob1.ValueEquals(VR(0x10, 0x10)), 0);
}

TEST(VR, HeaderAndValueRoundTripInBothByteOrders) {
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        unsigned short words[3] = {0x0102, 0x0304, 0x0506};
        VR source(0x0028, 0x1201, 6u, reinterpret_cast<unsigned char*>(words), 0, TCEndian::LittleEndian);
        source.SetTypeCode(Code("OW"));
        VectorOutput out;
        EndianHandlingWriter writer(out, order);
        source.WriteGroup(writer);
        source.WriteElement(writer);
        source.WriteTypeCode(writer);
        source.WriteFiller16(writer);
        source.WriteLength32(writer);
        source.WriteData(writer);
        // Group 2, element 2, type code 2, filler 2, length 4 and data 6 bytes make 18.
        ASSERT_EQ(out.bytes.size(), 18u);
        // The type code is two characters, not a number, so O comes before W in both byte orders.
        // The group and element numbers do follow the order of the writer.
        EXPECT_EQ(out.bytes[4], 'O');
        EXPECT_EQ(out.bytes[5], 'W');
        if (order == TCEndian::BigEndian) {
            EXPECT_EQ((Bytes(out.bytes.begin(), out.bytes.begin() + 4)), (Bytes{0x00, 0x28, 0x12, 0x01}));
        }

        MemoryInputStream in(out.bytes.data(), 18);
        EndianHandlingReader reader(in, order);
        VR read(order);
        EXPECT_EQ(read.ReadGroup(reader), 1);
        EXPECT_EQ(read.ReadElement(reader), 1);
        EXPECT_EQ(read.ReadTypeCode(reader), 1);
        EXPECT_EQ(read.ReadFiller16(reader), 1);
        EXPECT_EQ(read.ReadLength32(reader), 1);
        EXPECT_EQ(read.ReadData(reader), 1);
        EXPECT_EQ(read.GetTag(), 0x00281201u);
        EXPECT_EQ(read.GetTypeCode(), Code("OW"));
        EXPECT_EQ(read.GetLength(), 6u);
        // ReadData leaves the value in the byte order of the stream. The big-endian value must be
        // swapped before it can be compared with the little-endian source.
        if (order != TCEndian::LittleEndian)
            read.SwapDataEndian();
        EXPECT_EQ(ValueOf(read), ValueOf(source));
        // Running out exactly between fields is a normal end and returns 0. Running out inside a
        // field throws, as the short-read test shows.
        EXPECT_EQ(read.ReadGroup(reader), 0); // at the end: nothing at all
        EXPECT_EQ(read.ReadData(reader), 0);
    }
    VectorOutput out;
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    VR odd(0x10, 0x10);
    // Adding one to 0xFFFF wraps to 0 in the 16-bit field but gives 0x00010000 in the 32-bit one.
    // The six expected bytes are these two results in little-endian order.
    odd.SetLength(0xFFFF);
    odd.WriteLength16Plus1(writer);
    odd.WriteLength32Plus1(writer);
    EXPECT_EQ(out.bytes, (Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x00}));
}

TEST(VR, ShortReadsThrowTheirMessages) {
    // One byte is less than any of these header fields needs, so each reader stops in the middle
    // of its field. The full message texts are compared, so rewording one breaks this test.
    const unsigned char one[1] = {0x10};
    struct Case {
        int (VR::*read)(EndianHandlingReader&);
        const char* message;
    } cases[] = {
        {&VR::ReadGroup, "VR::ReadGroup(EndianHandlingReader): Short read 1 bytes != sizeof(itsGroup)"},
        {&VR::ReadElement, "VR::ReadElement(EndianHandlingReader): Short read 1 bytes != sizeof(itsElement)"},
        {&VR::ReadLength32, "VR::ReadLength32(EndianHandlingReader): Short read 1 bytes != sizeof(UINT32)"},
        {&VR::ReadLength16, "VR::ReadLength16(EndianHandlingReader): Short read 1 bytes != sizeof(UINT16)"},
        {&VR::ReadFiller16, "VR::ReadFiller16(EndianHandlingReader): Short read 1 bytes != sizeof(UINT16)"},
        {&VR::ReadTypeCode, "VR::ReadTypeCode(EndianHandlingReader): Short read 1 bytes != sizeof(itsTypeCode)"},
    };
    for (const Case& c : cases) {
        MemoryInputStream in(one, 1);
        EndianHandlingReader reader(in, TCEndian::LittleEndian);
        VR element;
        try {
            (element.*c.read)(reader);
            // ADD_FAILURE lets the loop go on to the remaining readers, where FAIL would leave the
            // test.
            ADD_FAILURE() << c.message;
        } catch (const StreamIOException& e) {
            EXPECT_STREQ(e.GetMessageA().data(), c.message);
            EXPECT_EQ(e.GetResultCode(), TCEndOfFile);
        }
    }

    const unsigned char three[3] = {'A', 'B', 'C'};
    // Three bytes are there and six are requested. The message gives ERR as the offset because
    // this source cannot report a position.
    OpaqueStream opaque(Bytes(three, three + 3));
    EndianHandlingReader reader(opaque, TCEndian::LittleEndian);
    VR element(0x0010, 0x0020, 6u, 0);
    element.SetTypeCode(Code("LO"));
    EXPECT_EQ(ShortReadMessage(element, reader),
              "VR::ReadData(EndianHandlingReader): Short read 3 bytes read != 6 bytes requested while reading "
              "attribute (0010, 0020) with type code LO at stream offset ERR");

    VR undefined(0x10, 0x10, VR::UndefinedLength, 0);
    try {
        undefined.ReadData(reader);
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(),
                     "VR::ReadData(EndianHandlingReader): read data of undefined length requested");
        // Asking for a value of undefined length is a misuse by the caller, so the code is an
        // internal error and not end of file.
        EXPECT_EQ(e.GetResultCode(), TCInternalError);
    }
    VectorOutput out;
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    try {
        undefined.WriteData(writer);
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(),
                     "VR::WriteData(EndianHandlingWriter): Write data of undefined length requested");
    }
}

// A length field may claim far more than the data holds. Where the source knows what it holds, the read
// fails with the stream failure before anything of the claimed size is allocated.
TEST(VR, ClaimedLengthBeyondTheSourceFailsBeforeAllocating) {
    Bytes data(64, 'x');
    data.insert(data.begin(), {0x10, 0x00, 0x10, 0x00, 0xF0, 0xFF, 0xFF, 0x7F}); // (0010,0010), length 0x7FFFFFF0
    MemoryInputStream memory(data.data(), static_cast<unsigned int>(data.size()));
    // The limit counts from the start of the header. After its 8 bytes, 40 - 8 = 32 remain here,
    // while the memory stream itself still has 64; these are the counts the messages must show.
    BoundedInputStream bounded(memory, 40);
    struct Case {
        const char* name;
        InputStream* source;
        const char* bytesRead;
        const char* offset;
    } cases[] = {
        {"memory", &memory, "64", "8"},
        {"bounded", &bounded, "32", "ERR"},
    };
    for (const Case& c : cases) {
        // Both sources draw on the same memory stream, so it must be rewound before the second
        // case can read the header again.
        memory.Seek(0);
        EndianHandlingReader reader(*c.source, TCEndian::LittleEndian);
        RecordingAllocater allocater;
        VR element(TCEndian::LittleEndian, allocater);
        ASSERT_EQ(element.ReadGroup(reader), 1);
        ASSERT_EQ(element.ReadElement(reader), 1);
        ASSERT_EQ(element.ReadLength32(reader), 1);
        EXPECT_EQ(element.GetLength(), 0x7FFFFFF0u);
        std::string message = ShortReadMessage(element, reader);
        EXPECT_EQ(message, std::string("VR::ReadData(EndianHandlingReader): Short read ") + c.bytesRead +
                               " bytes read != 2147483632 bytes requested while reading attribute (0010, 0010) "
                               "with type code  at stream offset " + c.offset)
            << c.name;
        // The element was built with this allocater, so an empty list shows that the claimed
        // 2147483632 bytes were refused before any request was made.
        EXPECT_TRUE(allocater.sizes.empty()) << c.name;
    }
}

TEST(VR, UnknownSizeSourcesGrowTheValueAsBytesArrive) {
    Bytes data(3 * 1024 * 1024 + 7, 'y');
    OpaqueStream opaque(data);
    EndianHandlingReader reader(opaque, TCEndian::LittleEndian);
    RecordingAllocater allocater;
    VR element(0x7FE0, 0x0010, TCEndian::LittleEndian, allocater);
    // The source cannot disprove this length, so the read has to start and fail when the bytes run
    // out. The first request must still be at most 16 MiB, not the nearly 4 GiB claimed.
    element.SetLength(0xFFFFFFF0u); // a lying length from a stream that cannot tell its size
    EXPECT_THROW(element.ReadData(reader), StreamIOException);
    ASSERT_FALSE(allocater.sizes.empty());
    EXPECT_LE(allocater.sizes.front(), 16u * 1024 * 1024);

    // One byte more than 20 MiB is past the 16 MiB bound checked above, so the value has to grow
    // while it is being read. The byte checked at the end is the very last one.
    OpaqueStream whole(Bytes(20 * 1024 * 1024 + 1, 'z'));
    EndianHandlingReader wholeReader(whole, TCEndian::LittleEndian);
    VR big(0x7FE0, 0x0010);
    big.SetLength(20 * 1024 * 1024 + 1);
    EXPECT_EQ(big.ReadData(wholeReader), 1);
    EXPECT_EQ(big.GetData()[20 * 1024 * 1024], 'z');
}

TEST(VR, MiscellaneousQueries) {
    VR untyped(0x10, 0x10);
    EXPECT_STREQ(untyped.GetTypeCodeAsString().data(), "");
    untyped.SetTypeCode(Code("FD"));
    EXPECT_STREQ(untyped.GetTypeCodeAsString().data(), "FD");
    EXPECT_EQ(untyped.GetDataPrimitiveSize(), 8u);
    EXPECT_EQ(VR::GetDataPrimitiveSize(Code("OF")), 4u);
    EXPECT_EQ(VR::GetDataPrimitiveSize(Code("SS")), 2u);
    EXPECT_EQ(VR::GetDataPrimitiveSize(Code("OB")), 1u);
    EXPECT_EQ(untyped.IsEmpty(), 1);
    EXPECT_EQ(untyped.GetAsSequenceVR(), nullptr);
    EXPECT_EQ(untyped.IsStreamBuffered(), 0);
    EXPECT_EQ(&untyped.GetMemoryAllocater(), &VR::GetDefaultMemoryAllocater());
    EXPECT_TRUE(VR(0x10, 0x10) < MAttributeTag(0x10, 0x11));
    // The group outweighs the element number: (0011,0000) comes after (0010,FFFF).
    EXPECT_TRUE(VR(0x11, 0x00) > VR(0x10, 0xFFFF));

    VR padded(0x10, 0x10);
    padded.SetData(reinterpret_cast<const unsigned char*>("ABC"), 3, ' ');
    EXPECT_EQ(ValueOf(padded), (Bytes{'A', 'B', 'C', ' '}));
    // Changing the pad byte rewrites the one already stored at index 3, not only pads added later.
    padded.SetPadByte('_');
    EXPECT_EQ(padded.GetData()[3], '_');
}

namespace {
// Reaches the UID value rule that the UID constructor uses.
class UIDElement : public VR {
public:
    UIDElement(const char* text, unsigned int length) : VR(0x0008, 0x0018) { SetUIDValue(text, length); }
};
} // namespace

// SetUIDValue also sets the type code, since the constructor used here leaves it unset. A trailing
// blank is dropped before padding, so "1.2 " becomes three characters and a zero, not a value
// ending in a blank.
TEST(VR, UIDValuesArePaddedWithZeros) {
    UIDElement odd("1.2.3", 5);
    EXPECT_EQ(ValueOf(odd), (Bytes{'1', '.', '2', '.', '3', 0}));
    EXPECT_EQ(odd.GetTypeCode(), Code("UI"));
    UIDElement blanks("1.2 ", 4);
    EXPECT_EQ(ValueOf(blanks), (Bytes{'1', '.', '2', 0}));
}
