/*
 * Carries the outcome of a DICOMDIR operation from native code to a Java result object.
 * Construction reads the burner settings and keeps the environment and the object's reference for
 * later writes. The code, system error and message stay in members until setJavaValues sends them,
 * while files and study UIDs go to Java as they are added. The kept handles are good only on the
 * thread and during the native call that supplied them.
 */
#include "mediaindex/DicomDirResult.h"

#include "mediaindex/JavaHelpers.h"
#include "mediaindex/logbridge/JniLocalRef.h"

DicomDirResult::DicomDirResult(JNIEnv* env, jobject result) : DDRObject("DicomDirResult") {
    updateMemberVariables(env, result);
}

void DicomDirResult::updateMemberVariables(JNIEnv* env, jobject result) {
    Guarded("updateMemberVariables",
            "Error while constrcting the DicomDirResult object using the values obtained through the java handle",
            [&] {
                if (!env || !result)
                    return;
                // With a null argument both members stay null, and the writing methods then make
                // no Java call.
                itsEnv = env;
                itsJavaResult = result;
                JniLocalRef resultClass(env, env->GetObjectClass(result));
                jclass cls = resultClass.cls();
                if (!cls)
                    return;
                itsLocationBurner = GetBooleanFromJava(env, result, cls, "isLocationBurner");
                // Without a burner the path is not asked for and keeps what it held.
                if (itsLocationBurner)
                    itsBurnTempPath = GetStringFromJava(env, result, cls, "getBurnTempPath");
            });
}

namespace {

// Calls a method of the result with one argument; a missing method is skipped. What the method throws
// raises DDRException "The Java method <name> threw <exception>" (the Java exception cleared).
template <class Argument>
void CallSetter(JNIEnv* env, jobject object, const char* name, const char* signature, Argument argument) {
    JniLocalRef resultClass(env, env->GetObjectClass(object));
    if (!resultClass.cls())
        return;
    jmethodID method = env->GetMethodID(resultClass.cls(), name, signature);
    if (!method) {
        // The failed look-up leaves an error pending, and further JNI calls must not run with it.
        env->ExceptionClear();
        return;
    }
    // The argument passes through C varargs unchecked, so its type must match the signature: a
    // jint for (I)V, a reference for a String.
    env->CallVoidMethod(object, method, argument);
    RaiseIfJavaThrew(env, name);
}

// A Java string of the text for a call of the method; a string the VM cannot make fails that call.
jstring NewJavaString(JNIEnv* env, const std::string& text, const char* method) {
    jstring value = env->NewStringUTF(ToJavaUTF(text).c_str());
    if (!value)
        RaiseIfJavaThrew(env, method);
    // Null gets this far only when the VM reported no exception, so callers still test for it.
    return value;
}

} // namespace

void DicomDirResult::setJavaValues() {
    Guarded("setJavaValues", "Error while setting the results values back to java using the handle", [&] {
        if (!itsEnv || !itsJavaResult)
            return;
        // A setter that throws stops the ones after it: if setSystemError throws, the message is
        // never sent.
        CallSetter(itsEnv, itsJavaResult, "setTCResultCode", "(I)V", static_cast<jint>(itsResultCode));
        CallSetter(itsEnv, itsJavaResult, "setSystemError", "(I)V", static_cast<jint>(itsSystemError));
        JniLocalRef message(itsEnv, NewJavaString(itsEnv, itsMessage, "setMessage"));
        if (message.get())
            CallSetter(itsEnv, itsJavaResult, "setMessage", "(Ljava/lang/String;)V", message.get());
    });
}

void DicomDirResult::CallWithString(const char* method, const std::string& text) {
    if (!itsEnv || !itsJavaResult)
        return;
    // Freed after each call, so a long list of files does not pile up local references.
    JniLocalRef value(itsEnv, NewJavaString(itsEnv, text, method));
    if (value.get())
        CallSetter(itsEnv, itsJavaResult, method, "(Ljava/lang/String;)V", value.get());
}

void DicomDirResult::addReferencedFile(const std::string& path) {
    try {
        // Java comes first: if its method throws, the path is not added to the vector.
        CallWithString("addReferencedFile", path);
        itsReferencedFiles.push_back(path);
    } catch (...) {
        LogFatal("addReferencedFile : Caught unhandled exception while adding reference file.");
        throw;
    }
}

void DicomDirResult::addStudyInstanceUID(const std::string& uid) {
    try {
        // Duplicates are not filtered: a UID added twice is sent and kept twice.
        CallWithString("addStudyInstanceUID", uid);
        itsStudyInstanceUIDs.push_back(uid);
    } catch (...) {
        LogFatal("addStudyInstanceUID : Caught unhandled exception while adding Study Instance UID.");
        throw;
    }
}
