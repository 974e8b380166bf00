// The three mask glasses read from the viewer's Java glass objects, with and without the overlay interface,
// and given what they cannot read.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyProcessor.h"
#include "rastro/java/QNUtil.h"
#include "tests/support/JvmTest.h"

namespace {

const char kSamples[] = "com/quorin/testing/rastro/Samples";
const char kPresentation[] = "com/quorin/renderer/presentation/";

// Takes the edges in RECT order, so the third and fourth numbers are right and bottom, not width
// and height. The checks are EXPECTs, so one wrong edge does not hide the others.
void ExpectArea(const RECT& area, LONG left, LONG top, LONG right, LONG bottom) {
    EXPECT_EQ(area.left, left);
    EXPECT_EQ(area.top, top);
    EXPECT_EQ(area.right, right);
    EXPECT_EQ(area.bottom, bottom);
}

// Each test starts with the field IDs cached, one sample of each glass, an overlay and an emptied
// log. The tests then hand the samples to the native readers and compare the results and the log
// lines.
class MaskGlassJavaTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before env() is used.
        if (HasFatalFailure())
            return;
        // Comes before any glass is read, since the readers under test work with the cached IDs.
        QNUtil::cacheJavaIDs(env());
        itsBinocular = callStatic(kSamples, "binocular", "()Lcom/quorin/renderer/presentation/Binocular;");
        itsHotLight = callStatic(kSamples, "hotLight", "()Lcom/quorin/renderer/presentation/HotLight;");
        itsMagnifyGlass =
            callStatic(kSamples, "magnifyGlass", "()Lcom/quorin/renderer/presentation/MagnifyGlass;");
        itsOverlay = callStatic(kSamples, "overlay", "()Lcom/quorin/testing/rastro/ShiftedOverlay;");
        // Drops what the set-up itself logged, so that the tests compare only lines of their own
        // calls.
        takeLogLines();
    }

    // Overwrites a Rectangle field of a Java glass through JNI. A null area stores a Java null,
    // which is how a glass without an area is made.
    void setArea(jobject glass, const char* className, const char* field, jobject area) {
        jclass glassClass = findClass((std::string(kPresentation) + className).c_str());
        env()->SetObjectField(glass, env()->GetFieldID(glassClass, field, "Ljava/awt/Rectangle;"), area);
    }

    jobject itsBinocular = nullptr;
    jobject itsHotLight = nullptr;
    jobject itsMagnifyGlass = nullptr;
    jobject itsOverlay = nullptr;
};

// The overlay maps (x, y, width, height) to (2x + 100, 2y + 50, 2 width, 2 height).
TEST_F(MaskGlassJavaTest, EveryFieldIsReadWithTheAreasTheOverlayMaps) {
    std::unique_ptr<QNBinocular> binocular = QNBinocular::getMaskGlass(env(), itsBinocular, itsOverlay);
    ASSERT_NE(binocular, nullptr);
    EXPECT_EQ(binocular->getMaskShape(), 0);
    // The image's own area is x 10, y 20, width 30, height 40. Mapped it is x 120, y 90, width 60,
    // height 80, so right is 180 and bottom 170.
    ExpectArea(binocular->getMaskArea(), 120, 90, 180, 170);

    std::unique_ptr<QNHotlight> hotlight = QNHotlight::getMaskGlass(env(), itsHotLight, itsOverlay);
    ASSERT_NE(hotlight, nullptr);
    EXPECT_EQ(hotlight->getMaskShape(), 1);
    ExpectArea(hotlight->getMaskArea(), 90, 70, 170, 110);
    // Only the mask area goes through the overlay. The image area keeps the image's coordinates
    // even when an overlay is given.
    ExpectArea(hotlight->getImageArea(), -5, 10, 35, 30);
    EXPECT_EQ(hotlight->getWindow(), 400);
    EXPECT_EQ(hotlight->getLevel(), -1000);

    std::unique_ptr<QNMagnifyGlass> magnifier =
        QNMagnifyProcessor::getMagnifyGlass(env(), itsMagnifyGlass, itsOverlay);
    ASSERT_NE(magnifier, nullptr);
    EXPECT_EQ(magnifier->type, 1);
    EXPECT_EQ(magnifier->left, 160);
    EXPECT_EQ(magnifier->top, 130);
    EXPECT_EQ(magnifier->right, 288);
    EXPECT_EQ(magnifier->bottom, 226);
    EXPECT_EQ(magnifier->xOffset, 160);
    EXPECT_EQ(magnifier->yOffset, 130);
    // The size follows the mapped width, 288 - 160 = 128, and not the height of 96.
    EXPECT_EQ(magnifier->size, 128);
    EXPECT_EQ(magnifier->zoomFactor, 2.5);
    EXPECT_EQ(magnifier->interpolation, 2);
    EXPECT_TRUE(magnifier->invert);
    EXPECT_STREQ(magnifier->toString().data(),
                 "XOffset = 160 YOffset = 130 Size = 128 ZoomFactor = 2.500000 Type = 1 "
                 "BoundingRect(left = 160, top = 130, right = 288 bottom = 226");
    EXPECT_EQ(takeLogLines(), std::vector<LogLine>());
}

TEST_F(MaskGlassJavaTest, WithoutAnOverlayTheAreasAreTheImagesOwn) {
    // The glass is a temporary that lives until the whole statement ends, so its area can still be
    // read inside ExpectArea.
    ExpectArea(QNBinocular::getMaskGlass(env(), itsBinocular, nullptr)->getMaskArea(), 10, 20, 40, 60);
    std::unique_ptr<QNHotlight> hotlight = QNHotlight::getMaskGlass(env(), itsHotLight, nullptr);
    ExpectArea(hotlight->getMaskArea(), -5, 10, 35, 30);
    ExpectArea(hotlight->getImageArea(), -5, 10, 35, 30);
    std::unique_ptr<QNMagnifyGlass> magnifier =
        QNMagnifyProcessor::getMagnifyGlass(env(), itsMagnifyGlass, nullptr);
    EXPECT_EQ(magnifier->xOffset, 30);
    EXPECT_EQ(magnifier->size, 64);
    // The unmapped area starts at y 40 and is 48 high, which gives 88. With the overlay the same
    // edge is 226.
    EXPECT_EQ(magnifier->bottom, 88);
}

TEST_F(MaskGlassJavaTest, AGlassWithoutAnAreaHasAnEmptyOne) {
    setArea(itsBinocular, "Binocular", "maskArea", nullptr);
    setArea(itsMagnifyGlass, "MagnifyGlass", "area", nullptr);
    // A missing area is not sent through the overlay: an empty rectangle at the origin would have
    // come back at (100, 50).
    ExpectArea(QNBinocular::getMaskGlass(env(), itsBinocular, itsOverlay)->getMaskArea(), 0, 0, 0, 0);
    std::unique_ptr<QNMagnifyGlass> magnifier =
        QNMagnifyProcessor::getMagnifyGlass(env(), itsMagnifyGlass, itsOverlay);
    EXPECT_EQ(magnifier->size, 0);
    // The missing area does not stop the reading, and the glass's other fields are still filled.
    EXPECT_EQ(magnifier->zoomFactor, 2.5);
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(MaskGlassJavaTest, NoGlassGivesNothingAndAGlassOfAnotherClassIsRefused) {
    EXPECT_EQ(QNBinocular::getMaskGlass(env(), nullptr, itsOverlay), nullptr);
    EXPECT_EQ(QNHotlight::getMaskGlass(env(), nullptr, itsOverlay), nullptr);
    EXPECT_EQ(QNMagnifyProcessor::getMagnifyGlass(env(), nullptr, itsOverlay), nullptr);
    // A null glass is an ordinary case and logs nothing. Taking the lines here also keeps the list
    // below to the three refusals.
    EXPECT_EQ(takeLogLines(), std::vector<LogLine>());

    EXPECT_EQ(QNBinocular::getMaskGlass(env(), itsHotLight, itsOverlay), nullptr);
    EXPECT_EQ(QNHotlight::getMaskGlass(env(), itsMagnifyGlass, itsOverlay), nullptr);
    EXPECT_EQ(QNMagnifyProcessor::getMagnifyGlass(env(), itsOverlay, itsOverlay), nullptr);
    // The wrong class is found without leaving a Java exception behind, so the caller learns of it
    // from the null result and the warning.
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(
        takeLogLines(),
        (std::vector<LogLine>{
            {"warn", "QNBinocular::getMaskGlass : Invalid Argument theBinocular is no Binocular"},
            {"warn", "QNHotlight::getMaskGlass : Invalid Argument theHotlight is no HotLight"},
            {"warn",
             "QNMagnifyProcessor::getMagnifyGlass : Invalid Argument theMagnifyGlass is no MagnifyGlass"},
        }));
}

TEST_F(MaskGlassJavaTest, NothingIsReadWhileAnExceptionIsPending) {
    // ThrowNew only marks the exception as pending. C++ carries on, so the three readers run with
    // it set.
    env()->ThrowNew(findClass("java/lang/IllegalStateException"), "thrown earlier");
    EXPECT_EQ(QNBinocular::getMaskGlass(env(), itsBinocular, itsOverlay), nullptr);
    EXPECT_EQ(QNHotlight::getMaskGlass(env(), itsHotLight, itsOverlay), nullptr);
    EXPECT_EQ(QNMagnifyProcessor::getMagnifyGlass(env(), itsMagnifyGlass, itsOverlay), nullptr);
    // The earlier exception must still be the pending one: the readers neither clear it nor put
    // another in its place.
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
}

} // namespace
