// A viewer whose ProbeAnnotation lacks hasTextBackground: a member is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/java/QNUtil.h"
#include "rastro/tests/jvm/JavaIdCacheFixture.h"
#include "tests/support/JvmTest.h"

namespace {

class OldProbeCacheTest : public JvmTest {};

TEST_F(OldProbeCacheTest, TheMissingMemberStaysEmptyTheRestIsFilledAndItsErrorIsPending) {
    takeLogLines();
    QNUtil::cacheJavaIDs(env());
    EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
    EXPECT_EQ(CacheSlots(false),
              std::vector<std::string>{"com/quorin/renderer/presentation/ProbeAnnotation.hasTextBackground"});
    // Fetched after the missing member: the probe's own others, and every class after it.
    EXPECT_NE(QNUtil::javaIDs().probeAnnotation.getLabel, nullptr);
    EXPECT_NE(QNUtil::javaIDs().graphicAnnotationObject.getTextObjects, nullptr);
    EXPECT_EQ(takeLogLines(), (std::vector<LogLine>{{"error", "Exception initializing QNUtil"}}));
}

} // namespace
