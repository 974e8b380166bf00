// A viewer without TextObject and without the glass classes: a required class is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyProcessor.h"
#include "rastro/java/QNUtil.h"
#include "rastro/tests/jvm/JavaIdCacheFixture.h"
#include "tests/support/JvmTest.h"

namespace {

class NoTextObjectCacheTest : public JvmTest {};

TEST_F(NoTextObjectCacheTest, FillingFailsWithNoSlotFilledAndTheClassErrorPending) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            QNUtil::cacheJavaIDs(env());
            ADD_FAILURE() << "no exception";
        } catch (const QNException& e) {
            EXPECT_STREQ(e.why(), "Failed to get class");
        }
        EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError");
        // Not even the slots of the classes found before TextObject.
        EXPECT_EQ(CacheSlots(true), std::vector<std::string>());
    }
}

TEST_F(NoTextObjectCacheTest, GlassesOfClassesTheViewerLacksAreNotRead) {
    // The stand-in objects are of no glass class; the readers do not get as far as the object's class.
    jobject stranger = env()->NewStringUTF("no glass");
    takeLogLines();
    EXPECT_EQ(QNBinocular::getMaskGlass(env(), stranger, nullptr), nullptr);
    EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(QNHotlight::getMaskGlass(env(), stranger, nullptr), nullptr);
    EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(QNMagnifyProcessor::getMagnifyGlass(env(), stranger, nullptr), nullptr);
    EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(takeLogLines(), (std::vector<LogLine>{
                                  {"warn", "QNBinocular::getMaskGlass : aBinocularClass = NULL"},
                                  {"warn", "QNHotlight::getMaskGlass : aHotlightClass = NULL"},
                                  {"warn", "QNMagnifyProcessor::getMagnifyGlass : aMagnifyGlassClass = NULL"},
                              }));
}

} // namespace
