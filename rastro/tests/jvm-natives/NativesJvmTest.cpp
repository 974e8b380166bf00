// The renderer's natives called as the Java VM calls them, from a test program that hosts the VM: the fatal
// path of every native (a failure that is no toolkit or renderer exception, forced through QNNativeFaults)
// with its log line, its message box in the sink and its neutral answer; addresses of other renderer objects
// refused as handles; the answer beside a thrown exception; a failed model that leaves no renderer; and what a
// renderer shows, held until the renderer goes though Java frees it.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com_quorin_renderer_QuorinNativeRenderer.h"
#include "platform/os/MessageSink.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/natives/QNNativeFaults.h"
#include "rastro/natives/QNRendererRegistry.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "tagcore/foundation/HandleRegistry.h"
#include "tests/support/JvmTest.h"
#include "tests/support/MessageCapture.h"

namespace {

// A reference to the capture's own list, not a copy: boxes recorded while a native runs can be
// read here right after the call. The fatal-path test empties it before a call, so that the size
// it checks counts that call's boxes alone.
std::vector<MessageSink::Message>& gBoxes = test_support::MessageCapture::Boxes();

// Test fixture for calling the natives as plain C functions with the VM's env. It starts a test
// with an empty log and ends it with no fault armed.
class NativesJvmTest : public JvmTest {
protected:
    // The base comes first, since the log lines dropped here include those its own set-up leaves
    // behind; tests compare whole lists of lines, so a leftover line would fail them.
    void SetUp() override {
        JvmTest::SetUp();
        takeLogLines();
    }
    // Disarms before the base shuts down. A test that an ASSERT ends early may leave its fault
    // armed, and the next native called would then fail in a test that did not ask for it.
    void TearDown() override {
        QNNativeFaults::clear();
        JvmTest::TearDown();
    }

    // A member rather than a local of SetUp, so it is there before SetUp runs and stays until
    // after TearDown.
    test_support::MessageCapture itsCapture;
};

// One native with the arguments of a call that would otherwise succeed or fail harmlessly, its fatal text and
// whether its answer is the neutral one.
struct FatalCase {
    // The native's name without its prefix. The loop puts "QuorinNativeRenderer_" in front for the
    // log line and the box, and uses the bare name for the trace.
    const char* name;
    // The words between "while " and the closing full stop of the log line. They must match the
    // native's text to the letter.
    const char* activity;
    // Whether a blank stands before the colon in the log line: true gives
    // "QuorinNativeRenderer_initRenderer : Caught ...", false gives
    // "QuorinNativeRenderer_getPerformanceInfo: Caught ...". The box text has no such variant.
    bool blank;
    // Makes the call and compares the answer in one step, because the natives' return types
    // differ: 0 for a handle, false or null through "!", -1 for a pixel value. Where there is no
    // answer to compare, the comma operator yields true and the check comes down to the call
    // returning at all.
    std::function<bool(JNIEnv*)> callAnswersNeutrally;
};

// Runs the natives of the table one after the other with a fault armed and checks four things
// after a call: the answer, the absence of a Java exception, the log and the box. A new native
// needs a row here; the icon native stands apart below, as its texts lack the prefix the loop
// adds.
TEST_F(NativesJvmTest, EveryNativesFatalPathLogsShowsTheBoxAndAnswersNeutrally) {
    const std::vector<FatalCase> cases = {
        {"initRenderer", "initialising the renderer", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_initRenderer(e, nullptr), true; }},
        {"createBufferRenderer", "allocating memory for buffer renderer", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_createBufferRenderer(e, nullptr) == 0; }},
        {"createCanvasRenderer", "allocating memory for canvas renderer", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRenderer(e, nullptr) == 0; }},
        {"createFileRenderer", "allocating memory for file renderer", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_createFileRenderer(e, nullptr) == 0; }},
        {"createBufferRendererWithModel", "allocating memory for buffer renderer", false,
         [](JNIEnv* e) {
             // A create native answers with the new renderer's handle, so 0 means that there is
             // none.
             return Java_com_quorin_renderer_QuorinNativeRenderer_createBufferRendererWithModel(e, nullptr, 0, 0) == 0;
         }},
        {"createCanvasRendererWithModel", "allocating memory for canvas renderer", false,
         [](JNIEnv* e) {
             return Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRendererWithModel(e, nullptr, 0, 0) == 0;
         }},
        {"createFileRendererWithModel", "allocating memory for file renderer", false,
         [](JNIEnv* e) {
             return Java_com_quorin_renderer_QuorinNativeRenderer_createFileRendererWithModel(e, nullptr, 0, 0) == 0;
         }},
        {"createThumbnailRendererWithModel", "allocating memory for thumbnail renderer", false,
         [](JNIEnv* e) {
             return Java_com_quorin_renderer_QuorinNativeRenderer_createThumbnailRendererWithModel(e, nullptr, 0, 0) == 0;
         }},
        {"deleteRenderer", "deleting buffer renderer", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer(e, nullptr, 0), true; }},
        {"setImageModel", "setting the image model data to renderer", true,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_setImageModel(e, nullptr, 0, 0, 0); }},
        {"setPresentationState", "setting the presentation state data to the renderer", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_setPresentationState(e, nullptr, 0, nullptr, nullptr);
         }},
        {"initializePresentationState", "initialise the presentation state", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_initializePresentationState(e, nullptr, 0, 0, 0,
                                                                                              nullptr);
         }},
        {"studyRemoved", "trying to clear and destroy the Lookup table Hash Dictionary", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_studyRemoved(e, nullptr, 0), true; }},
        {"renderInBuffer", "rendering to a buffer", true,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_renderInBuffer(e, nullptr, 0, 1, 1); }},
        {"renderInCanvas", "rendering to canvas", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_renderInCanvas(e, nullptr, 0, nullptr, 0), true; }},
        {"renderInOffScreen", "rendering to the off screen bitmap", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_renderInOffScreen(e, nullptr, 0, 1, 1, 1), true; }},
        {"getRenderedPixelData", "rendering thumbnail image", true,
         [](JNIEnv* e) {
             // The expected text speaks of a thumbnail although the native's name does not. The
             // row follows what is logged, not the name.
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getRenderedPixelData(e, nullptr, 0, 1, 1, nullptr);
         }},
        {"getPixelValue", "getting the pixel value for the given location", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_getPixelValue(e, nullptr, 0, 0, 0) == -1; }},
        {"getScaledPixelValue", "getting the pixel value for the given location", true,
         [](JNIEnv* e) {
             // Shares its activity with getPixelValue, so the name is what tells the two apart in
             // the log. The neutral answer is -1 rather than 0, which could be a real pixel value.
             return Java_com_quorin_renderer_QuorinNativeRenderer_getScaledPixelValue(e, nullptr, 0, 0, 0) == -1;
         }},
        {"getPixelStatistics", "getting the pixel statistics", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getPixelStatistics(e, nullptr, 0, 0, 0, 1, 1);
         }},
        {"getSystemGeneratedWindowLevel", "getting system generated window level", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getSystemGeneratedWindowLevel(e, nullptr, 0, nullptr);
         }},
        {"getAutoGeneratedWindowLevel", "getting auto generated window level", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getAutoGeneratedWindowLevel(e, nullptr, 0, nullptr);
         }},
        {"getROIWindowLevel", "getting ROI generated window level", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getROIWindowLevel(e, nullptr, 0, nullptr, 0, 0, 1, 1);
         }},
        {"getMinMaxWindowLevel", "getting Min and Max window level", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getMinMaxWindowLevel(e, nullptr, 0, nullptr);
         }},
        {"getMinMaxPixelValue", "getting Min and Max Pixel Value", false,
         [](JNIEnv* e) {
             // Logged without the blank before the colon, unlike getMinMaxWindowLevel in the row
             // above.
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getMinMaxPixelValue(e, nullptr, 0, nullptr);
         }},
        {"savePresentationStateToMemory", "saving presentation state to memory", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_savePresentationStateToMemory(e, nullptr, nullptr, 0);
         }},
        {"savePresentationStateIOD", "saving presentation state IOD", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_savePresentationStateIOD(e, nullptr, nullptr, nullptr);
         }},
        {"savePresentationState", "saving presentation state", true,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_savePresentationState(e, nullptr, nullptr); }},
        {"loadPresentationState", "loading presentation state", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_loadPresentationState(e, nullptr, nullptr, nullptr);
         }},
        {"importPresentationStateIOD", "importing presentation state IOD", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_importPresentationStateIOD(e, nullptr, nullptr,
                                                                                             nullptr, 0, nullptr);
         }},
        {"loadGSPSIOD", "loading GSPS IOD", true,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_loadGSPSIOD(e, nullptr, nullptr, 0); }},
        {"getPresentationStateIODInformation", "getting presentation state IOD Information", true,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_getPresentationStateIODInformation(e, nullptr, nullptr,
                                                                                                     nullptr);
         }},
        {"getSequenceVR", "getting the sequence VR", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_getSequenceVR(e, nullptr, 0, nullptr) == 0; }},
        {"addSourceImageSequenceItem", "adding the source image sequence item", true,
         [](JNIEnv* e) {
             // The comma operator drops whatever the call gives and yields true, so this row's
             // proof lies in the log line and the box.
             return Java_com_quorin_renderer_QuorinNativeRenderer_addSourceImageSequenceItem(e, nullptr, 0, nullptr,
                                                                                            nullptr),
                    true;
         }},
        {"detectBodyPartRegionAndPersistToFile", "detecting body part region", false,
         [](JNIEnv* e) {
             // The three body part natives log the same activity. A failure in one of them can be
             // placed by the name in front of it.
             return !Java_com_quorin_renderer_QuorinNativeRenderer_detectBodyPartRegionAndPersistToFile(e, nullptr, 0,
                                                                                                       nullptr);
         }},
        {"detectBodyPartEdgesAndPersistInDICOMObject", "detecting body part region", false,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_detectBodyPartEdgesAndPersistInDICOMObject(e, nullptr,
                                                                                                             0);
         }},
        {"detectBodyPartEdgesUsingZephyrix", "detecting body part region", false,
         [](JNIEnv* e) {
             return !Java_com_quorin_renderer_QuorinNativeRenderer_detectBodyPartEdgesUsingZephyrix(e, nullptr, 0);
         }},
        {"getPerformanceInfo", "getting the performance information", false,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_getPerformanceInfo(e, nullptr); }},
        {"clipCursor", "clipping the cursor", true,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_clipCursor(e, nullptr, 0, 0, 0, 0); }},
        {"registerMouseHookAndMonitor", "monitoring the mouse hook", true,
         [](JNIEnv* e) {
             return Java_com_quorin_renderer_QuorinNativeRenderer_registerMouseHookAndMonitor(e, nullptr) == 0;
         }},
        {"unRegisterMouseHook", "unregistering the mouse hook", true,
         [](JNIEnv* e) { return Java_com_quorin_renderer_QuorinNativeRenderer_unRegisterMouseHook(e, nullptr) == 0; }},
        {"exitWindowsEx", "shutting down the system", true,
         [](JNIEnv* e) { return !Java_com_quorin_renderer_QuorinNativeRenderer_exitWindowsEx(e, nullptr, 0, 0); }},
    };
    // Taken before the first create native runs, to show after the loop that none of the failed
    // calls left a renderer registered.
    const std::size_t registered = QNRendererRegistry::count();
    for (const FatalCase& c : cases) {
        // Adds the native's name to a failure message from the loop, as the checks below are the
        // same lines for the whole table.
        SCOPED_TRACE(c.name);
        // Without this the boxes of earlier rows would still be counted, and the size check below
        // would fail from the second row on.
        gBoxes.clear();
        // Armed anew for each row and right before the call, so that the failure strikes in the
        // native under test.
        QNNativeFaults::arm(1);
        EXPECT_TRUE(c.callAnswersNeutrally(env()));
        EXPECT_EQ(takeThrown(), "") << "no Java exception on the fatal path";
        const std::string name = std::string("QuorinNativeRenderer_") + c.name;
        // For the first row this gives "QuorinNativeRenderer_initRenderer : Caught unhandled
        // exception while initialising the renderer.", at level fatal.
        const std::vector<LogLine> expected = {
            {"fatal", name + (c.blank ? " : " : ": ") + "Caught unhandled exception while " + c.activity + "."}};
        // The whole list is compared, so a second line fails the row just as a missing one does.
        EXPECT_EQ(takeLogLines(), expected);
        // An ASSERT, because the lines below read the first box and an empty list has none. A
        // failure here ends the test and leaves the later rows unrun.
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].caption, "Fatal Error");
        EXPECT_EQ(gBoxes[0].icon, MessageSink::Icon::Error);
        // The error code is the prefixed name and a full stop, the same name that opens the log
        // line, so a user's report of the box leads to the log entry.
        EXPECT_EQ(gBoxes[0].text, "Fatal exception has occurred and the user should relaunch the application.\n"
                                  "Error Code : " + name + ".");
    }
    // Checked once after the loop: a create native that failed after registering its renderer
    // would leave the count higher.
    EXPECT_EQ(QNRendererRegistry::count(), registered);

    // The icon native logs without the prefix.
    gBoxes.clear();
    // The fault is armed again as in the loop; the box list was emptied just before for the same
    // reason.
    QNNativeFaults::arm(1);
    EXPECT_FALSE(Java_com_quorin_renderer_QuorinNativeRenderer_getIconImageSequencePixelData(env(), nullptr, 1, 0, 0,
                                                                                            nullptr));
    EXPECT_EQ(takeThrown(), "");
    const std::vector<LogLine> icon = {{"fatal", "getIconImageSequencePixelData : Caught unhandled exception while "
                                                 "getting the icon image sequence pixel data."}};
    EXPECT_EQ(takeLogLines(), icon);
    ASSERT_EQ(gBoxes.size(), 1u);
    // The box leaves out the prefix too, in step with the log line.
    EXPECT_EQ(gBoxes[0].text, "Fatal exception has occurred and the user should relaunch the application.\n"
                              "Error Code : getIconImageSequencePixelData.");
}

// To Java a handle is just a number, so a wrong one can be the address of some other object. The
// natives must recognise this by looking the address up, not by reading the memory behind it.
TEST_F(NativesJvmTest, OtherRendererObjectsAreNoRenderers) {
    // The address of a live presentation state, and of one already deleted.
    QNGrayscalePresentationState state;
    auto* gone = new QNGrayscalePresentationState();
    // The handle is made while the object still lives, as the value of a pointer may no longer be
    // used once its object is deleted.
    const jlong goneHandle = toJavaHandle(gone);
    // From here on the handle points to freed memory. Refusing it must not involve a read through
    // it.
    delete gone;
    for (jlong handle : {toJavaHandle(&state), goneHandle}) {
        // The live state is a local variable, so a native that took it for a renderer and deleted
        // it would free memory that never came from the heap.
        Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer(env(), nullptr, handle);
        // Taking the exception also clears it, which the next native call needs: most JNI
        // functions may not be called while one is pending.
        EXPECT_EQ(takeThrown(), "com.quorin.renderer.RendererException: Rastro::getBufferRenderer Invalid Renderer Instance.");
        // The answer beside the exception is the neutral one.
        EXPECT_EQ(Java_com_quorin_renderer_QuorinNativeRenderer_getPixelValue(env(), nullptr, handle, 0, 0), -1);
        EXPECT_EQ(takeThrown(), "com.quorin.renderer.RendererException: Rastro::getBufferRenderer Invalid Renderer Instance.");
    }
    // A refused handle is an ordinary renderer error and reaches Java as an exception. The box is
    // kept for the fatal path.
    EXPECT_TRUE(gBoxes.empty());
}

// A record that claims more rows than its pixels hold: the renderer made for it goes again, and a deleted
// renderer's handle is refused.
TEST_F(NativesJvmTest, AFailedModelLeavesNoRenderer) {
    LoadShippedDictionaries();
    // 256 pixels of one value; what they show does not matter here, only how many there are.
    std::vector<std::uint16_t> pixels(16 * 16, 100);
    rastro_test::DataSet dataSet;
    dataSet.text(0x0028, 0x0004, "MONOCHROME2", "CS").us(0x0028, 0x0010, 16).us(0x0028, 0x0011, 16)
        .us(0x0028, 0x0100, 16).us(0x0028, 0x0101, 12);
    Renderable record = rastro_test::Monochrome(pixels, 16, 16, 16, 12, false);
    // 17 rows of 16 columns claim 272 pixels where the vector holds 256, so the model has to be
    // refused before the last row is read.
    record.rows = 17;
    // Handed out as the bridge hands out its data objects and the decoding library its records.
    HandleRegistry::Add(dataSet.get(), HandleRegistry::DataObject);
    // Both objects live on the test's stack, so they are added without an owner or a deleter and
    // have to be removed again at the end.
    HandleRegistry::Add(&record, HandleRegistry::Record);
    const std::size_t registered = QNRendererRegistry::count();
    // The renderer has to exist before a model can be set on it, so this failure comes after it
    // was made. The answer is 0 and the exception gives the reason.
    EXPECT_EQ(Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRendererWithModel(
                  env(), nullptr, toJavaHandle(dataSet.get()), toJavaHandle(&record)),
              0);
    EXPECT_EQ(takeThrown(), "com.quorin.renderer.RendererException: "
                            "Rastro::QuorinNativeRenderer_createCanvasRendererWithModel Unable to set the image model.");
    // The half-made renderer has left the registry again. Java got no handle for it and so could
    // not delete it.
    EXPECT_EQ(QNRendererRegistry::count(), registered);

    // The same record with its true row count, 16 times 16 for 256 pixels. The success below shows
    // that the row count alone caused the refusal and that the failed try did no lasting harm to
    // the record or the data set.
    record.rows = 16;
    const jlong renderer = Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRendererWithModel(
        env(), nullptr, toJavaHandle(dataSet.get()), toJavaHandle(&record));
    ASSERT_NE(renderer, 0);
    EXPECT_EQ(QNRendererRegistry::count(), registered + 1);
    Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer(env(), nullptr, renderer);
    EXPECT_EQ(takeThrown(), "");
    EXPECT_EQ(QNRendererRegistry::count(), registered);
    // The same handle a second time. Its entry went with the first delete, so this call ends in an
    // exception instead of a double delete.
    Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer(env(), nullptr, renderer);
    EXPECT_EQ(takeThrown(), "com.quorin.renderer.RendererException: Rastro::getBufferRenderer Invalid Renderer Instance.");
    takeLogLines();
    // The registry holds bare addresses of locals. They must be taken out before the function
    // returns, or a later object at the same address could be mistaken for them.
    HandleRegistry::Remove(&record);
    HandleRegistry::Remove(dataSet.get());
}

// Data objects and records handed out as the DICOM bridge and the decoding library hand them out, freed by Java
// right after the renderer is made, round after round: the renderer's window query and thumbnail read them as if
// nothing had been freed (the first round, which frees nothing, is the control; AddressSanitizer watches), and
// they go when the renderer is deleted, not before and not later. A record keeps the data object whose pixels it
// borrows.
TEST_F(NativesJvmTest, WhatARendererShowsGoesWithTheRenderer) {
    LoadShippedDictionaries();
    // Static because the deleters below capture nothing and get just a pointer, so a plain local
    // counter would be out of their reach.
    static int gDataSetsGone = 0, gRecordsGone = 0;
    // 24 rows of 16 columns at 2 bytes a sample, 768 bytes.
    std::vector<std::uint8_t> pixels(24 * 16 * 2);
    // Even bytes are the low halves and odd bytes the high halves of the samples. The high half
    // stays below 16, so a sample fits in 12 bits: bytes 2 and 3 are 74 and 1, which read low byte
    // first make 256 + 74 = 330. The varied values make a wrong read show in the thumbnail.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i % 2 ? (i / 2) % 16 : i * 37);
    // The pattern for the rounds, which copy it and leave it unchanged: one unsigned sample per
    // pixel, 16 bits allocated, 12 stored, high bit 11.
    rastro_test::DataSet made;
    made.text(0x0028, 0x0004, "MONOCHROME2", "CS").us(0x0028, 0x0002, 1).us(0x0028, 0x0010, 24)
        .us(0x0028, 0x0011, 16).us(0x0028, 0x0100, 16).us(0x0028, 0x0101, 12).us(0x0028, 0x0102, 11)
        .us(0x0028, 0x0103, 0).raw(0x7FE0, 0x0010, pixels, "OW");
    const unsigned long registered = HandleRegistry::Count();
    std::vector<jint> control;
    // Order within a round: register the data set and its record, make the renderer, free both,
    // use the renderer, delete it. Round 0 puts the freeing last and so supplies the expected
    // picture.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        auto* dataSet = new DICOMDataObject(*made);
        // Hands the data set over to the registry together with the way to delete it. The test
        // must not delete it itself, and the counter tells when the registry did.
        HandleRegistry::AddOwned(dataSet, HandleRegistry::DataObject, dataSet, [](void* gone) {
            delete static_cast<DICOMDataObject*>(gone);
            ++gDataSetsGone;
        });
        auto filler = std::make_unique<RenderableFiller>();
        ASSERT_TRUE(filler->fill(*dataSet)) << filler->getFailure();
        // Makes sure the round tests the hard case. If the record had its own copy of the pixels,
        // freeing the data set early would prove nothing.
        ASSERT_TRUE(filler->borrowsDataSet());
        Renderable* record = filler->getRenderable();
        // The address registered is the record's, but what gets deleted is the filler that holds
        // it, so the record pointer was fetched before release() gave the filler away. Passing the
        // data set last ties it to the record, which borrows its pixels.
        ASSERT_TRUE(HandleRegistry::AddOwned(record, HandleRegistry::Record, filler.release(), [](void* gone) {
            delete static_cast<RenderableFiller*>(gone);
            ++gRecordsGone;
        }, false, dataSet));
        const jlong renderer = Java_com_quorin_renderer_QuorinNativeRenderer_createThumbnailRendererWithModel(
            env(), nullptr, toJavaHandle(dataSet), toJavaHandle(record));
        ASSERT_NE(renderer, 0);
        // The state before any freeing in this round; the checks after rendering compare with it
        // to show that nothing went too early.
        const int dataSetsGone = gDataSetsGone, recordsGone = gRecordsGone;
        if (round > 0) {
            // Free succeeds although the renderer still uses the object: it gives up Java's claim,
            // while the deletion waits for the renderer. The data set goes first, though the
            // record still points into its pixels.
            EXPECT_TRUE(HandleRegistry::Free(dataSet, HandleRegistry::DataObject));
            EXPECT_TRUE(HandleRegistry::Free(record, HandleRegistry::Record));
        }
        jintArray window = env()->NewIntArray(2);
        // The thumbnail asked for below is 12 by 8 with one byte per pixel, 96 bytes.
        jbyteArray thumbnail = env()->NewByteArray(12 * 8);
        EXPECT_TRUE(Java_com_quorin_renderer_QuorinNativeRenderer_getSystemGeneratedWindowLevel(env(), nullptr,
                                                                                              renderer, window));
        EXPECT_TRUE(Java_com_quorin_renderer_QuorinNativeRenderer_getRenderedPixelData(env(), nullptr, renderer, 12, 8,
                                                                                     thumbnail));
        EXPECT_EQ(takeThrown(), "");
        // The window's two numbers, then the 96 thumbnail bytes widened to jint, so that one
        // comparison covers both answers. Bytes above 127 turn negative, but they do so in the
        // control as well.
        std::vector<jint> shown(2 + 12 * 8);
        env()->GetIntArrayRegion(window, 0, 2, shown.data());
        std::vector<jbyte> bytes(12 * 8);
        env()->GetByteArrayRegion(thumbnail, 0, 12 * 8, bytes.data());
        std::copy(bytes.begin(), bytes.end(), shown.begin() + 2);
        // There is no return to Java between rounds that would release local references, so they
        // are dropped by hand; otherwise 50 rounds would pile up 100 of them.
        env()->DeleteLocalRef(window);
        env()->DeleteLocalRef(thumbnail);
        if (round == 0)
            control = shown;
        // Trivially true in round 0. From round 1 on it compares an answer read after the frees
        // with one read before any.
        EXPECT_EQ(shown, control);
        // Window query and thumbnail are done and both objects are still there, so the renderer
        // read live memory and not freed memory that happened to be intact.
        EXPECT_EQ(gDataSetsGone, dataSetsGone);
        EXPECT_EQ(gRecordsGone, recordsGone);
        // From round 1 on the renderer is the last to hold the two objects, and deleting it has to
        // delete them within this call.
        Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer(env(), nullptr, renderer);
        EXPECT_EQ(takeThrown(), "");
        // In the control round the renderer is gone first and Java's claim is the last one. The
        // data set is still needed by the record here, so it can go only once the record is freed
        // too.
        if (round == 0) {
            EXPECT_TRUE(HandleRegistry::Free(dataSet, HandleRegistry::DataObject));
            EXPECT_TRUE(HandleRegistry::Free(record, HandleRegistry::Record));
        }
        // One more than in the round before, 1 after round 0 and 50 after the last: a leak would
        // leave the count short and a double delete would push it over.
        EXPECT_EQ(gDataSetsGone, round + 1);
        EXPECT_EQ(gRecordsGone, round + 1);
    }
    // The rounds added two entries each, and none may be left over, not even one whose object was
    // already deleted.
    EXPECT_EQ(HandleRegistry::Count(), registered);
    takeLogLines();
}

} // namespace
