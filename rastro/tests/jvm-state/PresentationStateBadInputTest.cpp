// What a Java side may hand the conversion by mistake: short, missing and wrongly typed arrays, elements and
// vector members of other classes, nulls, getters that throw, icons with too few pixels. Each gives the
// exception that names it or is skipped; nothing reads beyond what Java handed over, and the Java VM's JNI
// checks stay silent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNDICOMOverlay.h"
#include "rastro/drawing/QNMGViewCodeOverlay.h"
#include "rastro/presentation/QNAnnotationReader.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/tests/jvm-state/StateDescription.h"
#include "rastro/tests/jvm-state/StateJvmTest.h"

namespace {

using LogLines = std::vector<JvmTest::LogLine>;

class PresentationStateBadInputTest : public StateJvmTest {
protected:
    jobject ints(std::vector<jint> values) {
        jintArray array = env()->NewIntArray(static_cast<jsize>(values.size()));
        env()->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    }
    jobject doubles(std::vector<jdouble> values) {
        jdoubleArray array = env()->NewDoubleArray(static_cast<jsize>(values.size()));
        env()->SetDoubleArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    }
    jobject shorts(jsize count) { return env()->NewShortArray(count); }
    jobject rectangle() {
        jclass rectangleClass = findClass("java/awt/Rectangle");
        return env()->NewObject(rectangleClass, env()->GetMethodID(rectangleClass, "<init>", "(IIII)V"), 1, 2, 3, 4);
    }
    jobject vectorOf(std::vector<jobject> elements) {
        jclass objectClass = findClass("java/lang/Object");
        jobjectArray array = env()->NewObjectArray(static_cast<jsize>(elements.size()), objectClass, nullptr);
        for (std::size_t i = 0; i < elements.size(); ++i)
            env()->SetObjectArrayElement(array, static_cast<jsize>(i), elements[i]);
        return callStatic(kStates, "vectorOf", "([Ljava/lang/Object;)Ljava/util/Vector;", array);
    }
};

// The three arrays every state must have: missing, short or of another type, the conversion ends with the
// exception that names the array.
TEST_F(PresentationStateBadInputTest, FlagDoubleAndIntArraysMustBeWhole) {
    const std::string doublesFail = "Invalid double values in PresentationState object";
    const std::string flagsFail = "Invalid flag values in PresentationState object";
    const std::string intsFail = "Invalid int values in PresentationState object";
    struct Case {
        int index;
        jobject value;
        std::string failure;
    };
    const Case cases[] = {
        {21, nullptr, doublesFail},
        {21, doubles({1.0, 2.0}), doublesFail},
        {21, ints({1, 2, 3}), doublesFail},
        {21, newString("1.0"), doublesFail},
        {20, nullptr, flagsFail},
        {20, ints({1}), flagsFail},
        {20, doubles({1.0, 2.0}), flagsFail},
        {22, nullptr, intsFail},
        {22, ints({0, 0, 0, 0, 0, 2, 0, 0}), intsFail},
        {22, shorts(9), intsFail},
        {21, doubles({1.0, 2.0, 3.0, 4.0}), ""},
        {22, ints({0, 0, 0, 0, 0, 2, 0, 0, 0, 7}), ""},
    };
    for (const Case& c : cases) {
        jobject state = tamperedState();
        replace(state, c.index, c.value);
        QNGrayscalePresentationState converted;
        EXPECT_EQ(convertFailure(converted, state, display()), c.failure) << c.index;
        EXPECT_FALSE(env()->ExceptionCheck());
        LogLines expected;
        if (!c.failure.empty())
            expected.push_back({"error", "QNGrayscalePresentationState::convert : Caught exception " + c.failure + "."});
        LogLines logged = takeLogLines();
        if (c.failure.empty())
            logged.clear();
        EXPECT_EQ(logged, expected) << c.index;
    }
}

// Every other element missing, or of another class than the one it should be: the element is skipped.
TEST_F(PresentationStateBadInputTest, OtherElementsMissingOrOfAnotherClassAreSkipped) {
    for (bool strangers : {false, true}) {
        jobject state = tamperedState();
        for (int index = 0; index < 35; ++index)
            if (index < 20 || index > 22)
                replace(state, index, strangers ? rectangle() : nullptr);
        QNGrayscalePresentationState converted;
        EXPECT_EQ(convertFailure(converted, state, display()), "") << strangers;
        // The ultrasound regions come from the state's own methods, not from the list.
        EXPECT_EQ(converted.getAnnotationCollection(0)->getCount(), 7) << strangers;
        for (int c = 1; c < QNPresentationState::kCollectionCount; ++c)
            EXPECT_EQ(converted.getAnnotationCollection(c)->getCount(), 0) << strangers << c;
        EXPECT_EQ(converted.getDICOMOverlay()->getTextCount(0), 0);
        EXPECT_FALSE(converted.getViewCodeOverlay()->isPresent());
        EXPECT_EQ(converted.getPalette(), nullptr);
        EXPECT_EQ(converted.getMagnifyGlass(), nullptr);
        EXPECT_EQ(converted.getHotlight(), nullptr);
        EXPECT_EQ(converted.getBinocular(), nullptr);
        EXPECT_TRUE(converted.getStatusText().isNull());
        EXPECT_TRUE(converted.getAutoInvertText().isNull());
        EXPECT_EQ(converted.getWindowWidth(), 400.0);
        takeLogLines();
    }
}

// Vectors that hold nulls and objects of other classes: those elements are skipped, the others read.
TEST_F(PresentationStateBadInputTest, VectorMembersOfAnotherClassAreSkipped) {
    const char* lineSignature = "(IIIILjava/lang/String;)Lcom/quorin/renderer/presentation/LineAnnotation;";
    jobject line = callStatic(kStates, "line", lineSignature, 1, 2, 3, 4, nullptr);
    jobject roi = callStatic(kStates, "roi", "(IIIIZ)Lcom/quorin/renderer/presentation/ROIAnnotation;", 0, 0, 10, 10,
                             JNI_FALSE);
    jobject state = plainState();
    std::vector<jobject> mixed{nullptr, roi, rectangle(), newString("line"), line, nullptr};
    for (int index : {11, 12, 13, 16, 23, 24, 25, 27, 28, 29, 30, 32, 33, 34})
        replace(state, index, vectorOf(mixed));
    replace(state, 26, roi);
    QNGrayscalePresentationState converted;
    EXPECT_EQ(convertFailure(converted, state, display()), "");
    // The line of vector 23 and the ROI of vector 27; nothing else is of its vector's class.
    EXPECT_EQ(StateDescription::annotations(converted.getAnnotationCollection(0)),
              (std::vector<std::string>{"line (1001,2002)-(1003,2004) colour 00FFFF style 0 thickness 1 ends",
                                        "line (1005,2000)-(1054,2014) colour 00FFFF style 2 thickness 1",
                                        "text \"Mean 12\\nSD 3\" box (1014,2000,1094,2028) colour 00FFFF style 260 thickness 1",
                                        "ellipse (1000,2000)-(1010,2010) colour 00FFFF style 0 thickness 1"}));
    for (int c = 1; c < QNPresentationState::kCollectionCount; ++c)
        EXPECT_EQ(converted.getAnnotationCollection(c)->getCount(), 0) << c;
    takeLogLines();
}

// Short overlay settings and a short font array are skipped; a palette needs 768 values.
TEST_F(PresentationStateBadInputTest, ShortOverlayArraysAndPalettesAreSkipped) {
    struct Case {
        int index;
        jobject value;
        std::string expected;
    };
    const Case cases[] = {
        {3, ints({10, 20, 30, 40, 50, 60, 5, 7, 1, 0, 1}), "settings 0 0 0 0 0 0 0 0 0 0 0 0 font \"Courier\" 14 1"},
        {4, ints({14}), "settings 10 20 30 40 50 60 5 7 1 0 1 1 font \"\" 0 0"},
        {4, doubles({14, 1}), "settings 10 20 30 40 50 60 5 7 1 0 1 1 font \"\" 0 0"},
        {7, shorts(767), "palette 0"},
        {7, shorts(0), "palette 0"},
        {7, ints(std::vector<jint>(768)), "palette 0"},
        {7, shorts(768), "palette 768"},
        {7, shorts(1000), "palette 1000"},
    };
    for (const Case& c : cases) {
        jobject state = tamperedState();
        replace(state, c.index, c.value);
        QNGrayscalePresentationState converted;
        EXPECT_EQ(convertFailure(converted, state, display()), "");
        const QNDICOMOverlay* overlay = converted.getDICOMOverlay();
        std::string seen;
        if (c.index == 7) {
            seen = StateDescription::format("palette %d", converted.getPaletteCount());
        } else {
            QNDICOMOverlay::DisplaySettings settings = overlay->getDisplaySettings();
            seen = "settings";
            for (int v : settings.values)
                seen += StateDescription::format(" %d", v);
            for (bool f : settings.flags)
                seen += f ? " 1" : " 0";
            seen += " font " + StateDescription::text(overlay->getFontName()) +
                    StateDescription::format(" %d %d", overlay->getFontSize(), overlay->getFontStyle());
        }
        EXPECT_EQ(seen, c.expected) << c.index;
        takeLogLines();
    }
}

// A getter that throws ends the conversion: inside a vector with the exception of the vector reader, read on
// its own with the state's; the Java exception is left for Java, what was read before stays.
TEST_F(PresentationStateBadInputTest, AGetterThatThrowsEndsTheConversion) {
    jobject throwing = callStatic(kStates, "throwingLine", "()Lcom/quorin/testing/presentation/ThrowingLine;");
    struct Case {
        int index;
        jobject value;
        const char* unit;
    };
    const Case cases[] = {
        {23, vectorOf({throwing}), "QNUtil"},
        {26, throwing, "QNPresentationState"},
    };
    for (const Case& c : cases) {
        jobject state = tamperedState();
        replace(state, c.index, c.value);
        QNGrayscalePresentationState converted;
        std::string failure = convertFailure(converted, state, display());
        EXPECT_EQ(failure.rfind(std::string("Java exception in native code ") + c.unit + " at line ", 0), 0u)
            << failure;
        EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
        // The probe, read before; the ultrasound regions too; the glasses after, not.
        EXPECT_GE(converted.getAnnotationCollection(0)->getCount(), 3);
        EXPECT_EQ(converted.getWindowWidth(), 400.0);
        EXPECT_EQ(converted.getMagnifyGlass(), nullptr);
        LogLines logged = takeLogLines();
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back(), (LogLine{"error", "QNGrayscalePresentationState::convert : Caught exception " + failure + "."}));
    }
}

// An icon whose pixels are fewer than its width times its height gives no icon.
TEST_F(PresentationStateBadInputTest, AnIconWithTooFewPixelsIsLeftOut) {
    jintArray pixels = static_cast<jintArray>(ints({-1, -1, -1}));
    jobject icon = callStatic(kStates, "icon", "(Ljava/lang/String;IIII[I)Lcom/quorin/renderer/presentation/IWOverlayIcon;",
                              newString("short-icon"), 2, 2, 0, 0, pixels);
    jobject wide = callStatic(kStates, "icon", "(Ljava/lang/String;IIII[I)Lcom/quorin/renderer/presentation/IWOverlayIcon;",
                              newString("wide-icon"), 65536, 65536, 0, 0, pixels);
    jobject state = plainState();
    replace(state, 12, vectorOf({icon, wide}));
    QNGrayscalePresentationState converted;
    EXPECT_EQ(convertFailure(converted, state, display()), "");
    EXPECT_EQ(converted.getAnnotationCollection(0)->getCount(), 0);
    EXPECT_EQ(takeLogLines(),
              (LogLines{{"warn", "QNIconNode::getBitmap : Invalid Argument 3 pixels for a 2 x 2 icon."},
                        {"warn", "QNUtil::addImageIcon Unable to add the icon to the annotation collection."},
                        {"warn", "QNIconNode::getBitmap : Invalid Argument 3 pixels for a 65536 x 65536 icon."},
                        {"warn", "QNUtil::addImageIcon Unable to add the icon to the annotation collection."}}));
}

// Coordinates at the ends of the int range: the arithmetic on them stops at the ends instead of overflowing.
TEST_F(PresentationStateBadInputTest, CoordinatesAtTheEndsOfTheRange) {
    jobject probe = callStatic(kStates, "probe", "(IILjava/lang/String;Z)Lcom/quorin/renderer/presentation/ProbeAnnotation;",
                               2147483647, -2147483647 - 1, nullptr, JNI_FALSE);
    QNAnnotationCollection collection;
    QNAnnotationReader::getProbeAnnotation(env(), probe, &collection, nullptr);
    EXPECT_EQ(StateDescription::annotations(&collection),
              (std::vector<std::string>{
                  "line (2147483647,-2147483648)-(2147483637,-2147483648) colour 00FFFF style 0 thickness 1",
                  "line (2147483647,-2147483648)-(2147483647,-2147483638) colour 00FFFF style 0 thickness 1"}));
}

} // namespace
