/*
 * Pins the hash, text form and ordering of MAttributeTag, a pair of 16-bit group and element
 * numbers. The hash is cached in the tag, so the tests ask for it, change the tag through its
 * setters and ask again; the comparisons must depend on the numbers and not on the cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tagcore/foundation/MAttributeTag.h"

TEST(MAttributeTag, HashAndNumericText) {
    struct Case {
        unsigned short group, element;
        unsigned int hash;
        const char* text;
    };
    // Different tags may share a hash, as (0000,0000) and (0050,0001) do with 1, so a match still
    // needs a comparison of the tags. The text is lower-case hex with leading zeros, ten
    // characters in all.
    const Case cases[] = {
        {0x0000, 0x0000, 1, "0000, 0000"},         {0x0008, 0x0016, 361, "0008, 0016"},
        {0x0010, 0x0010, 145, "0010, 0010"},       {0x7FE0, 0x0010, 32609, "7fe0, 0010"},
        {0x0002, 0x0010, 131, "0002, 0010"},       {0xFFFE, 0xE00D, 0xFC60, "fffe, e00d"},
        {0x0050, 0x0001, 1, "0050, 0001"},  // the mix is 0 here too: never 0 once computed
        {0x0000, 0xFFFF, 0x0550, "0000, ffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MAttributeTag tag(c.group, c.element);
        EXPECT_EQ(tag.Hash(), c.hash);
        EXPECT_EQ(MAttributeTag::hash(tag), c.hash);
        EXPECT_EQ(tag.AsNumericString(), c.text);
        EXPECT_EQ(tag.AsNumericString().length(), 10u);
        // The group forms the upper half: 7FE0 and 0010 give 0x7FE00010.
        EXPECT_EQ(tag.GetTag(), (static_cast<unsigned int>(c.group) << 16) | c.element);
    }
}

TEST(MAttributeTag, ChangingTheTagRecomputesTheHash) {
    MAttributeTag tag(0x0008, 0x0016);
    // Asking now fills the cache, so a setter that failed to reset it would show up below.
    ASSERT_EQ(tag.Hash(), 361u);
    tag.SetElement(0x0010);
    EXPECT_EQ(tag.Hash(), MAttributeTag(0x0008, 0x0010).Hash());
    tag.SetGroup(0x0010);
    EXPECT_EQ(tag.Hash(), 145u);
    tag.SetTag(0x7FE0, 0x0010);
    EXPECT_EQ(tag.Hash(), 32609u);
    tag.Group(0x0000);
    tag.Element(0x0000);
    EXPECT_EQ(tag.Hash(), 1u);
    EXPECT_EQ(tag.Group(), 0);
    EXPECT_EQ(tag.GetElement(), 0);

    // A copy carries the cached hash but equality ignores it.
    MAttributeTag hashed(0x0010, 0x0010);
    hashed.Hash();
    MAttributeTag copy(hashed);
    EXPECT_EQ(copy.Hash(), 145u);
    MAttributeTag assigned;
    assigned = hashed;
    EXPECT_TRUE(assigned == hashed);
    // The left tag has never computed its hash, yet it must equal the one that has.
    EXPECT_TRUE(MAttributeTag(0x0010, 0x0010) == hashed);
}

TEST(MAttributeTag, OrdersByGroupThenElementAsUnsigned) {
    // Groups from 0x8001 upward would sort first if compared as signed 16-bit numbers.
    const std::vector<MAttributeTag> ordered = {
        MAttributeTag(0x0000, 0x0000), MAttributeTag(0x0009, 0x0010), MAttributeTag(0x0009, 0x1000),
        MAttributeTag(0x0010, 0x0000), MAttributeTag(0x7FE0, 0x0010), MAttributeTag(0x8001, 0x0001),
        MAttributeTag(0xFFFE, 0x0000), MAttributeTag(0xFFFE, 0xE000), MAttributeTag(0xFFFE, 0xE0DD),
    };
    // Comparing all pairs, including each tag with itself, checks the six operators against the
    // index order.
    for (size_t i = 0; i < ordered.size(); ++i) {
        for (size_t j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered[i].AsNumericString() + " vs " + ordered[j].AsNumericString());
            const MAttributeTag& a = ordered[i];
            const MAttributeTag& b = ordered[j];
            EXPECT_EQ(a < b, i < j ? 1 : 0);
            EXPECT_EQ(a > b, i > j ? 1 : 0);
            EXPECT_EQ(a <= b, i <= j ? 1 : 0);
            EXPECT_EQ(a >= b, i >= j ? 1 : 0);
            EXPECT_EQ(a == b, i == j ? 1 : 0);
            EXPECT_EQ(a != b, i != j ? 1 : 0);
            EXPECT_EQ(a < b, a.GetTag() < b.GetTag() ? 1 : 0);
        }
    }
    // Starting from the reversed list makes the sort move elements before the order is compared.
    std::vector<MAttributeTag> shuffled(ordered.rbegin(), ordered.rend());
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_TRUE(std::equal(shuffled.begin(), shuffled.end(), ordered.begin()));
    EXPECT_EQ(MAttributeTag::DefaultListSize, 16);
}
