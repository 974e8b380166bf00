/*
 * Tests bit vectors of fixed and run-time length, the exception hierarchy and the integer box. One
 * template body covers the fixed vectors at several lengths, and a table of throwing callables
 * shows which base handler receives each error.
 */
#include "platform/rw/RWBitVec.h"
#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWExternalErr.h"
#include "platform/rw/RWFileErr.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWInternalErr.h"
#include "platform/rw/RWStreamErr.h"
#include "platform/rw/RWTBitVec.h"
#include "platform/rw/RWxalloc.h"
#include "platform/rw/RWxmsg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

namespace {

// The steps share one vector and set bits from the highest down, so each newly set bit should
// become the first true one.
template <size_t N> void checkFirstTrue() {
    RWTBitVec<N> v;
    EXPECT_EQ(rwFirstTrue(v), RW_NPOS) << N;
    EXPECT_TRUE(v.isEmpty());
    v.setBit(N - 1);
    EXPECT_EQ(rwFirstTrue(v), N - 1) << N;
    if (N > 9) {
        v.setBit(9);
        EXPECT_EQ(rwFirstTrue(v), 9u) << N;
        EXPECT_EQ(v.data()[1], 2u);  // bit 9 is bit 1 of the second byte
    }
    v.setBit(0);
    EXPECT_EQ(rwFirstTrue(v), 0u) << N;
    v.clearBit(0);
    EXPECT_FALSE(v.testBit(0));
    EXPECT_THROW(v.setBit(N), RWBoundsErr);
    v.setAll();
    EXPECT_EQ(v.sum(), N);  // no stray bits past the end
    v.clearAll();
    EXPECT_EQ(rwFirstTrue(v), RW_NPOS);
    // The object is packed bytes and nothing else: 10 bits take (10 + 7) / 8 = 2 bytes, 70 take 9.
    EXPECT_EQ(sizeof(RWTBitVec<N>), (N + 7) / 8);
}

TEST(RWTBitVecTest, FirstTrueFindsTheLowestSetBit) {
    // Lengths 8 and 64 fill their last byte; the others leave unused bits there, which setAll()
    // must not let sum() count.
    checkFirstTrue<1>();
    checkFirstTrue<8>();
    checkFirstTrue<10>();
    checkFirstTrue<23>();
    checkFirstTrue<64>();
    checkFirstTrue<70>();
}

TEST(RWBitVecTest, RunTimeLength) {
    RWBitVec v(13);
    EXPECT_EQ(rwFirstTrue(v), RW_NPOS);
    EXPECT_EQ(rwFirstFalse(v), 0u);
    v.setBit(12);
    v.setBit(4);
    EXPECT_EQ(rwFirstTrue(v), 4u);
    EXPECT_THROW(v.testBit(13), RWBoundsErr);
    v.setAll();
    EXPECT_EQ(v.sum(), 13u);
    EXPECT_EQ(rwFirstFalse(v), RW_NPOS);
    v.resize(5);  // drops bits 5..12
    // Bits regained by growing must come back clear, so only bits 0 to 4 are still set.
    v.resize(13);
    EXPECT_EQ(v.sum(), 5u);
    EXPECT_EQ(rwFirstFalse(v), 5u);
    EXPECT_EQ(RWBitVec(13, true), RWBitVec(13, true));
    EXPECT_EQ(rwFirstTrue(RWBitVec()), RW_NPOS);
}

TEST(RWxmsgTest, ErrorsAreCaughtByTheirBaseNames) {
    struct Case {
        std::function<void()> thrower;
        const char* internal;  // expected to be caught as RWInternalErr?
        bool external;
    } cases[] = {
        {[] { throw RWBoundsErr("b"); }, "b", false},
        {[] { throw RWInternalErr("i"); }, "i", false},
        {[] { throw RWStreamErr("s"); }, nullptr, true},
        {[] { throw RWFileErr("f"); }, nullptr, true},
        {[] { throw RWExternalErr("e"); }, nullptr, true},
        {[] { throw RWxalloc("a"); }, nullptr, false},
    };
    for (const auto& c : cases) {
        // The first matching handler wins, so RWxmsg, the common base, comes last. Only RWxalloc
        // should get that far, hence the fixed "a".
        try {
            c.thrower();
        } catch (const RWInternalErr& e) {
            ASSERT_NE(c.internal, nullptr);
            EXPECT_STREQ(e.why(), c.internal);
        } catch (const RWExternalErr& e) {
            EXPECT_TRUE(c.external) << e.why();
        } catch (const RWxmsg& e) {
            EXPECT_STREQ(e.why(), "a");
            EXPECT_STREQ(e.what(), "a");
        }
    }
    // raise() throws the most derived type through a base reference.
    const RWxmsg& base = RWFileErr("disk");
    // The const reference keeps the temporary alive, and the virtual call picks RWFileErr's
    // override.
    EXPECT_THROW(base.raise(), RWFileErr);
    try {
        throw RWStreamErr(std::string("stream"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "stream");
    }
}

TEST(RWIntegerTest, BoxesAnInt) {
    RWInteger a(5), b(7);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a == 5);
    // value(9) stores 9 but returns the previous 5.
    EXPECT_EQ(a.value(9), 5);
    EXPECT_EQ(a, RWInteger(9));
    EXPECT_EQ(RWInteger::hash(RWInteger(-1)), 0xFFFFFFFFu);
    // The repeated 1 is dropped, which needs hashing and equality to agree.
    std::unordered_set<RWInteger> s{RWInteger(1), RWInteger(1), RWInteger(2)};
    EXPECT_EQ(s.size(), 2u);
}

} // namespace
