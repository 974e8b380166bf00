#pragma once

#include <jni.h>

#include <stdexcept>

#include "rastro/natives/QNNativeFaults.h"
#include "rastro/natives/QNRendererRegistry.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/HandleRegistry.h"

class DICOMDataObject;
class SequenceVR;
struct Renderable;

// What the natives of com.quorin.renderer.QuorinNativeRenderer share: how a failure crosses into Java, the
// fatal path, and the handle check.
namespace RastroNatives {

// A native as its failures name it: its name after "QuorinNativeRenderer_", the activity of its fatal text,
// and whether that text has a blank before its colon.
struct Native {
    const char* name;
    const char* activity;
    bool blank = true;
};

// Throws com/quorin/renderer/RendererException with exactly the message (java/lang/RuntimeException when
// the class is missing). Nothing is thrown while a Java exception is pending: that one reaches Java.
void throwRendererException(JNIEnv* env, const char* message);

// The fatal path of a failure nobody foresaw: the fatal text logged at fatal level, then the message box
// "Fatal exception has occurred and the user should relaunch the application.\nError Code : <name>."
// (caption "Fatal Error") shown through the message sink.
void fatal(JNIEnv* env, const char* fatalText, const char* boxName);
void fatal(JNIEnv* env, const Native& native);

// Runs a native's body: a toolkit or renderer exception becomes RendererException with its message, any
// other failure takes the fatal path; either way the neutral result is answered. Nothing leaves.
template <class R, class Body> R run(JNIEnv* env, const Native& native, R neutral, Body&& body) {
    try {
        if (QNNativeFaults::take())
            throw std::runtime_error("unexpected failure forced by a test");
        return body();
    } catch (const ExceptionBase& caught) {
        throwRendererException(env, caught.why());
    } catch (...) {
        fatal(env, native);
    }
    return neutral;
}

template <class Body> void runVoid(JNIEnv* env, const Native& native, Body&& body) {
    run(env, native, 0, [&] {
        body();
        return 0;
    });
}

// The common handle check: 0 raises "Rastro::getBufferRenderer Renderer Instance is null.", a handle that
// names no live renderer (or one of another class) "Rastro::getBufferRenderer Invalid Renderer Instance.".
// The renderer is held (alive and locked) until the answer goes.
QNRendererRegistry::Held getBufferRenderer(jlong theHandle);

// The renderer of the handle when it is of exactly the class, held; 0 gives an empty answer. Any other handle
// raises the text for the method ("Rastro::<method> <text>").
QNRendererRegistry::Held getRendererOfClass(jlong theHandle, const char* theClassName, const char* theMethod,
                                            const char* theText);

// The data set of a handle the DICOM bridge handed out (an object it made or an item of a sequence), held for
// the call, or empty for 0. Any other handle (freed, foreign, of another kind) raises "Rastro::<method> Invalid
// DICOMDataObject Instance." without being read.
HeldObject<DICOMDataObject> getDataObject(jlong theHandle, const char* theMethod);
// The same for a sequence element handed out by getSequenceVR ("Invalid SequenceVR Instance.").
HeldObject<SequenceVR> getSequence(jlong theHandle, const char* theMethod);
// The same for a decoded-pixel record handed out by the decoding library ("Invalid Renderable Instance.").
HeldObject<Renderable> getRenderable(jlong theHandle, const char* theMethod);

// Arguments Java must not leave out: null raises "Rastro::QuorinNativeRenderer_<native> Invalid Argument
// <name> == NULL.".
void requireArgument(const void* theArgument, const char* theNative, const char* theName);

} // namespace RastroNatives
