// Natives of com.quorin.renderer.RastroProbe: each drives the renderer's classes the way the renderer's own
// natives do, in a library compiled with the renderer's sources and its own copy of the log bridge.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>

#include "rastro/base/QNException.h"
#include "rastro/base/QNObject.h"
#include "rastro/desktop/DesktopStandIn.h"
#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyProcessor.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/java/QNUtil.h"
#include "rastro/system/QNMouseHook.h"
#include "tests/support/JniText.h"

namespace {

// A QNObject whose class name is chosen at run time, so that a probe can log under the name of any
// renderer class without building that class.
class ProbeObject : public QNObject {
public:
    explicit ProbeObject(const std::string& name) { setClassName(name.c_str()); }
};

// Gives the edges as left, top, right, bottom without spaces, for example (-5,10,35,30).
std::string AreaText(const RECT& area) {
    return "(" + std::to_string(area.left) + "," + std::to_string(area.top) + "," +
           std::to_string(area.right) + "," + std::to_string(area.bottom) + ")";
}

// The class of an object for the getters (null for no object), as a local reference.
jclass ClassOf(JNIEnv* env, jobject object) {
    // GetObjectClass must not be given null, so a null object yields a null class and both reach
    // the QNUtil call as they are.
    return object ? env->GetObjectClass(object) : nullptr;
}

} // namespace

extern "C" {

// The Java VM binds these natives by their exported names, which spell out package, class and
// method. Renaming either side alone breaks the link, and the C linkage keeps the names unmangled.
JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_log(JNIEnv* env, jclass, jstring className, jint level,
                                                              jstring text) {
    // The text is an argument and not the format, so a percent sign in it is logged as it stands.
    // The temporary strings last until the log call has returned.
    ProbeObject(JniText(env, className)).log(level, "probe : %s", JniText(env, text).c_str());
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_logFileName(JNIEnv* env, jclass, jstring fileName) {
    ProbeObject("QNStudyGSPSContainer").logError("save : Failed to write %s", JniText(env, fileName).c_str());
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_logScale(JNIEnv*, jclass, jdouble scale) {
    // The %f conversion writes six decimals, with the decimal separator of the C locale in force.
    ProbeObject("QNZoomPanProcessor").logInfo("apply : scale %f", scale);
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_processLocaleNumber(JNIEnv* env, jclass,
                                                                                  jdouble value) {
    char text[64];
    // Formats with the C library on purpose, as the result shows which decimal separator the
    // process locale uses: 1.5 becomes 1.5 or 1,5. A number too long for the buffer is cut to 63
    // characters.
    std::snprintf(text, sizeof text, "%.1f", value);
    return env->NewStringUTF(text);
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_exceptionText(JNIEnv* env, jclass, jstring message,
                                                                            jstring className, jstring method) {
    // The exception is only built, never thrown, to read the text it composes from its three
    // parts. NewStringUTF makes a Java string of its own, which outlives it.
    QNException thrown(JniText(env, message).c_str(), JniText(env, className).c_str(), JniText(env, method).c_str());
    return env->NewStringUTF(thrown.why());
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_createImage(JNIEnv* env, jclass, jint width,
                                                                          jint height, jint model) {
    // A C++ exception must not run through the JNI boundary into the VM, so a refusal comes back
    // as its text, and null means that the image was made.
    try {
        // The image is owned only to be freed at once. The cast does not check the model, so
        // create receives whatever number Java passed.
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
    // Starts zeroed, so the fields not set below hold 0 rather than leftover stack contents.
    MSLLHOOKSTRUCT event{};
    event.pt = POINT{x, y};
    // For a wheel message the movement is carried in the high word of mouseData, hence the value's
    // position; the low word stays zero.
    event.mouseData = 0x00780000;
    return DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEWHEEL, event).passedOn ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_RastroProbe_exitWindowsEx(JNIEnv*, jclass, jint flags,
                                                                             jint reason) {
    return exitWindowsEx(flags, reason) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_RastroProbe_cacheJavaIDs(JNIEnv* env, jclass) {
    try {
        QNUtil::cacheJavaIDs(env);
    } catch (const QNException& e) {
        // A Java exception already pending is kept as the more exact cause, and FindClass and
        // ThrowNew may not be called while one is. Otherwise the C++ text is carried over in a
        // RuntimeException.
        if (!env->ExceptionCheck())
            env->ThrowNew(env->FindClass("java/lang/RuntimeException"), e.why());
        // Java does not see this value, because the pending exception is raised as soon as the
        // native returns.
        return 0;
    }
    // Counts the slots that hold an ID after a successful caching, so Java can compare the number
    // with the one it expects.
    jint filled = 0;
    QNUtil::javaIDs().forEachSlot(
        [&](const char*, const char*, bool isFilled) { filled += isFilled ? 1 : 0; });
    return filled;
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_RastroProbe_callIntMethod(JNIEnv* env, jclass, jobject object,
                                                                          jstring method) {
    // Kept in a local so that the pointer from c_str() stays valid during the call.
    std::string name = JniText(env, method);
    return QNUtil::callIntMethod(env, ClassOf(env, object), object, name.c_str());
}

// Hands back the converted text as raw bytes, because a Java string would decode them again and
// hide the encoding that toRWCString chose.
JNIEXPORT jbyteArray JNICALL Java_com_quorin_renderer_RastroProbe_textBytes(JNIEnv* env, jclass,
                                                                            jobject text) {
    RWCString bytes = QNUtil::toRWCString(env, text);
    auto length = static_cast<jsize>(bytes.length());
    jbyteArray array = env->NewByteArray(length);
    // NewByteArray gives null with an OutOfMemoryError pending when it fails. The null is then
    // returned and Java sees the error.
    if (array)
        env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_RastroProbe_callStringSetter(JNIEnv* env, jclass,
                                                                             jobject object, jstring method,
                                                                             jbyteArray text) {
    std::string name = JniText(env, method);
    // A null array counts as empty text, since GetArrayLength may not be called on null.
    jsize length = text ? env->GetArrayLength(text) : 0;
    // Sized beforehand, because GetByteArrayRegion copies into memory that must already be there.
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        env->GetByteArrayRegion(text, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
    // Passes the length along with the bytes, so a zero byte inside the text does not end it
    // early.
    QNUtil::callStringSetter(env, ClassOf(env, object), object, name.c_str(),
                             RWCString(bytes.data(), bytes.size()));
}

// Writes one line for each glass in fixed order, with none for a glass that could not be read.
// Three null glasses give none three times, and the last line has no line break.
JNIEXPORT jstring JNICALL Java_com_quorin_renderer_RastroProbe_describeGlasses(
    JNIEnv* env, jclass, jobject magnifyGlass, jobject hotLight, jobject binocular, jobject overlay) {
    std::string text;
    // The glass belongs to the if statement and is freed at its end, after its text has been
    // copied into the result.
    if (auto magnifier = QNMagnifyProcessor::getMagnifyGlass(env, magnifyGlass, overlay))
        text += std::string("magnifier ") + magnifier->toString().data() + " invert " +
                std::to_string(magnifier->invert) + " interpolation " +
                std::to_string(magnifier->interpolation) + "\n";
    else
        text += "none\n";
    if (auto hotlight = QNHotlight::getMaskGlass(env, hotLight, overlay))
        text += "hotlight shape " + std::to_string(hotlight->getMaskShape()) + " mask " +
                AreaText(hotlight->getMaskArea()) + " image " + AreaText(hotlight->getImageArea()) +
                " window " + std::to_string(hotlight->getWindow()) + " level " +
                std::to_string(hotlight->getLevel()) + "\n";
    else
        text += "none\n";
    if (auto glass = QNBinocular::getMaskGlass(env, binocular, overlay))
        text += "binocular shape " + std::to_string(glass->getMaskShape()) + " mask " +
                AreaText(glass->getMaskArea());
    else
        text += "none";
    // NewStringUTF may not be called while an exception is pending, so null is returned and the
    // exception reaches the Java caller instead of a partial description.
    return env->ExceptionCheck() ? nullptr : env->NewStringUTF(text.c_str());
}

} // extern "C"
