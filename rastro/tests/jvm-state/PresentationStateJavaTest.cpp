// The renderer's presentation state read from the viewer's Java presentation states: a fully populated state
// against its committed description, the three kinds, the element list, the overlay interface, the text
// overlay's corners and orientation, the caption, the process-wide switches and fonts, the presentation LUT
// data set handed over by its native handle, and update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rastro/drawing/QNFont.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/presentation/QNPseudoColorPresentationState.h"
#include "rastro/tests/jvm-state/StateDescription.h"
#include "rastro/tests/jvm-state/StateJvmTest.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/foundation/HandleRegistry.h"

namespace {

using Lines = std::vector<JvmTest::LogLine>;

const char kGolden[] = QN_STATE_GOLDEN_DIR "/full-state.txt";

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PresentationStateJavaTest : public StateJvmTest {};

// Every element and every kind of annotation, on a display that moves the image by (1000, 2000). Set
// QN_UPDATE_GOLDEN=1 to write the description anew (then read it through before committing it).
TEST_F(PresentationStateJavaTest, AFullStateConvertsToItsDescription) {
    QNGrayscalePresentationState state;
    convert(state, fullState(), display());
    std::string description = StateDescription::state(state);
    if (std::getenv("QN_UPDATE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << description;
        GTEST_SKIP() << "wrote " << kGolden;
    }
    EXPECT_EQ(description, ReadFile(kGolden));
    // The overlay's icon went into the process-wide cache once.
    Lines expected{{"info", "QNPresentationState::updateImageResamplingInterpolation: Image Resampling "
                            "Interpolation value is changed to Super."}};
    Lines logged = takeLogLines();
    logged.erase(std::remove_if(logged.begin(), logged.end(),
                                [](const LogLine& line) { return line.text == "QNUtil::Icon Cache : Added overlay icon pin"; }),
                 logged.end());
    EXPECT_EQ(logged, expected);
}

// The three kinds read the same; only the grey-scale one logs under its own name.
TEST_F(PresentationStateJavaTest, TheThreeKindsReadAlikeAndLogUnderTheirNames) {
    QNGrayscalePresentationState grayscale;
    QNColorPresentationState color;
    QNPseudoColorPresentationState pseudoColor;
    convert(grayscale, fullState(), display());
    convert(color, make("fullColor", "com/quorin/renderer/presentation/ColorPresentationState"), display(),
            "com/quorin/renderer/presentation/ColorPresentationState");
    convert(pseudoColor, make("fullPseudoColor", "com/quorin/renderer/presentation/PseudoColorPresentationState"),
            display(), "com/quorin/renderer/presentation/PseudoColorPresentationState");
    EXPECT_EQ(StateDescription::state(color), StateDescription::state(grayscale));
    EXPECT_EQ(StateDescription::state(pseudoColor), StateDescription::state(grayscale));
    EXPECT_STREQ(grayscale.getClassName(), "QNGrayscalePresentationState");
    EXPECT_STREQ(color.getClassName(), "QNPresentationState");
    EXPECT_STREQ(pseudoColor.getClassName(), "QNPresentationState");
    takeLogLines();

    // A Java state of another kind than the class it is converted through is refused.
    QNColorPresentationState mismatched;
    EXPECT_EQ(convertFailure(mismatched, make("fullColor", "com/quorin/renderer/presentation/ColorPresentationState"),
                             display()),
              "Invalid Presentation state object list.");
    takeLogLines();
}

TEST_F(PresentationStateJavaTest, TheListNeedsThirtyFiveElements) {
    jobject cut = tamperedState();
    truncate(cut, 34);
    QNGrayscalePresentationState refused;
    EXPECT_EQ(convertFailure(refused, cut, display()), "Invalid Presentation state object list.");
    EXPECT_EQ(takeLogLines(), (Lines{{"error", "QNGrayscalePresentationState::convert : Caught exception Invalid "
                                               "Presentation state object list.."}}));
    EXPECT_EQ(refused.getAnnotationCollection(0)->getCount(), 0);

    jobject whole = tamperedState();
    truncate(whole, 35);
    QNGrayscalePresentationState accepted;
    EXPECT_EQ(convertFailure(accepted, whole, display()), "");
    EXPECT_GT(accepted.getAnnotationCollection(0)->getCount(), 0);

    // A list that Java cannot give is refused the same way, its exception left for Java.
    jobject failing = plainState();
    jclass tamperedClass = findClass(kTampered);
    env()->DeleteLocalRef(env()->CallObjectMethod(
        failing, env()->GetMethodID(tamperedClass, "fail", "()Lcom/quorin/testing/presentation/TamperedState;")));
    EXPECT_EQ(takeException(), "");
    QNGrayscalePresentationState failed;
    EXPECT_EQ(convertFailure(failed, failing, display()), "Invalid Presentation state object list.");
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
    takeLogLines();
}

// Without an overlay interface only the display values, the VOI settings, the flags and the probe are read.
TEST_F(PresentationStateJavaTest, WithoutAnOverlayInterfaceOnlyTheDisplayIsRead) {
    QNGrayscalePresentationState state;
    convert(state, fullState(), nullptr);
    EXPECT_TRUE(state.isReadWithoutOverlayInterface());
    EXPECT_EQ(state.getZoomFactor(), 1.5);
    EXPECT_EQ(state.getWindowWidth(), 400.0);
    EXPECT_EQ(state.getWindowCenter(), 40.0);
    EXPECT_EQ(state.getVOILUTIndex(), 2);
    EXPECT_EQ(state.getPanX(), -12);
    EXPECT_EQ(state.getRotation(), 90);
    EXPECT_TRUE(state.isInvert());
    EXPECT_TRUE(state.isHorizontalFlip());
    EXPECT_STREQ(state.getAutoInvertText().data(), "AUTO");
    EXPECT_EQ(QNPresentationState::getImageResamplingInterpolation(), 8);
    // The probe's cross and its text, the probe read in display coordinates of its own.
    EXPECT_EQ(StateDescription::annotations(state.getAnnotationCollection(0)),
              (std::vector<std::string>{
                  "line (60,60)-(40,60) colour 00FFFF style 0 thickness 1",
                  "line (50,50)-(50,70) colour 00FFFF style 0 thickness 1",
                  "text \"1234 HU\" box (40,70,100,84) colour 00FFFF style 293 thickness 1 opaque"}));
    for (int c = 1; c < QNPresentationState::kCollectionCount; ++c)
        EXPECT_EQ(state.getAnnotationCollection(c)->getCount(), 0) << c;
    EXPECT_EQ(state.getDICOMOverlay()->getTextCount(0), 0);
    EXPECT_EQ(state.getMagnifyGlass(), nullptr);
    EXPECT_EQ(state.getHotlight(), nullptr);
    EXPECT_EQ(state.getPalette(), nullptr);
    EXPECT_TRUE(state.getStatusText().isNull());
    EXPECT_FALSE(state.getViewCodeOverlay()->isPresent());
    takeLogLines();
}

// The corner lines, a null line moving on to the next corner: a line after the fourth null is out of range and
// ends the walk; the orientation needs four labels.
TEST_F(PresentationStateJavaTest, CornerTextsAndOrientationLabels) {
    struct Case {
        std::vector<const char*> lines;
        std::vector<const char*> orientation;
        std::vector<int> counts; // areas 0 to 7
        Lines logged;
    };
    const Lines outOfRange{{"error", "QNPresentationState::convertDICOMOverlay() Location index out of range"}};
    const Lines badOrientation{{"error", "QNPresentationState::convertDICOMOverlay() Invalid orientation array length."}};
    const Case cases[] = {
        {{"a", nullptr, "b", nullptr, "c", nullptr, "d"}, {"A", "P", "R", "L"}, {1, 1, 1, 1, 1, 1, 1, 1}, {}},
        {{"a", nullptr, nullptr, nullptr, nullptr, "e", "f"}, {"A", "P", "R", "L"}, {1, 0, 0, 0, 1, 1, 1, 1},
         outOfRange},
        {{"a", "", "b"}, {"A", "P", "R"}, {2, 0, 0, 0, 0, 0, 0, 0}, badOrientation},
        {{"x"}, {nullptr, "P", nullptr, "L"}, {1, 0, 0, 0, 0, 1, 0, 1}, {}},
        // No corner lines: no orientation either.
        {{}, {"A", "P", "R", "L"}, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        jobject state = plainState();
        setBoolean(state, "dicomTextOverlayShown", true);
        jclass stringClass = findClass("java/lang/String");
        auto strings = [&](const std::vector<const char*>& texts) {
            jobjectArray array = env()->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (texts[i])
                    env()->SetObjectArrayElement(array, static_cast<jsize>(i), newString(texts[i]));
            return array;
        };
        jclass overlayClass = findClass("com/quorin/renderer/presentation/DICOMOverlay");
        jobject overlay = env()->NewObject(overlayClass, env()->GetMethodID(overlayClass, "<init>", "()V"));
        setObject(overlay, "annotations", "[Ljava/lang/String;", strings(c.lines));
        setObject(state, "dicomOverlay", "Lcom/quorin/renderer/presentation/DICOMOverlay;", overlay);
        setObject(state, "patientOrientation", "[Ljava/lang/String;", strings(c.orientation));
        QNGrayscalePresentationState converted;
        convert(converted, state, display());
        std::vector<int> counts;
        for (int area = 0; area < 8; ++area)
            counts.push_back(converted.getDICOMOverlay()->getTextCount(area));
        EXPECT_EQ(counts, c.counts) << c.lines.size();
        EXPECT_EQ(takeLogLines(), c.logged);
    }
}

TEST_F(PresentationStateJavaTest, TheSameInterpolationTwiceLogsOnce) {
    const Lines toSuper{{"info", "QNPresentationState::updateImageResamplingInterpolation: Image Resampling "
                                 "Interpolation value is changed to Super."}};
    QNPresentationState::updateImageResamplingInterpolation(8);
    QNPresentationState::updateImageResamplingInterpolation(8);
    EXPECT_EQ(takeLogLines(), toSuper);
    QNPresentationState::updateImageResamplingInterpolation(5);
    EXPECT_EQ(QNPresentationState::getImageResamplingInterpolation(), 5);
    EXPECT_EQ(takeLogLines(), Lines());
    QNPresentationState::updateImageResamplingInterpolation(2);
    EXPECT_EQ(takeLogLines(), (Lines{{"info", "QNPresentationState::updateImageResamplingInterpolation: Image "
                                              "Resampling Interpolation value is changed to Linear."}}));

    // Every convert sets it: two states asking for the same code log once.
    for (int i = 0; i < 2; ++i) {
        QNGrayscalePresentationState state;
        convert(state, fullState(), nullptr);
    }
    EXPECT_EQ(takeLogLines(), toSuper);
}

TEST_F(PresentationStateJavaTest, TheLossyCompressionCaption) {
    struct Case {
        const char* prefix;
        int ratio;
        bool forceRed;
        const char* caption;
        COLORREF colour;
    };
    const Case cases[] = {
        {"BOLDWHITESM_LOSSY", 0, false, "LOSSY COMPRESSION WITH RATIO UNSPECIFIED", 0x0000FF},
        {"BOLDWHITESM_LOSSY", -3, false, "LOSSY COMPRESSION WITH RATIO UNSPECIFIED", 0x0000FF},
        {"BOLDWHITESM_LOSSY", 10, false, "LOSSY 10:1", 0xFFFFFF},
        {"BOLDWHITESM_LOSSY", 10, true, "LOSSY 10:1", 0x0000FF},
        {"LOSSY", 1, false, "LOSSY 1:1", 0x00FFFF},
        // A long prefix is cut: the caption holds 49 characters at most.
        {"HILITE_LOSSY COMPRESSED IMAGE, NOT FOR PRIMARY DIAGNOSIS", 25, false,
         "LOSSY COMPRESSED IMAGE, NOT FOR PRIMARY DIAGNOSIS", 0x00FFFF},
        {"LOSSY COMPRESSION OF THE IMAGE AS STORED: RATIO", 2147483647, false,
         "LOSSY COMPRESSION OF THE IMAGE AS STORED: RATIO 2", 0x00FFFF},
    };
    for (const Case& c : cases) {
        QNGrayscalePresentationState state;
        state.setLossyCompressionText(c.prefix);
        state.setLossyCompressionRatio(c.ratio, c.forceRed);
        EXPECT_STREQ(state.getLossyCompressionAnnotation().getText().data(), c.caption) << c.prefix << " " << c.ratio;
        EXPECT_EQ(state.getLossyCompressionAnnotation().getColor(), c.colour) << c.prefix << " " << c.ratio;
        EXPECT_STREQ(state.getLossyCompressionText().data(), c.prefix);
    }
}

// Flag bit 8 turns the shadow switch on: every shape then comes as a black, wider shadow ahead of itself in
// white. The probe is read before the switch is set, under the switch the previous state left.
TEST_F(PresentationStateJavaTest, TheShadowSwitchGivesBlackShadowsAndWhiteShapes) {
    jobject shadowed = plainState();
    setBoolean(shadowed, "annotationShadow", true);
    setObject(shadowed, "probe", "Lcom/quorin/renderer/presentation/ProbeAnnotation;",
              callStatic(kStates, "probe", "(IILjava/lang/String;Z)Lcom/quorin/renderer/presentation/ProbeAnnotation;",
                         50, 60, nullptr, JNI_FALSE));
    setObject(shadowed, "currentLine", "Lcom/quorin/renderer/presentation/LineAnnotation;",
              callStatic(kStates, "line", "(IIIILjava/lang/String;)Lcom/quorin/renderer/presentation/LineAnnotation;",
                         1, 2, 30, 2, nullptr));
    QNGrayscalePresentationState first;
    convert(first, shadowed, display());
    EXPECT_TRUE(QNShadowMode::isOn());
    EXPECT_EQ(StateDescription::annotations(first.getAnnotationCollection(0)),
              (std::vector<std::string>{
                  "line (60,60)-(40,60) colour 00FFFF style 0 thickness 1",
                  "line (50,50)-(50,70) colour 00FFFF style 0 thickness 1",
                  "line (1001,2002)-(1030,2002) colour 000000 style 6 thickness 4 ends",
                  "line (1001,2002)-(1030,2002) colour FFFFFF style 0 thickness 1 ends",
              }));

    // The next state turns the switch off, its probe still shadowed.
    setBoolean(shadowed, "annotationShadow", false);
    QNGrayscalePresentationState second;
    convert(second, shadowed, display());
    EXPECT_FALSE(QNShadowMode::isOn());
    EXPECT_EQ(StateDescription::annotations(second.getAnnotationCollection(0)),
              (std::vector<std::string>{
                  "line (60,60)-(40,60) colour 000000 style 6 thickness 4",
                  "line (60,60)-(40,60) colour FFFFFF style 0 thickness 1",
                  "line (50,50)-(50,70) colour 000000 style 6 thickness 4",
                  "line (50,50)-(50,70) colour FFFFFF style 0 thickness 1",
                  "line (1001,2002)-(1030,2002) colour 00FFFF style 0 thickness 1 ends",
              }));
}

// The data set that holds the presentation LUT sequence comes as a native handle in two ints: all 64 bits of
// it are joined again, so a data set above 4 GiB is found. Only a live data set handed out to Java is read: any
// other handle is refused. The state holds the data set it borrows from: freed by Java, it goes with the state.
TEST_F(PresentationStateJavaTest, ThePresentationLUTDataSetKeepsAllSixtyFourBitsOfItsHandle) {
    auto withTable = [](DICOMDataObject& dataSet) {
        auto* item = new DICOMDataObject();
        auto* sequence = new SequenceVR(0x2050, 0x0010);
        sequence->AddSequenceItem(item);
        dataSet.Push(sequence);
        return item;
    };
    DICOMDataObject dataSet;
    const DICOMDataObject* item = withTable(dataSet);
    DICOMDataObject withoutSequence;
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(&dataSet), std::uintptr_t{0xFFFFFFFF})
        << "the data set lies below 4 GiB: the test shows nothing";
    // Handed out as the DICOM bridge hands out its data objects.
    HandleRegistry::Add(&dataSet, HandleRegistry::DataObject);
    HandleRegistry::Add(&withoutSequence, HandleRegistry::DataObject);
    DICOMDataObject unlisted;
    withTable(unlisted);

    struct Case {
        jlong handle;
        const DICOMDataObject* item;
        const char* failure;
    };
    const Case cases[] = {
        {toJavaHandle(&dataSet), item, ""},
        {toJavaHandle(&withoutSequence), nullptr, ""},
        {0, nullptr, ""},
        {toJavaHandle(&unlisted), nullptr, "Invalid DICOMDataObject Instance."},
        {toJavaHandle(item), nullptr, "Invalid DICOMDataObject Instance."},
    };
    for (const Case& c : cases) {
        jobject state = plainState();
        setLong(state, "presentationLUTDataSet", c.handle);
        QNGrayscalePresentationState converted;
        EXPECT_EQ(convertFailure(converted, state, nullptr), c.failure) << std::hex << c.handle;
        EXPECT_EQ(converted.getPresentationLUTItem(), c.item) << std::hex << c.handle;
    }
    HandleRegistry::Remove(&dataSet);
    HandleRegistry::Remove(&withoutSequence);

    auto* freed = new DICOMDataObject();
    const DICOMDataObject* freedItem = withTable(*freed);
    freed->HandOut(HandleRegistry::DataObject);
    {
        jobject state = plainState();
        setLong(state, "presentationLUTDataSet", toJavaHandle(freed));
        QNGrayscalePresentationState converted;
        convert(converted, state, nullptr);
        EXPECT_TRUE(HandleRegistry::Free(freed, HandleRegistry::DataObject));
        EXPECT_FALSE(HandleRegistry::Has(freed, HandleRegistry::DataObject));
        // Still there for the state (AddressSanitizer watches).
        ASSERT_EQ(converted.getPresentationLUTItem(), freedItem);
        EXPECT_EQ(converted.getPresentationLUTItem()->GetVR(0x0028, 0x3002), nullptr);
    }
}

// The viewer's fonts replace the renderer's; a font Java does not name keeps the one there is.
TEST_F(PresentationStateJavaTest, TheViewersFontsReplaceTheRenderers) {
    const QNFont spine = QNFont::getSpineLabelFont();
    const QNFont annotation = QNFont::getAnnotationFont();
    jclass grayscale = findClass(kGrayscale);
    jclass fontClass = findClass("com/quorin/renderer/presentation/NativeFont");
    jobject font = env()->NewObject(fontClass, env()->GetMethodID(fontClass, "<init>", "(Ljava/lang/String;II)V"),
                                    newString("Tahoma"), 30, 700);
    jfieldID spineField =
        env()->GetStaticFieldID(grayscale, "spineLabelFont", "Lcom/quorin/renderer/presentation/NativeFont;");
    env()->SetStaticObjectField(grayscale, spineField, font);
    QNPresentationState::cacheJavaIDs(env());
    env()->SetStaticObjectField(grayscale, spineField, nullptr);

    QNFont read = QNFont::getSpineLabelFont();
    EXPECT_STREQ(read.getFaceName().data(), "Tahoma");
    EXPECT_EQ(read.getSize(), 30);
    EXPECT_EQ(read.getWeight(), 700);
    EXPECT_STREQ(QNFont::getAnnotationFont().getFaceName().data(), annotation.getFaceName().data());
    EXPECT_EQ(QNFont::getAnnotationFont().getSize(), annotation.getSize());
    QNFont::setSpineLabelFont(spine);
}

TEST_F(PresentationStateJavaTest, UpdateCopiesTheDisplayButNotTheAnnotations) {
    QNGrayscalePresentationState source;
    convert(source, fullState(), display());
    source.setRescaleSlope(2.0);
    source.setRescaleIntercept(-1024.0);
    source.setPresentationIntentText("NOT FOR DIAGNOSTIC INTERPRETATION");
    source.setPresentationIntentTextColor(255);
    source.setLossyCompressionText("BOLDWHITESM_LOSSY");
    source.setLossyCompressionRatio(12, false);

    QNPresentationState target;
    target.update(&source);
    EXPECT_EQ(target.getZoomFactor(), 1.5);
    EXPECT_EQ(target.getWindowWidth(), 400.0);
    EXPECT_EQ(target.getWindowCenter(), 40.0);
    EXPECT_EQ(target.getRescaleSlope(), 2.0);
    EXPECT_EQ(target.getRescaleIntercept(), -1024.0);
    EXPECT_TRUE(target.isInvert());
    EXPECT_TRUE(target.isAutoInvert());
    EXPECT_TRUE(target.isColorWindowLevelApplied());
    EXPECT_TRUE(target.isWindowLevelInsteadOfVOILUT());
    EXPECT_STREQ(target.getAutoInvertText().data(), "AUTO");
    EXPECT_EQ(target.getVOILUTIndex(), 2);
    EXPECT_EQ(target.getPanX(), -12);
    EXPECT_EQ(target.getPanY(), 34);
    EXPECT_EQ(target.getRotation(), 90);
    EXPECT_TRUE(target.isHorizontalFlip());
    EXPECT_EQ(target.getSharpenLevel(), 3);
    EXPECT_FALSE(target.isOverlayPlanesBurntIn());
    EXPECT_STREQ(target.getLossyCompressionText().data(), "BOLDWHITESM_LOSSY");
    EXPECT_EQ(StateDescription::annotation(&target.getLossyCompressionAnnotation()),
              StateDescription::annotation(&source.getLossyCompressionAnnotation()));
    EXPECT_STREQ(target.getPresentationIntentText().data(), "NOT FOR DIAGNOSTIC INTERPRETATION");
    EXPECT_EQ(target.getPresentationIntentTextColor(), 255u);
    // Not copied: annotations, overlays, glasses, palette, texts of the status lines.
    for (int c = 0; c < QNPresentationState::kCollectionCount; ++c)
        EXPECT_EQ(target.getAnnotationCollection(c)->getCount(), 0);
    EXPECT_EQ(target.getDICOMOverlay()->getTextCount(0), 0);
    EXPECT_EQ(target.getMagnifyGlass(), nullptr);
    EXPECT_EQ(target.getPalette(), nullptr);
    EXPECT_TRUE(target.getStatusText().isNull());
    takeLogLines();

    // A null state: the base says so, the kinds say nothing.
    target.update(nullptr);
    source.update(nullptr);
    EXPECT_EQ(takeLogLines(), (Lines{{"warn", "QNPresentationState::update : Invalid Argument thePresentationState == NULL"}}));
}

TEST_F(PresentationStateJavaTest, WhatCountsAsAnnotations) {
    QNPresentationState empty;
    // The caption is yellow until it is built: a coloured caption counts.
    EXPECT_TRUE(empty.hasAnnotations());
    QNText grey;
    grey.setColor(0x808080);
    empty.setLossyCompressionAnnotation(&grey);
    EXPECT_FALSE(empty.hasAnnotations());
    empty.setPresentationIntentText("NOT FOR DIAGNOSTIC INTERPRETATION");
    EXPECT_TRUE(empty.hasAnnotations());

    QNGrayscalePresentationState probeOnly;
    probeOnly.setLossyCompressionAnnotation(&grey);
    convert(probeOnly, fullState(), nullptr);
    EXPECT_TRUE(probeOnly.hasAnnotations());
    takeLogLines();
}

} // namespace
