// A viewer without CutLineAnnotation: the class is optional.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/java/QNUtil.h"
#include "rastro/tests/jvm/JavaIdCacheFixture.h"
#include "tests/support/JvmTest.h"

namespace {

// Fills the Java ID cache on a VM that lacks one optional class and checks that only that class's
// slots stay empty, with no Java exception pending and nothing logged. The test first proves the
// class absent and takes the resulting error, then fills the cache and reads the slots back.
class NoCutLineCacheTest : public JvmTest {};

TEST_F(NoCutLineCacheTest, TheCacheIsFilledWithoutTheCutLineSlotsAndNothingPending) {
    ASSERT_EQ(env()->FindClass("com/quorin/renderer/presentation/CutLineAnnotation"), nullptr);
    EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError");
    // Emptied here so that the last check sees only what filling the cache logs.
    takeLogLines();

    QNUtil::cacheJavaIDs(env());
    EXPECT_FALSE(env()->ExceptionCheck());
    const std::string cutLine = "com/quorin/renderer/presentation/CutLineAnnotation.";
    EXPECT_EQ(CacheSlots(false),
              (std::vector<std::string>{cutLine + "getStartPoint", cutLine + "getEndPoint",
                                        cutLine + "getLabelBoundingBox", cutLine + "getLabel",
                                        cutLine + "isSelectedOnMouseOver", cutLine + "isSelected"}));
    EXPECT_EQ(QNUtil::javaIDs().cutLineAnnotation.javaClass, nullptr);
    EXPECT_NE(QNUtil::javaIDs().cobbAngleAnnotation.isEndPointSecondRefHighlight, nullptr);
    EXPECT_EQ(takeLogLines(), std::vector<LogLine>());
}

} // namespace
