#include "rastro/natives/RastroNatives.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/MessageSink.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "tagcore/foundation/HandleRegistry.h"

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
    if (!env || env->ExceptionCheck())
        return;
    jclass type = env->FindClass(kRendererException);
    if (!type) {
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
    const std::string text =
        name + (native.blank ? " : " : ": ") + "Caught unhandled exception while " + native.activity + ".";
    fatal(env, text.c_str(), name.c_str());
}

QNRendererRegistry::Held getBufferRenderer(jlong theHandle) {
    if (theHandle == 0)
        throw QNException("Renderer Instance is null.", "Rastro", "getBufferRenderer");
    QNRendererRegistry::Held renderer = QNRendererRegistry::find(theHandle);
    if (!renderer || !IsRendererClass(renderer->getClassName()))
        throw QNException("Invalid Renderer Instance.", "Rastro", "getBufferRenderer");
    return renderer;
}

QNRendererRegistry::Held getRendererOfClass(jlong theHandle, const char* theClassName, const char* theMethod,
                                            const char* theText) {
    if (theHandle == 0)
        return {};
    QNRendererRegistry::Held renderer = QNRendererRegistry::find(theHandle);
    if (!renderer || std::strcmp(renderer->getClassName(), theClassName) != 0)
        throw QNException(theText, "Rastro", theMethod);
    return renderer;
}

DICOMDataObject* getDataObject(jlong theHandle, const char* theMethod) {
    if (theHandle == 0)
        return nullptr;
    auto* object = fromJavaHandle<DICOMDataObject>(theHandle);
    if (!HandleRegistry::Has(object, HandleRegistry::DataObject | HandleRegistry::SequenceItem))
        throw QNException("Invalid DICOMDataObject Instance.", "Rastro", theMethod);
    return object;
}

SequenceVR* getSequence(jlong theHandle, const char* theMethod) {
    if (theHandle == 0)
        return nullptr;
    auto* sequence = fromJavaHandle<SequenceVR>(theHandle);
    if (!HandleRegistry::Has(sequence, HandleRegistry::Sequence))
        throw QNException("Invalid SequenceVR Instance.", "Rastro", theMethod);
    return sequence;
}

void requireArgument(const void* theArgument, const char* theNative, const char* theName) {
    if (theArgument)
        return;
    const std::string text = std::string("Invalid Argument ") + theName + " == NULL.";
    throw QNException(text.c_str(), "Rastro", (std::string("QuorinNativeRenderer_") + theNative).c_str());
}

} // namespace RastroNatives
