// The identifier cache on the viewer's full set of classes, and the point and rectangle reading through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/java/QNUtil.h"
#include "rastro/tests/jvm/JavaIdCacheFixture.h"
#include "tests/support/JvmTest.h"

namespace {

const char kSamples[] = "com/quorin/testing/rastro/Samples";

// Adds nothing to JvmTest and serves to give these tests a suite name of their own.
class JavaIdCacheTest : public JvmTest {};

TEST_F(JavaIdCacheTest, FillsEverySlotAndLeavesNothingPending) {
    // Discards what was logged before, so that the check below sees only lines logged while the
    // cache is filled.
    takeLogLines();
    QNUtil::cacheJavaIDs(env());
    EXPECT_FALSE(env()->ExceptionCheck());
    // Comparing with an empty vector makes a failure print the names of the slots left empty.
    EXPECT_EQ(CacheSlots(false), std::vector<std::string>());
    // The number has to be changed whenever a class or member is added to the cache or removed
    // from it.
    EXPECT_EQ(CacheSlots(true).size(), 153u);
    EXPECT_EQ(takeLogLines(), std::vector<LogLine>());

    // The identifiers are those Java gives for the members.
    const QNJavaIDs& ids = QNUtil::javaIDs();
    jclass line = findClass("com/quorin/renderer/presentation/LineAnnotation");
    EXPECT_EQ(ids.lineAnnotation.getLabel, env()->GetMethodID(line, "getLabel", "()Ljava/lang/String;"));
    // Two references to one class may differ in value, so classes are compared with IsSameObject,
    // while method IDs can be compared directly.
    EXPECT_TRUE(env()->IsSameObject(ids.lineAnnotation.javaClass, line));
    jclass spine = findClass("com/quorin/presentation/SpineLabeling/VertebraSpineLabelAnnotation");
    EXPECT_TRUE(env()->IsSameObject(ids.vertebraSpineLabelAnnotation.javaClass, spine));
}

TEST_F(JavaIdCacheTest, FillingAgainKeepsTheCacheReadersHold) {
    QNUtil::cacheJavaIDs(env());
    const QNJavaIDs* first = &QNUtil::javaIDs();
    jmethodID elementAt = first->vector.elementAt;
    QNUtil::cacheJavaIDs(env());
    // Code that keeps the reference from javaIDs() relies on this: filling again neither moves the
    // cache nor changes the method ID checked below.
    EXPECT_EQ(&QNUtil::javaIDs(), first);
    EXPECT_EQ(QNUtil::javaIDs().vector.elementAt, elementAt);
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaIdCacheTest, PointsAndRectanglesAreReadOnlyOnceTheCacheIsFilled) {
    // The cache belongs to the process and stays filled between tests, so the unfilled state can
    // be seen only if no earlier test has filled it.
    if (!CacheSlots(true).empty())
        GTEST_SKIP() << "an earlier test of this process filled the cache";
    jobject point = callStatic(kSamples, "point", "(II)Ljava/awt/Point;", 7, -9);
    jobject rectangle = callStatic(kSamples, "rectangle", "(IIII)Ljava/awt/Rectangle;", 3, 4, 10, 20);
    int x = 1, y = 2;
    QNUtil::getPoint(env(), point, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    RECT empty = QNUtil::getRectangle(env(), rectangle);
    // The OR of the four sides is 0 only when each of them is 0.
    EXPECT_EQ(empty.left | empty.top | empty.right | empty.bottom, 0);

    QNUtil::cacheJavaIDs(env());
    QNUtil::getPoint(env(), point, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -9);
    RECT box = QNUtil::getRectangle(env(), rectangle);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 4);
    // The right and bottom sides are position plus size: 3 + 10 = 13 and 4 + 20 = 24.
    EXPECT_EQ(box.right, 13);
    EXPECT_EQ(box.bottom, 24);
}

TEST_F(JavaIdCacheTest, APointOrRectangleThatIsNoneIsReadAsNothing) {
    QNUtil::cacheJavaIDs(env());
    jobject point = callStatic(kSamples, "point", "(II)Ljava/awt/Point;", 7, -9);
    jobject rectangle = callStatic(kSamples, "rectangle", "(IIII)Ljava/awt/Rectangle;", 3, 4, 10, 20);
    int x = 1, y = 2;
    QNUtil::getPoint(env(), nullptr, x, y);
    // A rectangle is no point, so x and y keep the values the caller gave them, just as for null.
    QNUtil::getPoint(env(), rectangle, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    for (jobject other :
         {static_cast<jobject>(nullptr), point, static_cast<jobject>(newString("3,4,10,20"))}) {
        RECT box = QNUtil::getRectangle(env(), other);
        EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
    }
    // Sums beyond the int range wrap as in Java.
    jobject huge = callStatic(kSamples, "rectangle", "(IIII)Ljava/awt/Rectangle;", 0x7fffffff, 0, 1, 1);
    // 2147483647 + 1 gives -2147483648, so the right side lies left of the left one.
    EXPECT_EQ(QNUtil::getRectangle(env(), huge).right, static_cast<LONG>(0x80000000u));
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaIdCacheTest, AVectorHoldingNullsAndObjectsOfOtherClassesIsWalkedThroughTheCache) {
    QNUtil::cacheJavaIDs(env());
    const QNJavaIDs& ids = QNUtil::javaIDs();
    jobject vector = callStatic(kSamples, "mixedVector", "()Ljava/util/Vector;");
    jint size = env()->CallIntMethod(vector, ids.vector.size);
    ASSERT_FALSE(env()->ExceptionCheck());
    ASSERT_EQ(size, 6);
    std::vector<std::string> seen;
    for (jint i = 0; i < size; ++i) {
        jobject element = env()->CallObjectMethod(vector, ids.vector.elementAt, i);
        ASSERT_FALSE(env()->ExceptionCheck());
        // Set anew for each element, so that an element that is no point shows -1,-1 and not the
        // coordinates of an earlier one.
        int x = -1, y = -1;
        QNUtil::getPoint(env(), element, x, y);
        RECT box = QNUtil::getRectangle(env(), element);
        // Each element is read as a text, a point and a rectangle, whatever it is, and at most one
        // reading should find something.
        seen.push_back(std::string(QNUtil::toRWCString(env(), element).data()) + " " + std::to_string(x) +
                       "," + std::to_string(y) + " " + std::to_string(box.right) + "," +
                       std::to_string(box.bottom));
        // Local references are released in the loop, as they would otherwise add up with every
        // element.
        env()->DeleteLocalRef(element);
    }
    // The second element is a string, the third the point 5,6 and the fifth a rectangle ending at
    // 4,6. The other three give nothing in any reading.
    EXPECT_EQ(seen, (std::vector<std::string>{" -1,-1 0,0", "label -1,-1 0,0", " 5,6 0,0", " -1,-1 0,0",
                                              " -1,-1 4,6", " -1,-1 0,0"}));
    EXPECT_FALSE(env()->ExceptionCheck());
}

} // namespace
