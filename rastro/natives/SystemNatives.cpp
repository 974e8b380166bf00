// The natives of com.quorin.renderer.QuorinNativeRenderer for the library as a whole: set-up, caches, the
// icon of a data set and the desktop services.
#include <jni.h>

#include <stdexcept>
#include <string>

#include "com_quorin_renderer_QuorinNativeRenderer.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/java/QNUtil.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/natives/RastroNatives.h"
#include "rastro/presentation/QNPresentationState.h"
#include "rastro/renderer/QNThumbnailRenderer.h"
#include "rastro/system/QNMouseHook.h"
#include "tagcore/datamodel/DICOMDataObject.h"

using RastroNatives::run;
using RastroNatives::runVoid;

namespace {

// The br marks are HTML line breaks, so the text is meant for a display that renders HTML.
// getPerformanceInfo hands it to Java unchanged.
const char* const kPerformanceInfo =
    "To get the rendering engine performance information rebuild and replace the Rastro.dll by updating the "
    "macro QNR_MEASURE_EXECUTION_TIME to 1.<br><br>Note: The macro QNR_MEASURE_EXECUTION_TIME is present in the "
    "QNCommon file.";

// The version of the tissue edges the body-part natives store.
constexpr jint kEdgeDetectorVersion = 8;

} // namespace

extern "C" {

// Both calls share one guard, so if the first throws, the second does not run and its class has no
// identifiers cached by this call.
JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_initRenderer(JNIEnv* env, jclass) {
    runVoid(env, {"initRenderer", "initialising the renderer"}, [&] {
        QNPresentationState::cacheJavaIDs(env);
        QNUtil::cacheJavaIDs(env);
    });
}

// The jint is left unnamed because nothing reads it: removing one study calls for the lookup table
// cache to be freed, with no study passed on to pick out entries.
JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_studyRemoved(JNIEnv* env, jclass, jint) {
    runVoid(env, {"studyRemoved", "trying to clear and destroy the Lookup table Hash Dictionary"},
            [&] { QNLUTCache::freeLUTCache(); });
}

// JNI_FALSE has two meanings here. Without an exception it says there is no icon item, or that the
// thumbnail renderer could not deliver the pixels; after one of the catch blocks it is only a
// filler value.
JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getIconImageSequencePixelData(
    JNIEnv* env, jclass, jlong dataObject, jint width, jint height, jbyteArray pixels) {
    const char* const method = "getIconImageSequencePixelData";
    try {
        // A std::runtime_error does not derive from ExceptionBase, so this throw passes the first
        // handler and exercises the catch-all one.
        if (QNNativeFaults::take())
            throw std::runtime_error("unexpected failure forced by a test");
        // The handle is tested and resolved before the pixel array, so when both are missing the
        // error names aDDO.
        if (!dataObject)
            throw QNException("Invalid Argument aDDO == NULL.", "Rastro", method);
        // object stays in scope until the return, so what it holds remains available while item,
        // obtained from it, is being read.
        const auto object = RastroNatives::getDataObject(dataObject, method);
        if (!pixels)
            throw QNException("Invalid Argument thePixels == NULL.", "Rastro", method);
        // The item is a plain pointer that is not deleted here. Null is an ordinary answer for a
        // data set without an icon and raises nothing.
        DICOMDataObject* item = QNThumbnailRenderer::getIconImageSequenceItemDDO(object.get());
        if (!item)
            return JNI_FALSE;
        return QNThumbnailRenderer::getIconImageSequencePixelData(env, item, width, height, pixels) ? JNI_TRUE
                                                                                                    : JNI_FALSE;
    } catch (const ExceptionBase& caught) {
        // Logging comes before the Java exception is raised because writeLine also receives env,
        // and JNI forbids most calls while an exception is pending.
        QNLog::writeLine(2, (std::string("getIconImageSequencePixelData : Caught exception ") + caught.why() + ".").c_str(),
                         env);
        RastroNatives::throwRendererException(env, caught.why());
    } catch (...) {
        RastroNatives::fatal(env,
                             "getIconImageSequencePixelData : Caught unhandled exception while getting the icon image "
                             "sequence pixel data.",
                             method);
    }
    // Reached only from the two handlers, since the try block returns or throws on each of its
    // paths.
    return JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getBodyPartEdgeDetectorVersion(JNIEnv*, jclass) {
    return kEdgeDetectorVersion;
}

// The null jstring is the fallback value for run. NewStringUTF can itself answer null when the JVM
// is out of memory, so Java may see null in either case.
JNIEXPORT jstring JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getPerformanceInfo(JNIEnv* env, jclass) {
    return run(env, {"getPerformanceInfo", "getting the performance information", false}, jstring{nullptr},
               [&] { return env->NewStringUTF(kPerformanceInfo); });
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_resetPerformanceInfo(JNIEnv*, jclass) {}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_clipCursor(JNIEnv* env, jclass, jint left,
                                                                                  jint top, jint right,
                                                                                  jint bottom) {
    // Inside the lambda, clipCursor is the desktop function and not this native, whose name has
    // the long Java prefix. A refusal and the fallback both reach Java as JNI_FALSE.
    return run(env, {"clipCursor", "clipping the cursor"}, jboolean{JNI_FALSE},
               [&] { return clipCursor(left, top, right, bottom) ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_registerMouseHookAndMonitor(JNIEnv* env,
                                                                                               jclass) {
    // The body and the fallback both give 0, so the number cannot tell Java whether the hook was
    // installed.
    return run(env, {"registerMouseHookAndMonitor", "monitoring the mouse hook"}, jint{0}, [] {
        registerAndMonitor();
        return jint{0};
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_unRegisterMouseHook(JNIEnv* env, jclass) {
    // The braces in jint{...} make the compiler reject a narrowing conversion, should the hook
    // function's return type ever change to a wider one.
    return run(env, {"unRegisterMouseHook", "unregistering the mouse hook"}, jint{0},
               [] { return jint{unRegisterMouseHook()}; });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_exitWindowsEx(JNIEnv* env, jclass,
                                                                                     jint flags, jint reason) {
    return run(env, {"exitWindowsEx", "shutting down the system"}, jboolean{JNI_FALSE},
               [&] { return exitWindowsEx(flags, reason) ? JNI_TRUE : JNI_FALSE; });
}

} // extern "C"
