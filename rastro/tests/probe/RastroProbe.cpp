// Natives of com.quorin.renderer.RastroProbe: each drives the renderer's classes the way the renderer's own
// natives do, in a library compiled with the renderer's sources and its own copy of the log bridge.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>

#include "rastro/base/QNException.h"
#include "rastro/base/QNObject.h"
#include "rastro/desktop/DesktopStandIn.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/system/QNMouseHook.h"
#include "tests/support/JniText.h"

namespace {

class ProbeObject : public QNObject {
public:
    explicit ProbeObject(const std::string& name) { setClassName(name.c_str()); }
};

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_log(JNIEnv* env, jclass, jstring className, jint level,
                                                              jstring text) {
    ProbeObject(JniText(env, className)).log(level, "probe : %s", JniText(env, text).c_str());
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_logFileName(JNIEnv* env, jclass, jstring fileName) {
    ProbeObject("QNStudyGSPSContainer").logError("save : Failed to write %s", JniText(env, fileName).c_str());
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_logScale(JNIEnv*, jclass, jdouble scale) {
    ProbeObject("QNZoomPanProcessor").logInfo("apply : scale %f", scale);
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_processLocaleNumber(JNIEnv* env, jclass,
                                                                                  jdouble value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return env->NewStringUTF(text);
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_exceptionText(JNIEnv* env, jclass, jstring message,
                                                                            jstring className, jstring method) {
    QNException thrown(JniText(env, message).c_str(), JniText(env, className).c_str(), JniText(env, method).c_str());
    return env->NewStringUTF(thrown.why());
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_createImage(JNIEnv* env, jclass, jint width,
                                                                          jint height, jint model) {
    try {
        std::unique_ptr<QNImage> image(QNProcessor::create(width, height, static_cast<QNCOLORMODEL>(model), false));
        return nullptr;
    } catch (const QNException& e) {
        return env->NewStringUTF(e.why());
    }
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_registerMouseHookAndMonitor(JNIEnv*, jclass) {
    registerAndMonitor();
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_RastroProbe_unRegisterMouseHook(JNIEnv*, jclass) {
    return unRegisterMouseHook();
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_RastroProbe_installedHookCount(JNIEnv*, jclass) {
    return DesktopStandIn::installedHookCount();
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_RastroProbe_injectWheel(JNIEnv*, jclass, jint x, jint y) {
    MSLLHOOKSTRUCT event{};
    event.pt = POINT{x, y};
    event.mouseData = 0x00780000;
    return DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEWHEEL, event).passedOn ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_RastroProbe_exitWindowsEx(JNIEnv*, jclass, jint flags,
                                                                             jint reason) {
    return exitWindowsEx(flags, reason) ? JNI_TRUE : JNI_FALSE;
}

} // extern "C"
