/*
 * Checks how an encapsulated pixel data element maps frames to fragments. Item 0 of its list is
 * the offset table and the fragments follow, so frame start indices count from 1. The helpers
 * build such a list in memory; the element then matches the table's offsets against the item
 * lengths, and the tests compare the resulting starts, counts, rewritten table bytes and exception
 * texts. Successfully computed starts are kept until the table or contents change, so the order of
 * calls matters in several tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/encoding/StreamBufferedPixelDataFragment.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/tests/EncapsulatedTestSupport.h"

using namespace enctest;

namespace {

// Returns a raw pointer that the caller must hand to an item list or to an element; no test
// deletes one itself.
MemoryBufferedPixelDataFragment* Fragment(const Bytes& data) {
    auto* f = new MemoryBufferedPixelDataFragment(static_cast<unsigned int>(data.size()),
                                                  PixelDataFragment::itsDefaultMemoryAllocater);
    // An empty vector may have a null data pointer, which memcpy must not receive even for zero
    // bytes. Tests with an empty table take this path.
    if (!data.empty())
        std::memcpy(f->GetData(), data.data(), data.size());
    return f;
}

Bytes Offsets(const std::vector<unsigned int>& offsets) {
    Bytes b;
    for (unsigned int o : offsets)
        Put32(b, o);
    return b;
}

// An element over [table, fragments of the given lengths].
std::unique_ptr<EncapsulatedPixelVR> Element(const std::vector<unsigned int>& table,
                                             const std::vector<size_t>& fragmentLengths) {
    // The table has to be appended first, even when it holds no offsets, because position 0 is
    // what marks it as the table.
    auto* items = new RWTPtrOrderedVector<PixelDataFragment>;
    items->append(Fragment(Offsets(table)));
    unsigned char first = 1;
    for (size_t n : fragmentLengths) {
        items->append(Fragment(Filled(n, first)));
        // Each fragment begins 0x20 higher than the one before (0x01, 0x21, 0x41), so short
        // fragments differ in content as well as in length.
        first = static_cast<unsigned char>(first + 0x20);
    }
    return std::make_unique<EncapsulatedPixelVR>(items, VR::itsDefaultMemoryAllocater);
}

// Uses a fresh stream for each call, so the result holds just the bytes of this one table.
Bytes WrittenTable(EncapsulatedPixelVR& e) {
    VectorOutputStream out;
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    e.WriteBasicItemOffsetTableData(writer);
    return out.bytes;
}

// Copies the indices into a vector that gtest can compare, and that stays unchanged when the
// element later recomputes its own list. An exception from the computation passes through to the
// caller.
std::vector<int> Starts(const EncapsulatedPixelVR& e) {
    const RWTValOrderedVector<int>& s = e.GetFrameStartIndices();
    std::vector<int> v;
    for (size_t i = 0; i < s.entries(); ++i)
        v.push_back(s[i]);
    return v;
}

} // namespace

// A default-built element has no item list at all, which differs from a list holding just a table:
// both report zero frames, but here writing the table throws.
TEST(EncapsulatedPixelVR, IsAnUndefinedLengthOBElement) {
    EncapsulatedPixelVR e;
    EXPECT_EQ(e.GetTag(), 0x7FE00010u);
    EXPECT_EQ(e.GetLength(), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetTypeCodeAsString(), RWCString("OB"));
    EXPECT_EQ(e.GetDataEndian(), TCEndian::LittleEndian);
    EXPECT_EQ(e.GetAsEncapsulatedPixelVR(), &e);
    EXPECT_FALSE(e.IsStreamBuffered());
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(e.GetFrameCount(), 0);
    EXPECT_EQ(e.GetFragmentCount(), 0u);
    Failure f = Catch([&] { WrittenTable(e); });
    EXPECT_EQ(f.type, "EncapsulatedPixelVR::EncapsulationException");
    EXPECT_EQ(f.message, "EncapsulatedPixelVR::WriteBasicItemOffsetTableData:itsFragments == null");
}

TEST(EncapsulatedPixelVR, FramesAndFragments) {
    struct Case {
        const char* name;
        std::vector<unsigned int> table;
        std::vector<size_t> fragments;
        int frames;
        std::vector<int> starts;             // empty: the starts cannot be computed
        std::vector<unsigned int> perFrame;  // fragments of each frame
        Bytes written;
    };
    // An offset counts from the first fragment's item header, and each header adds 8 bytes to its
    // fragment's length. With lengths 4, 8, 6 the items begin at 0, 12 and 28, so table {0, 28}
    // puts the second frame at item 3. An empty table with one fragment means one frame, and a
    // table with offset 0 is written for it.
    const Case cases[] = {
        {"table alone", {}, {}, 0, {}, {}, {}},
        {"empty table, one fragment", {}, {10}, 1, {1}, {1}, Offsets({0})},
        {"two frames over three fragments", {0, 28}, {4, 8, 6}, 2, {1, 3}, {2, 1}, Offsets({0, 28})},
        {"two frames, one fragment each", {0, 20}, {12, 6}, 2, {1, 2}, {1, 1}, Offsets({0, 20})},
        {"three frames, one fragment each", {0, 12, 22}, {4, 2, 7}, 3, {1, 2, 3}, {1, 1, 1}, Offsets({0, 12, 22})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Element(c.table, c.fragments);
        EXPECT_EQ(e->GetFrameCount(), c.frames);
        EXPECT_EQ(e->GetFragmentCount(), c.fragments.size());
        // This length follows the frame count and not the stored table: the empty table with one
        // fragment gives 4.
        EXPECT_EQ(e->GetBasicItemOffsetTableLength(), 4u * static_cast<unsigned int>(c.frames));
        // Must come before the per-frame counts below, since with an empty table they are unknown
        // until the starts have been computed.
        EXPECT_EQ(Starts(*e), c.starts);
        for (size_t j = 0; j < c.perFrame.size(); ++j)
            EXPECT_EQ(e->GetFragmentCount(static_cast<unsigned int>(j)), c.perFrame[j]);
        EXPECT_EQ(WrittenTable(*e), c.written);
    }
}

TEST(EncapsulatedPixelVR, SingleFragmentCountUnknownUntilIndicesAsked) {
    auto e = Element({}, {10});
    // 0xFFFFFFFF is the answer for "not known yet"; the query itself does not trigger the
    // computation.
    EXPECT_EQ(e->GetFragmentCount(0), 0xFFFFFFFFu);
    e->GetFrameStartIndices();
    EXPECT_EQ(e->GetFragmentCount(0), 1u);
    Failure f = Catch([&] { e->GetFragmentCount(1); });
    // The rejected index is appended to the text without a space, hence the closing 1.
    EXPECT_EQ(f.message, "EncapsulatedPixelVR::GetFragmentCount: Invalid frame index passed to GetFragmentCount1");
}

// With an empty table and several fragments, nothing tells where frames begin. The count is then
// -1, asking for the starts throws, and writing the table yields no bytes instead of failing.
TEST(EncapsulatedPixelVR, UnknownFrameCount) {
    auto e = Element({}, {4, 4, 4});
    EXPECT_EQ(e->GetFrameCount(), -1);
    EXPECT_EQ(e->GetBasicItemOffsetTableLength(), 0u);
    Failure f = Catch([&] { e->GetFrameStartIndices(); });
    EXPECT_EQ(f.code, TCInternalError);
    EXPECT_EQ(f.message, "EncapsulatedPixelVR::GetFrameStartIndices(): frame count is unknown threrefor frame indices "
                         "are unknown");
    EXPECT_TRUE(WrittenTable(*e).empty());
}

TEST(EncapsulatedPixelVR, OffsetTablesThatDoNotFitTheFragments) {
    const std::string head = "EncapsulatedPixelVR::GetFrameStartIndices: ";
    struct Case {
        std::vector<unsigned int> table;
        std::string message;
    };
    // The fragments of 4 and 8 bytes give item boundaries at 0, 12 and 28. Offset 16 falls inside
    // the second item, a repeated 0 counts as a decrease because offsets must grow strictly, and
    // the first offset has to be 0.
    const Case cases[] = {
        {{0, 16}, head + "Offset doesn't match fragment lengths for basic item offset entry 1"},
        {{0, 0}, head + "Offset decreased while reading basic item offset entry 1"},
        {{0, 28, 12}, head + "Offset decreased while reading basic item offset entry 2"},
        {{4, 12}, "Invalid non-zero offset (4) for entry 0"},
        // Far beyond the fragments: the walk stops at the last item and never reads past it.
        {{0, 0xFFFFFFF0u}, head + "Offset doesn't match fragment lengths for basic item offset entry 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto e = Element(c.table, {4, 8});
        Failure f = Catch([&] { e->GetFrameStartIndices(); });
        EXPECT_EQ(f.type, "EncapsulatedPixelVR::EncapsulationException");
        EXPECT_EQ(f.message, c.message);
        f = Catch([&] { e->GetFrameStartIndices(); });
        EXPECT_EQ(f.message, c.message) << "a failure is computed again, not cached";
    }
}

TEST(EncapsulatedPixelVR, FragmentAccessAndTableReplacement) {
    auto e = Element({0, 28}, {4, 8, 6});
    EXPECT_EQ(Catch([&] { e->GetFragment(0); }).message,
              "EncapsulatedPixelVR::GetFragment: Invalid fragment index passed to GetFragment 0");
    EXPECT_EQ(Catch([&] { e->GetFragment(4); }).message,
              "EncapsulatedPixelVR::GetFragment: Invalid fragment index passed to GetFragment 4");
    EXPECT_EQ(e->GetFragment(1)->GetLength(), 4u);

    // Computes the starts before the swap; otherwise the next check could not show that replacing
    // the table discards the kept result. Offset 12 is 8 + 4, the start of item 2.
    EXPECT_EQ(Starts(*e), (std::vector<int>{1, 3}));
    e->ReplaceBasicOffsetTable(Fragment(Offsets({0, 12})));
    EXPECT_EQ(Starts(*e), (std::vector<int>{1, 2}));

    EncapsulatedPixelVR none;
    none.ReplaceBasicOffsetTable(Fragment(Offsets({0}))); // deleted at once: no leak under the sanitizer
    EXPECT_EQ(none.GetFragments(), nullptr);
}

TEST(EncapsulatedPixelVR, CopiesHoldTheirOwnItems) {
    // A copy of stream-buffered items loads them into the source and holds equal bytes in memory.
    ItemBuilder b;
    Bytes payload = Filled(6, 0x41);
    auto* items = new RWTPtrOrderedVector<PixelDataFragment>;
    Bytes table;
    MemoryInputStream tableSource(table.data(), 0);
    MemoryInputStream payloadSource(payload.data(), 6);
    items->append(new StreamBufferedPixelDataFragment(tableSource, 0, PixelDataFragment::itsDefaultMemoryAllocater));
    items->append(new StreamBufferedPixelDataFragment(payloadSource, 6, PixelDataFragment::itsDefaultMemoryAllocater));
    EncapsulatedPixelVR streamed(items, VR::itsDefaultMemoryAllocater);
    std::unique_ptr<VR> copy(streamed.Copy());
    EncapsulatedPixelVR* e = copy->GetAsEncapsulatedPixelVR();
    // Stops the test here on null, because the lines below dereference the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(streamed.GetFragment(1)->IsStreamBuffered());
    EXPECT_FALSE(e->GetFragment(1)->IsStreamBuffered());
    // Different addresses with equal bytes show that the copy is deep and does not share the
    // source's buffer.
    EXPECT_NE(e->GetFragment(1)->GetData(), streamed.GetFragment(1)->GetData());
    EXPECT_EQ(Bytes(e->GetFragment(1)->GetData(), e->GetFragment(1)->GetData() + 6), payload);

    auto three = Element({0, 28}, {4, 8, 6});
    auto one = Element({}, {10});
    // Gives the target its own starts, {1}, before the assignment, so leftovers would show up in
    // the comparison with {1, 3}.
    one->GetFrameStartIndices();
    *one = *three;
    EXPECT_EQ(one->GetFragments()->entries(), 4u);
    EXPECT_EQ(Starts(*one), (std::vector<int>{1, 3}));
    EncapsulatedPixelVR empty;
    *one = empty;
    EXPECT_TRUE(one->IsEmpty());
    EXPECT_EQ(one->GetFragmentCount(), 0u);
}

TEST(EncapsulatedPixelVR, StaticTableWriterChecksItsInput) {
    auto e = Element({0, 28}, {4, 8, 6});
    VectorOutputStream out;
    EndianHandlingWriter big(out, TCEndian::BigEndian);
    RWTValOrderedVector<int> starts;
    starts.append(1);
    starts.append(3);
    Failure f = Catch([&] { EncapsulatedPixelVR::WriteBasicItemOffsetTableData(big, *e->GetFragments(), starts); });
    EXPECT_EQ(f.code, TCInvalidEncoding);
    EXPECT_EQ(f.message, "EncapsulatedPixelVR::WriteBasicItemOffsetTableData(): Basic item offset table must be "
                         "encoded as little-endian but you supplied a big-endian writer");
    // The byte order is checked before anything is written. The same stream is used again below,
    // so a stray byte here would also spoil the later comparison.
    EXPECT_TRUE(out.bytes.empty());

    // Start indices beyond the items stop at the last item instead of reading past it.
    EndianHandlingWriter little(out, TCEndian::LittleEndian);
    starts.append(99);
    EncapsulatedPixelVR::WriteBasicItemOffsetTableData(little, *e->GetFragments(), starts);
    // Index 99 ends the walk after the last item: 12 + 16 + 14 = 42, the total length of the three
    // fragment items.
    EXPECT_EQ(out.bytes, Offsets({0, 28, 42}));
    // Three offsets of 4 bytes plus the 8-byte item header.
    EXPECT_EQ(EncapsulatedPixelVR::GetEncodedBasicItemOffsetTableSize(3), 20u);
}
