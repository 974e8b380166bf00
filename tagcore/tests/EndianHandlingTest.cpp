/*
 * Checks that numbers are read and written in a chosen byte order, and pins down the edge cases
 * around it: short reads, empty arrays, stream ownership and refused pushback. Readers and writers
 * wrap in-memory streams, and the round trip feeds the writer's output back into a reader of the
 * same order. The expectations suit a little-endian host, where little endian data passes through
 * unchanged and big endian data is reversed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"

namespace {

// Counts calls as well as bytes, because a write of zero bytes leaves no other trace.
class VectorOutput : public OutputStream {
public:
    using OutputStream::Write;
    void Write(const unsigned char* data, unsigned int count) override {
        ++writes;
        bytes.insert(bytes.end(), data, data + count);
    }
    void Flush() override {}
    std::vector<unsigned char> bytes;
    int writes = 0;
};

// Reports its destruction through a flag that must outlive it; the stream itself is empty.
class DeletionWitness : public MemoryInputStream {
public:
    DeletionWitness(bool* deleted) : MemoryInputStream(nullptr, 0), itsDeleted(deleted) {}
    ~DeletionWitness() override { *itsDeleted = true; }

private:
    bool* itsDeleted;
};

} // namespace

TEST(EndianHandlingReader, SingleValuesInBothOrders) {
    const unsigned char bytes[] = {0x12, 0x34};
    // Each reader gets a stream of its own, since a read moves the position forward.
    MemoryInputStream a(bytes, 2), b(bytes, 2);
    unsigned short big = 0, little = 0;
    EXPECT_EQ(EndianHandlingReader(a, TCEndian::BigEndian).Read(big), 2u);
    EXPECT_EQ(EndianHandlingReader(b, TCEndian::LittleEndian).Read(little), 2u);
    EXPECT_EQ(big, 0x1234);
    EXPECT_EQ(little, 0x3412);

    // The IEEE 754 bytes of 1.0f, most significant first. They are read once as a single value and
    // once through the array overload, which must agree.
    const unsigned char one[] = {0x3F, 0x80, 0x00, 0x00};
    MemoryInputStream c(one, 4), d(one, 4);
    float f = 0, fa[1] = {0};
    EXPECT_EQ(EndianHandlingReader(c, TCEndian::BigEndian).Read(f), 4u);
    EndianHandlingReader(d, TCEndian::BigEndian).Read(fa, 1u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(fa[0], 1.0f);
}

// A short read does not throw; the caller has to compare the returned byte count with what was
// asked for.
TEST(EndianHandlingReader, ShortReadsReportedThroughTheResult) {
    const unsigned char three[] = {1, 2, 3};
    struct Case {
        TCEndian::EndianType order;
        // For a 4-byte number with 3 bytes left, the reversing path reports 0, whereas the
        // pass-through path reports the 3 bytes it got.
        unsigned int expected;
    } cases[] = {{TCEndian::BigEndian, 0u}, {TCEndian::LittleEndian, 3u}};
    for (const Case& c : cases) {
        MemoryInputStream in(three, 3);
        EndianHandlingReader reader(in, c.order);
        unsigned int v = 0;
        EXPECT_EQ(reader.Read(v), c.expected) << c.order;
    }
    MemoryInputStream in(three, 1);
    short s = 7;
    EXPECT_EQ(EndianHandlingReader(in, TCEndian::BigEndian).Read(s), 0u);

    // A reversed array read that comes short keeps the whole numbers before the gap.
    const unsigned char five[] = {0, 1, 0, 2, 9};
    MemoryInputStream arr(five, 5);
    unsigned short values[3] = {0, 0, 0};
    // Five bytes hold two whole numbers and one stray byte. The result is 0 although the first two
    // values have been filled in and put in order, so 0 does not mean the array is unchanged.
    EXPECT_EQ(EndianHandlingReader(arr, TCEndian::BigEndian).Read(values, 3u), 0u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
}

TEST(EndianHandlingReader, OwnsOnlyAStreamGivenByPointer) {
    bool deleted = false;
    { EndianHandlingReader reader(new DeletionWitness(&deleted), TCEndian::LittleEndian); }
    EXPECT_TRUE(deleted);
    deleted = false;
    {
        // On the heap, so that a reader wrongly deleting it would set the flag before the explicit
        // delete below.
        DeletionWitness* borrowed = new DeletionWitness(&deleted);
        { EndianHandlingReader reader(*borrowed, TCEndian::LittleEndian); }
        EXPECT_FALSE(deleted);
        delete borrowed;
    }
}

TEST(EndianHandlingReader, PushbackIsRefusedWhateverTheSource) {
    const unsigned char b[] = {1};
    MemoryInputStream in(b, 1);
    EndianHandlingReader reader(in, TCEndian::LittleEndian);
    try {
        reader.Pushback(b, 1);
        // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(), "InputStream does not support Pushback(uchar_t*, size_t)");
        EXPECT_EQ(e.GetResultCode(), TCUnsupportedOperation);
    }
}

TEST(EndianHandlingWriter, WritesNumbersInTheChosenOrder) {
    VectorOutput out;
    EndianHandlingWriter big(out, TCEndian::BigEndian);
    // As a double, 1.0 is 0x3FF0000000000000, so the two nonzero bytes come first in big endian.
    big.Write(1.0);
    EXPECT_EQ(out.bytes, (std::vector<unsigned char>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));

    // Round trip of arrays of every width through both orders, byte exact against a manual reversal.
    const unsigned short words[3] = {0x0102, 0x0304, 0xA0B0};
    const unsigned int longs[2] = {0x01020304u, 0xDEADBEEFu};
    const double doubles[2] = {1.5, -2.25};
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        VectorOutput sink;
        EndianHandlingWriter writer(sink, order);
        writer.Write(words, 3u);
        writer.Write(longs, 2u);
        writer.Write(doubles, 2u);
        // Three 2-byte, two 4-byte and two 8-byte numbers, 30 bytes with no gaps between the
        // arrays.
        ASSERT_EQ(sink.bytes.size(), 6u + 8u + 16u);
        if (order == TCEndian::BigEndian) {
            // Offsets 0, 6 and 14 are where the arrays start, so each shows a most significant
            // byte: 0x01 of 0x0102, 0x01 of 0x01020304 and 0x3F of 1.5. Offset 9 is the last byte
            // of the first 4-byte number, 0x04.
            EXPECT_EQ(sink.bytes[0], 0x01);
            EXPECT_EQ(sink.bytes[6], 0x01);
            EXPECT_EQ(sink.bytes[9], 0x04);
            EXPECT_EQ(sink.bytes[14], 0x3F);
        }
        MemoryInputStream in(sink.bytes.data(), static_cast<unsigned int>(sink.bytes.size()));
        EndianHandlingReader reader(in, order);
        unsigned short w[3];
        unsigned int l[2];
        double d[2];
        reader.Read(w, 3u);
        reader.Read(l, 2u);
        reader.Read(d, 2u);
        // Comparing memory instead of values demands identical bits, for the doubles too.
        EXPECT_EQ(std::memcmp(w, words, sizeof w), 0);
        EXPECT_EQ(std::memcmp(l, longs, sizeof l), 0);
        EXPECT_EQ(std::memcmp(d, doubles, sizeof d), 0);
    }
}

// An empty array still causes one write of zero bytes in pass-through order, but none when
// reversing. A stream below must therefore accept a count of 0.
TEST(EndianHandlingWriter, EmptyArrays) {
    VectorOutput native, reversed;
    const unsigned short none[1] = {0};
    EndianHandlingWriter(native, TCEndian::LittleEndian).Write(none, 0u);
    EndianHandlingWriter(reversed, TCEndian::BigEndian).Write(none, 0u);
    EXPECT_EQ(native.writes, 1);
    EXPECT_EQ(reversed.writes, 0);
}
