/*
 * Turns Java handles into held objects, and failures into a Java exception or a logged fatal
 * message. The getters and requireArgument throw a QNException naming the calling method; run()
 * catches it around the native's body and passes its text to throwRendererException, while other
 * failures go to fatal(). A getter's answer must be kept as long as the object is used, because
 * the hold ends with it.
 */
#include "rastro/natives/RastroNatives.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/MessageSink.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/renderer/QNBufferRenderer.h"

namespace RastroNatives {

namespace {

const char* const kRendererException = "com/quorin/renderer/RendererException";
const char* const kRuntimeException = "java/lang/RuntimeException";

bool IsRendererClass(const char* theName) {
    static const char* const kClasses[] = {"QNBufferRenderer", "QNCanvasRenderer", "QNFileRenderer",
                                           "QNThumbnailRenderer"};
    for (const char* name : kClasses)
        if (std::strcmp(theName, name) == 0)
            return true;
    return false;
}

} // namespace

void throwRendererException(JNIEnv* env, const char* message) {
    // JNI does not allow FindClass or ThrowNew while an exception is pending, so this test has to
    // come first.
    if (!env || env->ExceptionCheck())
        return;
    jclass type = env->FindClass(kRendererException);
    if (!type) {
        // The failed lookup left its own exception pending, which must be cleared before the next
        // FindClass. If that one fails too, its exception stays pending and reaches Java.
        env->ExceptionClear();
        type = env->FindClass(kRuntimeException);
        if (!type)
            return;
    }
    env->ThrowNew(type, message ? message : "");
    env->DeleteLocalRef(type);
}

void fatal(JNIEnv* env, const char* fatalText, const char* boxName) {
    QNLog::writeLine(3, fatalText, env);
    MessageSink::showFatalError("Fatal Error", boxName, 200);
}

void fatal(JNIEnv* env, const Native& native) {
    const std::string name = std::string("QuorinNativeRenderer_") + native.name;
    // For renderInBuffer this gives "QuorinNativeRenderer_renderInBuffer : Caught unhandled
    // exception while rendering to a buffer."
    const std::string text =
        name + (native.blank ? " : " : ": ") + "Caught unhandled exception while " + native.activity + ".";
    fatal(env, text.c_str(), name.c_str());
}

QNRendererRegistry::Held getBufferRenderer(jlong theHandle) {
    if (theHandle == 0)
        throw QNException("Renderer Instance is null.", "Rastro", "getBufferRenderer");
    QNRendererRegistry::Held renderer = QNRendererRegistry::find(theHandle);
    // The empty test must stay first, as the class name is read through the holder.
    if (!renderer || !IsRendererClass(renderer->getClassName()))
        throw QNException("Invalid Renderer Instance.", "Rastro", "getBufferRenderer");
    return renderer;
}

QNRendererRegistry::Held getRendererOfClass(jlong theHandle, const char* theClassName, const char* theMethod,
                                            const char* theText) {
    if (theHandle == 0)
        return {};
    QNRendererRegistry::Held renderer = QNRendererRegistry::find(theHandle);
    // The match is exact: a QNFileRenderer handle is refused when QNCanvasRenderer is asked for,
    // although getBufferRenderer would accept it.
    if (!renderer || std::strcmp(renderer->getClassName(), theClassName) != 0)
        throw QNException(theText, "Rastro", theMethod);
    return renderer;
}

namespace {

// The object of a handle of the kinds, held; empty for 0; "Rastro::<method> <text>" for any other handle.
template <class T>
HeldObject<T> getHandled(jlong theHandle, unsigned theKinds, const char* theMethod, const char* theText) {
    if (theHandle == 0)
        return {};
    HeldObject<T> held(HandleRegistry::Find(fromJavaHandle<const void>(theHandle), theKinds));
    if (!held)
        throw QNException(theText, "Rastro", theMethod);
    return held;
}

} // namespace

HeldObject<DICOMDataObject> getDataObject(jlong theHandle, const char* theMethod) {
    // The two kinds are combined as bits, so one lookup accepts a data set of its own as well as a
    // sequence item.
    return getHandled<DICOMDataObject>(theHandle, HandleRegistry::DataObject | HandleRegistry::SequenceItem, theMethod,
                                       "Invalid DICOMDataObject Instance.");
}

HeldObject<SequenceVR> getSequence(jlong theHandle, const char* theMethod) {
    return getHandled<SequenceVR>(theHandle, HandleRegistry::Sequence, theMethod, "Invalid SequenceVR Instance.");
}

HeldObject<Renderable> getRenderable(jlong theHandle, const char* theMethod) {
    return getHandled<Renderable>(theHandle, HandleRegistry::Record, theMethod, "Invalid Renderable Instance.");
}

void requireArgument(const void* theArgument, const char* theNative, const char* theName) {
    if (theArgument)
        return;
    const std::string text = std::string("Invalid Argument ") + theName + " == NULL.";
    throw QNException(text.c_str(), "Rastro", (std::string("QuorinNativeRenderer_") + theNative).c_str());
}

} // namespace RastroNatives
