// The Java access helpers that need no Java VM: the two geometry predicates, the handle halves, and what
// every operation answers without a JNI environment.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "rastro/java/JavaHandle.h"
#include "rastro/java/QNUtil.h"

namespace {

// Two opposite corners of a rectangle in either order, then the point to test. Coordinates are
// plain ints, so a row can reach the ends of the int range.
struct PointCase {
    int x1, y1, x2, y2, px, py;
    bool inside;
};

TEST(QNUtilPredicateTest, APointIsInsideOnlyStrictlyWithinEitherCornerOrder) {
    // The first three rows name the same square by different corner pairs and must agree. A
    // coordinate equal to a border, such as px = 10 or py = 0, is outside, so the 5,5 to 5,5
    // rectangle contains not even its own point. In the last row the width would not fit in an
    // int.
    const PointCase cases[] = {
        {0, 0, 10, 10, 5, 5, true},
        {10, 10, 0, 0, 5, 5, true},
        {0, 10, 10, 0, 5, 5, true},
        {0, 0, 10, 10, 10, 5, false},
        {0, 0, 10, 10, 0, 5, false},
        {0, 0, 10, 10, 5, 10, false},
        {0, 0, 10, 10, 5, 0, false},
        {0, 0, 10, 10, 1, 9, true},
        {0, 0, 10, 10, 11, 5, false},
        {0, 0, 10, 10, -1, 5, false},
        {5, 5, 5, 5, 5, 5, false},
        {-20, -20, -10, -10, -15, -15, true},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, true},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the message names
    // the row by its coordinates.
    for (const PointCase& c : cases)
        EXPECT_EQ(QNUtil::isPointInside(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.inside)
            << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") point (" << c.px << ","
            << c.py << ")";
}

// Both arrays hold left, top, right, bottom. The roles are not interchangeable: a small A well
// inside B does not cross, while the same pair swapped does.
struct CrossingCase {
    int a[4];
    int b[4];
    bool crossing;
    const char* what;
};

TEST(QNUtilPredicateTest, RectanglesCrossUnlessEmptyApartOrSmallAndWellInside) {
    // The borderline rows come in pairs. Against a B 100 wide, an A from 13 to 63 is 50 wide,
    // exactly half, and still counts as small; 13 to 64 is 51 and crosses. A left edge at 12
    // crosses and at 13 does not. Starting at 100 only touches B, while 99 overlaps it.
    const CrossingCase cases[] = {
        {{40, 40, 50, 50}, {0, 0, 100, 100}, false, "small and well inside"},
        {{90, 90, 120, 120}, {0, 0, 100, 100}, true, "over the corner"},
        {{200, 200, 210, 210}, {0, 0, 100, 100}, false, "apart"},
        {{40, 40, 40, 50}, {0, 0, 100, 100}, false, "A of zero width"},
        {{40, 40, 50, 40}, {0, 0, 100, 100}, false, "A of zero height"},
        {{40, 40, 50, 50}, {0, 0, 0, 100}, false, "B of zero width"},
        {{0, 0, 100, 100}, {0, 0, 100, 100}, true, "the same rectangle"},
        {{10, 40, 20, 50}, {0, 0, 100, 100}, true, "small but within an eighth of the left border"},
        {{13, 13, 63, 63}, {0, 0, 100, 100}, false, "half of B exactly, inside"},
        {{13, 13, 64, 63}, {0, 0, 100, 100}, true, "wider than half of B"},
        {{12, 40, 22, 50}, {0, 0, 100, 100}, true, "left edge on B's eighth (12 = 0 + 100 / 8)"},
        {{13, 40, 23, 50}, {0, 0, 100, 100}, false, "left edge just past B's eighth"},
        {{0, 0, 100, 100}, {40, 40, 50, 50}, true, "B inside A"},
        {{100, 0, 200, 100}, {0, 0, 100, 100}, false, "touching at B's right border"},
        {{99, 0, 200, 100}, {0, 0, 100, 100}, true, "overlapping by one"},
        {{-50, -50, 10, 10}, {0, 0, 100, 100}, true, "over B's top-left corner from outside"},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 100, 100}, true, "the whole int range (no overflow)"},
    };
    for (const CrossingCase& c : cases)
        EXPECT_EQ(QNUtil::isRectangleCrossing(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]),
                  c.crossing)
            << c.what;
}

TEST(QNUtilWithoutJavaTest, EveryOperationGivesItsDefaultWithoutAnEnvironment) {
    EXPECT_EQ(QNUtil::callIntMethod(nullptr, nullptr, nullptr, "getInt"), 0);
    EXPECT_EQ(QNUtil::callLongMethod(nullptr, nullptr, nullptr, "getLong"), 0);
    EXPECT_EQ(QNUtil::callShortMethod(nullptr, nullptr, nullptr, "getShort"), 0);
    EXPECT_EQ(QNUtil::callFloatMethod(nullptr, nullptr, nullptr, "getFloat"), 0.0f);
    EXPECT_EQ(QNUtil::callDoubleMethod(nullptr, nullptr, nullptr, "getDouble"), 0.0);
    EXPECT_FALSE(QNUtil::callBooleanMethod(nullptr, nullptr, nullptr, "isFlag"));
    EXPECT_TRUE(QNUtil::callStringMethod(nullptr, nullptr, nullptr, "getText").isNull());
    EXPECT_EQ(QNUtil::callVectorMethod(nullptr, nullptr, nullptr, "getVector"), nullptr);
    // A value no getter would give as a length, so the check below shows that all three leave
    // count untouched when they return null. Callers must therefore test the pointer before using
    // count.
    int count = -1;
    EXPECT_EQ(QNUtil::getFloatArray(nullptr, nullptr, nullptr, count, "getFloats"), nullptr);
    EXPECT_EQ(QNUtil::getByteArray(nullptr, nullptr, nullptr, count, "getBytes"), nullptr);
    EXPECT_EQ(QNUtil::getDoubleArray(nullptr, nullptr, nullptr, count, "getDoubles"), nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(QNUtil::getRectangle2D(nullptr, nullptr, nullptr, "getBounds"), nullptr);
    EXPECT_EQ(QNUtil::getPoint2D(nullptr, nullptr, nullptr, "getSpot"), nullptr);
    // There is no result to compare; the call only has to return normally.
    QNUtil::callStringSetter(nullptr, nullptr, nullptr, "setText", "text");
    EXPECT_TRUE(QNUtil::toRWCString(nullptr, nullptr).isNull());
    EXPECT_TRUE(QNUtil::getObjectArrayString(nullptr, nullptr, 0).isNull());
    EXPECT_EQ(QNUtil::getShortArray(nullptr, nullptr), nullptr);
    // Nonzero starting values show that getPoint leaves its outputs alone, unlike getRectangle
    // below, which returns zeros.
    int x = 7, y = 8;
    QNUtil::getPoint(nullptr, nullptr, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // The OR of the four sides is 0 only when each side is 0.
    RECT box = QNUtil::getRectangle(nullptr, nullptr);
    EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
}

TEST(QNUtilWithoutJavaTest, TheCacheIsEmptyBeforeItIsFilled) {
    int slots = 0, filled = 0;
    // Every slot is counted, filled or not, so adding or removing a member or class changes the
    // expected total.
    QNUtil::javaIDs().forEachSlot([&](const char*, const char*, bool isFilled) {
        ++slots;
        filled += isFilled ? 1 : 0;
    });
    // 149 members of 18 classes, and the 4 classes held without members.
    EXPECT_EQ(slots, 153);
    EXPECT_EQ(filled, 0);
}

TEST(JavaHandleTest, AddressesKeepAll64BitsAlsoThroughTwoHalves) {
    // The values need a 64-bit uintptr_t. The last three have bit 31 set, so their low half
    // becomes a negative jint. For 0x00000001ffffffff the halves are 1 and -1; sign-extending the
    // low one while joining would overwrite the high half and give -1.
    const std::uintptr_t addresses[] = {0x1000, 0x7f3a80001234u, 0xffffffff80000000u, 0x00000001ffffffffu};
    for (std::uintptr_t address : addresses) {
        // The pointer is only converted and compared, never dereferenced, as nothing lives at
        // these addresses.
        const auto* object = reinterpret_cast<const int*>(address);
        jlong handle = toJavaHandle(object);
        EXPECT_EQ(fromJavaHandle<const int>(handle), object);
        // As Java splits a long into two ints: (int) (handle >>> 32) and (int) handle.
        auto high = static_cast<jint>(static_cast<std::uint64_t>(handle) >> 32);
        auto low = static_cast<jint>(static_cast<std::uint64_t>(handle) & 0xffffffffu);
        EXPECT_EQ(joinJavaHandle(high, low), handle) << std::hex << address;
    }
}

} // namespace
