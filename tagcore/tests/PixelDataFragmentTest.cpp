/*
 * These tests pin down the table that maps frames to byte offsets and the two kinds of fragment
 * that carry pixel data, one held in memory and one read from a stream. The table is filled from
 * raw bytes, from a stream or from fragment lengths, then queried by frame index and turned back
 * into a fragment. A stream fragment is used up by writing it, while loading or copying it moves
 * its bytes into memory, so the order of calls decides what still works. Failures are caught as a
 * code and message, and the state left behind is checked too.
 */
#include <gtest/gtest.h>

#include "tagcore/encoding/BasicOffsetTable.h"
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/encoding/StreamBufferedPixelDataFragment.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/tests/EncapsulatedTestSupport.h"

using namespace enctest;

namespace {

// Four bytes per offset, with no header in front, so {0, 166} becomes eight bytes of item data.
Bytes TableBytes(const std::vector<unsigned int>& offsets) {
    Bytes b;
    for (unsigned int o : offsets)
        Put32(b, o);
    return b;
}

} // namespace

TEST(BasicOffsetTable, ReadFromItemData) {
    struct Case {
        const char* name;
        int frames;
        Bytes data;
        bool empty;
        std::vector<unsigned int> offsets;
    };
    // Two whole entries plus two spare bytes: 10 / 4 gives 2 with a remainder of 2. The remainder
    // has to be ignored rather than counted as a third entry.
    Bytes tenBytes = TableBytes({0, 166});
    tenBytes.push_back(0xAA);
    tenBytes.push_back(0xBB);
    // An empty item is enough for one frame, whose offset can only be 0, so that table does not
    // count as empty. With three frames the starts of the later ones stay unknown.
    const Case cases[] = {
        {"empty item, one frame", 1, {}, false, {0}},
        {"empty item, three frames", 3, {}, true, {}},
        {"two frames", 2, TableBytes({0, 166}), false, {0, 166}},
        {"two frames, two trailing bytes", 2, tenBytes, false, {0, 166}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasicOffsetTable table(c.frames);
        Bytes data = c.data;
        table.Init(data.data(), static_cast<unsigned int>(data.size()));
        EXPECT_EQ(table.IsEmpty() != 0, c.empty);
        // Frame 0 starts at offset 0 even when the table is empty, so this holds in all four
        // cases.
        EXPECT_EQ(table.GetOffset(0), 0u);
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(table.GetOffset(static_cast<int>(i)), c.offsets[i]);
        // An index outside 0 to frames - 1 yields 0xFFFFFFFF instead of a failure, so callers must
        // test for that value before using the result as an offset.
        EXPECT_EQ(table.GetOffset(-1), 0xFFFFFFFFu);
        EXPECT_EQ(table.GetOffset(c.frames), 0xFFFFFFFFu);
        // Index 1 is within the three frames here, yet its offset is unknown and gives the same
        // marker as a bad index.
        if (c.empty) {
            EXPECT_EQ(table.GetOffset(1), 0xFFFFFFFFu);
        }
    }
}

TEST(BasicOffsetTable, RefusesTablesThatDoNotFit) {
    Bytes twelve = TableBytes({0, 10, 20});
    BasicOffsetTable table(2);
    // 12 bytes make three entries, one more than the two frames. Unlike the two spare bytes above,
    // a whole surplus entry is refused.
    Failure f = Catch([&] { table.Init(twelve.data(), 12); });
    EXPECT_EQ(f.code, TCInvalidEncoding);
    EXPECT_EQ(f.message, "BasicOffsetTable::Init: invalid table - number of entries != number of frames");

    // An item that claims more entries than its data holds: refused before anything is allocated for it.
    Bytes four = TableBytes({0});
    MemoryInputStream stream(four.data(), 4);
    // 0x10000000 frames times 4 bytes is exactly the claimed 0x40000000, so the count check cannot
    // refuse this table. What remains wrong is the stream, which holds just 4 bytes.
    BasicOffsetTable huge(0x10000000);
    f = Catch([&] { huge.Init(stream, 0x40000000); });
    EXPECT_EQ(f.code, TCInternalError);
    EXPECT_EQ(f.message, "BasicOffsetTable::Init: unexpected failure while reading offset table");
}

TEST(BasicOffsetTable, ComputedFromFragmentLengths) {
    // Frame 0 owns fragments 0 and 1, and frame 1 begins at fragment 2. An item header of 8 bytes
    // precedes each fragment, so frame 1 starts at (8 + 100) + (8 + 50) = 166.
    const unsigned int lengths[] = {100, 50, 200};
    const int starts[] = {0, 2};
    BasicOffsetTable table(2);
    table.Init(lengths, starts);
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_EQ(table.GetOffset(1), 166u);

    // The caller owns the returned fragment. Its bytes are little endian: 166 is 0xA6, stored as
    // A6 00 00 00.
    std::unique_ptr<MemoryBufferedPixelDataFragment> item(table.GetAsPixelDataFragment());
    ASSERT_EQ(item->GetLength(), 8u);
    EXPECT_EQ(Bytes(item->GetData(), item->GetData() + 8), (Bytes{0, 0, 0, 0, 0xA6, 0, 0, 0}));

    // These starts ascend and stay within the three fragments, but frame 0 would not begin at
    // fragment 0.
    const int badStarts[] = {1, 2};
    Failure f = Catch([&] { table.Init(lengths, badStarts); });
    EXPECT_EQ(f.code, TCInternalError);
    EXPECT_EQ(table.GetOffset(1), 166u) << "a refused computation leaves the table as it was";

    // Without known offsets the fragment still has one zero entry per frame, here 2 * 4 = 8 bytes.
    BasicOffsetTable empty(2);
    std::unique_ptr<MemoryBufferedPixelDataFragment> zeros(empty.GetAsPixelDataFragment());
    EXPECT_EQ(Bytes(zeros->GetData(), zeros->GetData() + 8), Bytes(8, 0));

    BasicOffsetTable four(4);
    BasicOffsetTable copy(four);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetFrameCount(), 4u);
    EXPECT_TRUE(copy == four);
    EXPECT_FALSE(copy == table);
    // Assignment replaces the frame count as well as the offsets: the target was made for four
    // frames, the source for two.
    copy = table;
    EXPECT_TRUE(copy == table);
}

TEST(PixelDataFragment, MemoryFragmentCopiesAndAssignment) {
    // The source is longer than the target it is assigned to, so the target cannot simply reuse
    // its 100 bytes. Values wrap at 256, so byte 256 holds 0 again.
    MemoryBufferedPixelDataFragment big(300, PixelDataFragment::itsDefaultMemoryAllocater);
    for (unsigned int i = 0; i < 300; ++i)
        big.GetData()[i] = static_cast<unsigned char>(i);
    MemoryBufferedPixelDataFragment small(100, PixelDataFragment::itsDefaultMemoryAllocater);
    small = big;
    ASSERT_EQ(small.GetLength(), 300u);
    EXPECT_NE(small.GetData(), big.GetData());
    EXPECT_EQ(0, std::memcmp(small.GetData(), big.GetData(), 300));

    // A fragment over borrowed bytes never writes into them when it is assigned to.
    unsigned char borrowed[4] = {9, 9, 9, 9};
    const void* pointer = borrowed;
    MemoryBufferedPixelDataFragment view(pointer, 4);
    MemoryBufferedPixelDataFragment four(4, PixelDataFragment::itsDefaultMemoryAllocater);
    std::memset(four.GetData(), 1, 4);
    // The view must switch to storage of its own here: afterwards it reads 1 while the caller's
    // array still holds 9.
    view = four;
    EXPECT_EQ(borrowed[0], 9);
    EXPECT_EQ(view.GetData()[0], 1);

    VectorOutputStream out;
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    MemoryBufferedPixelDataFragment copy(four);
    copy.WriteData(writer);
    EXPECT_EQ(out.bytes, Bytes(4, 1));
}

TEST(PixelDataFragment, StreamFragmentWritesInBlocksAndThenIsGone) {
    Bytes data = Filled(10, 1);
    MemoryInputStream source(data.data(), 10);
    StreamBufferedPixelDataFragment fragment(source, 10, PixelDataFragment::itsDefaultMemoryAllocater);
    EXPECT_TRUE(fragment.IsStreamBuffered());
    EXPECT_TRUE(fragment.CanGetData());
    VectorOutputStream out;
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    fragment.WriteData(writer);
    EXPECT_EQ(out.bytes, data);
    EXPECT_EQ(out.blocks, (std::vector<unsigned int>{10}));
    EXPECT_FALSE(fragment.CanGetData());
    // The stream can be read once. After WriteData has drained it there is nothing left to load,
    // so both GetData and copying, which needs the data, fail.
    Failure f = Catch([&] { fragment.GetData(); });
    EXPECT_EQ(f.code, TCInternalError);
    f = Catch([&] { StreamBufferedPixelDataFragment copy(fragment); });
    EXPECT_EQ(f.code, TCInternalError);

    // Blocks follow the output's limit.
    Bytes more = Filled(10, 1);
    MemoryInputStream second(more.data(), 10);
    StreamBufferedPixelDataFragment limited(second, 10, PixelDataFragment::itsDefaultMemoryAllocater);
    VectorOutputStream out4(4);
    EndianHandlingWriter writer4(out4, TCEndian::LittleEndian);
    limited.WriteData(writer4);
    EXPECT_EQ(out4.blocks, (std::vector<unsigned int>{4, 4, 2}));

    // Length 0 can always give its (empty) data and writes nothing.
    MemoryInputStream nothing(nullptr, 0);
    StreamBufferedPixelDataFragment zero(nothing, 0, PixelDataFragment::itsDefaultMemoryAllocater);
    // This writer still feeds the first output, which already holds 10 bytes. An unchanged size
    // therefore shows that nothing was written.
    zero.WriteData(writer);
    EXPECT_TRUE(zero.CanGetData());
    EXPECT_EQ(out.bytes.size(), 10u);
}

TEST(PixelDataFragment, StreamFragmentLoadsAndCopies) {
    Bytes data = Filled(6, 0x10);
    // The stream is passed by pointer and not deleted here, whereas streams passed by reference
    // stay with the test.
    auto* source = new MemoryInputStream(data.data(), 6);
    StreamBufferedPixelDataFragment fragment(source, 6, PixelDataFragment::itsDefaultMemoryAllocater);
    StreamBufferedPixelDataFragment copy(fragment); // loads the source first
    // Copying changes the source as well: both fragments end up holding the bytes in memory, and
    // neither depends on the stream any more.
    EXPECT_FALSE(fragment.IsStreamBuffered());
    EXPECT_FALSE(copy.IsStreamBuffered());
    EXPECT_EQ(Bytes(copy.GetData(), copy.GetData() + 6), data);
    EXPECT_EQ(Bytes(fragment.GetData(), fragment.GetData() + 6), data);
}

TEST(PixelDataFragment, StreamFragmentShorterThanItsLength) {
    // The source holds 40 bytes of a claimed 100 (and once of a claimed 4 GiB): a clean failure, nothing
    // allocated for the claim, and no partial value handed out afterwards.
    for (unsigned int claimed : {100u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(claimed);
        for (bool sized : {true, false}) {
            Bytes data = Filled(40, 1);
            MemoryInputStream memory(data.data(), 40);
            UnsizedStream unsized(data);
            // The cast gives both branches the common base type, without which the conditional
            // expression would not compile. Both kinds of stream must fail with the same code and
            // message.
            InputStream& source = sized ? static_cast<InputStream&>(memory) : unsized;
            StreamBufferedPixelDataFragment fragment(source, claimed, PixelDataFragment::itsDefaultMemoryAllocater);
            Failure f = Catch([&] { fragment.GetData(); });
            EXPECT_EQ(f.code, TCEndOfFile);
            EXPECT_EQ(f.message, "StreamBufferedPixelDataFragment::GetData(): EOF before end of input stream (" +
                                     std::to_string(claimed - 40) + " bytes remaining)");
            // The failed read has already consumed the 40 bytes, so a second attempt could not
            // deliver the value from its start.
            EXPECT_FALSE(fragment.CanGetData());
        }
    }
    Bytes data = Filled(3, 1);
    MemoryInputStream source(data.data(), 3);
    StreamBufferedPixelDataFragment fragment(source, 5, PixelDataFragment::itsDefaultMemoryAllocater);
    VectorOutputStream out;
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    // Of 5 claimed bytes 3 arrive, leaving the 2 named in the message. Writing passes data on as
    // it reads, so a failure cannot take back what the output has received.
    Failure f = Catch([&] { fragment.WriteData(writer); });
    EXPECT_EQ(f.code, TCEndOfFile);
    EXPECT_EQ(f.message, "StreamBufferedPixelDataFragment::WriteData(): EOF before end of input stream (2 bytes remaining)");
    EXPECT_EQ(out.bytes, data) << "blocks already handed over stay written";
}
