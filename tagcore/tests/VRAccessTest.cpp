/*
 * Checks the accessors that read an element's raw bytes as numbers, text or tags, one for
 * little-endian and one for big-endian data. Two helpers build elements from given bytes, and the
 * tests mostly compare what both accessors make of them. An accessor is bound to an element by
 * construction or assignment and can be bound again later. Failing reads are checked for leaving
 * the caller's variables untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tagcore/element/VR.h"
#include "tagcore/element/VRAccessBE.h"
#include "tagcore/element/VRAccessLE.h"

namespace {

VR Holding(std::vector<unsigned char> bytes) {
    VR v(0x0028, 0x0010);
    v.SetData(bytes.data(), static_cast<unsigned int>(bytes.size()), 0);
    return v;
}

// The length is passed separately because some values contain NUL bytes. The blank is the pad
// character, so "ABC" is stored as four bytes.
VR Text(const char* text, unsigned int length) {
    VR v(0x0010, 0x0010);
    v.SetData(reinterpret_cast<const unsigned char*>(text), length, ' ');
    return v;
}

} // namespace

TEST(VRAccess, TypedGettersInBothByteOrders) {
    VR two = Holding({0x01, 0x02});
    VR four = Holding({0x3F, 0x80, 0x00, 0x00});
    VR eight = Holding({1, 2, 3, 4, 5, 6, 7, 8});
    VRAccessLE le(two);
    VRAccessBE be(two);
    unsigned short us = 0;
    short ss = 0;
    EXPECT_EQ(be.GetUINT16(us), 1);
    EXPECT_EQ(us, 0x0102);
    EXPECT_EQ(le.GetUINT16(us), 1);
    EXPECT_EQ(us, 0x0201);
    EXPECT_EQ(be.GetINT16(ss), 1);
    EXPECT_EQ(ss, 0x0102);

    // Assigning an element binds the accessor to it and keeps the accessor's byte order.
    be = four;
    le = four;
    float f = 0;
    unsigned int ul = 0;
    int sl = 0;
    // Highest byte first, 3F 80 00 00 is the float 1.0; lowest byte first, the same bytes are
    // 0x0000803F.
    EXPECT_EQ(be.GetFLOAT(f), 1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(be.GetUINT32(ul), 1);
    EXPECT_EQ(ul, 0x3F800000u);
    EXPECT_EQ(le.GetINT32(sl), 1);
    EXPECT_EQ(sl, 0x0000803F);

    be = eight;
    le = eight;
    std::uint64_t u64 = 0;
    std::int64_t s64 = 0;
    EXPECT_EQ(be.GetUINT64(u64), 1);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(le.GetUINT64(u64), 1);
    EXPECT_EQ(u64, 0x0807060504030201ull);
    EXPECT_EQ(le.GetINT64(s64), 1);
    EXPECT_EQ(s64, 0x0807060504030201ll);
    VR oneDouble = Holding({0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
    double d = 0;
    EXPECT_EQ(VRAccessBE(oneDouble).GetDOUBLE(d), 1);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(VRAccessBE().GetEndian(), TCEndian::BigEndian);
    EXPECT_EQ(VRAccessLE().GetEndian(), TCEndian::LittleEndian);
}

TEST(VRAccess, LengthsMustFit) {
    VR four = Holding({1, 0, 2, 0});
    VRAccessLE le(four);
    // The getter for one value wants exactly two bytes; with four it fails and the 77 stays.
    unsigned short single = 77;
    EXPECT_EQ(le.GetUINT16(single), 0);
    EXPECT_EQ(single, 77);
    unsigned short pair[2] = {0, 0};
    // The second argument is the capacity in bytes: 2 holds one of the two numbers, so nothing is
    // written, and 4 holds both.
    EXPECT_EQ(le.GetUINT16(pair, 2), 0);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(le.GetUINT16(pair, 4), 1);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
    unsigned short words[2] = {0, 0};
    EXPECT_EQ(VRAccessBE(four).GetWords(words, 4), 1);
    EXPECT_EQ(words[0], 0x0100);
    unsigned short* copy = nullptr;
    EXPECT_EQ(VRAccessBE(four).GetWordsCopy(copy), 1);
    // The copy belongs to the caller, and the unique_ptr takes it over at once so that it is freed
    // on every way out.
    std::unique_ptr<unsigned short[]> owned(copy);
    EXPECT_EQ(copy[1], 0x0200);

    VRAccessLE unbound;
    EXPECT_EQ(unbound.GetUINT16(single), 0);
    RWCString s;
    EXPECT_EQ(unbound.GetString(s), 0);
}

TEST(VRAccess, StringsAreTrimmedAtTheEndOnly) {
    // The buffer needs room for the trimmed text and a NUL, not for the stored value: "ABC " fits
    // into 4 bytes, "ABCD" does not.
    struct Case {
        const char* value;
        unsigned int length;
        unsigned int bufferSize;
        int result;
        const char* expected;
    } cases[] = {
        {"ABC ", 4, 4, 1, "ABC"},    {"ABCD", 4, 4, 0, ""},      {" A\0B\0 ", 6, 8, 1, " A\0B"},
        {"AB\0\0", 4, 3, 1, "AB"},   {"  ", 2, 1, 1, ""},
    };
    for (const Case& c : cases) {
        VR element = Text(c.value, c.length);
        VRAccessLE access(element);
        char buffer[16];
        // The filler makes a write visible: after a refused read the first byte must still be '#'.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(access.GetString(buffer, c.bufferSize), c.result) << c.value;
        if (c.result) {
            // The expected length is worked out apart from the accessor. For the value with an
            // inner NUL it is 4, and memcmp is used because a string comparison would stop at that
            // NUL.
            size_t n = c.length;
            while (n > 0 && (c.value[n - 1] == ' ' || c.value[n - 1] == 0))
                --n;
            EXPECT_EQ(std::memcmp(buffer, c.expected, n), 0);
            EXPECT_EQ(buffer[n], 0);
            RWCString s;
            EXPECT_EQ(access.GetString(s), 1);
            EXPECT_EQ(s.length(), n);
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }
    // An element of length zero reads successfully as empty text and replaces the old string,
    // unlike noValue further down, whose reads fail.
    VR empty(0x10, 0x10);
    RWCString s("old");
    EXPECT_EQ(VRAccessLE(empty).GetString(s), 1);
    EXPECT_EQ(s.length(), 0u);
    char* copy = nullptr;
    EXPECT_EQ(VRAccessLE(empty).GetStringCopy(copy), 1);
    EXPECT_STREQ(copy, "");
    delete[] copy;
    VR noValue(0x10, 0x10, 6u, 0);
    EXPECT_EQ(VRAccessLE(noValue).GetString(s), 0);
    unsigned char* bytes = nullptr;
    EXPECT_EQ(VRAccessLE(noValue).GetBytesCopy(bytes), 0);
    EXPECT_EQ(bytes, nullptr);

    VR abc = Text("ABC", 3);
    unsigned char four[4];
    // GetBytes does not trim: the stored value includes the pad blank, so three bytes are too few.
    EXPECT_EQ(VRAccessLE(abc).GetBytes(four, 3), 0);
    EXPECT_EQ(VRAccessLE(abc).GetBytes(four, 4), 1);
    EXPECT_EQ(four[3], ' ');
}

TEST(VRAccess, AttributeListsAndRebinding) {
    // Six bytes hold one whole tag of four; the two left over are ignored and the read still
    // succeeds.
    VR list = Holding({0x10, 0x00, 0x10, 0x00, 0x20, 0x00});
    RWTValOrderedVector<MAttributeTag> tags;
    // This entry must be gone after the read, which shows that the list is replaced and not
    // extended.
    tags.append(MAttributeTag(1, 1));
    VRAccessLE le(list);
    EXPECT_EQ(le.GetAttributeList(tags), 1);
    ASSERT_EQ(tags.entries(), 1u);
    EXPECT_EQ(tags[0], MAttributeTag(0x0010, 0x0010));
    VR big = Holding({0x00, 0x28, 0x00, 0x10, 0x7F, 0xE0, 0x00, 0x10});
    EXPECT_EQ(VRAccessBE(big).GetAttributeList(tags), 1);
    ASSERT_EQ(tags.entries(), 2u);
    EXPECT_EQ(tags[1], MAttributeTag(0x7FE0, 0x0010));
    // Two bytes are less than one tag, which gives success and an empty list; an element without
    // any bytes fails instead.
    VR shortList = Holding({1, 2});
    EXPECT_EQ(VRAccessLE(shortList).GetAttributeList(tags), 1);
    EXPECT_EQ(tags.entries(), 0u);
    VR none(0x10, 0x10);
    EXPECT_EQ(VRAccessLE(none).GetAttributeList(tags), 0);

    // The copy has a binding of its own: pointing it at the 8-byte element leaves the first
    // accessor on its 6 bytes.
    VRAccessLE copy(le);
    EXPECT_EQ(copy.GetLength(), 6u);
    copy = big;
    EXPECT_EQ(copy.GetLength(), 8u);
    EXPECT_EQ(le.GetLength(), 6u);
    EXPECT_EQ(le.GetType(), 0);
}
