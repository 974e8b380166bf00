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
                itsEnv = env;
                itsJavaResult = result;
                JniLocalRef resultClass(env, env->GetObjectClass(result));
                jclass cls = resultClass.cls();
                if (!cls)
                    return;
                itsLocationBurner = GetBooleanFromJava(env, result, cls, "isLocationBurner");
                if (itsLocationBurner)
                    itsBurnTempPath = GetStringFromJava(env, result, cls, "getBurnTempPath");
            });
}

namespace {

// Calls a method of the result with one argument; a missing method is skipped, what it throws is cleared.
template <class Argument>
void CallSetter(JNIEnv* env, jobject object, const char* name, const char* signature, Argument argument) {
    jclass cls = env->GetObjectClass(object);
    if (!cls)
        return;
    jmethodID method = env->GetMethodID(cls, name, signature);
    env->DeleteLocalRef(cls);
    if (!method) {
        env->ExceptionClear();
        return;
    }
    env->CallVoidMethod(object, method, argument);
    env->ExceptionClear();
}

} // namespace

void DicomDirResult::setJavaValues() {
    Guarded("setJavaValues", "Error while setting the results values back to java using the handle", [&] {
        if (!itsEnv || !itsJavaResult)
            return;
        CallSetter(itsEnv, itsJavaResult, "setTCResultCode", "(I)V", static_cast<jint>(itsResultCode));
        CallSetter(itsEnv, itsJavaResult, "setSystemError", "(I)V", static_cast<jint>(itsSystemError));
        jstring message = itsEnv->NewStringUTF(ToJavaUTF(itsMessage).c_str());
        if (!message) {
            itsEnv->ExceptionClear();
            return;
        }
        CallSetter(itsEnv, itsJavaResult, "setMessage", "(Ljava/lang/String;)V", message);
        itsEnv->DeleteLocalRef(message);
    });
}

void DicomDirResult::CallWithString(const char* method, const std::string& text) {
    if (!itsEnv || !itsJavaResult)
        return;
    jstring value = itsEnv->NewStringUTF(ToJavaUTF(text).c_str());
    if (!value) {
        itsEnv->ExceptionClear();
        return;
    }
    CallSetter(itsEnv, itsJavaResult, method, "(Ljava/lang/String;)V", value);
    itsEnv->DeleteLocalRef(value);
}

void DicomDirResult::addReferencedFile(const std::string& path) {
    try {
        itsReferencedFiles.push_back(path);
        CallWithString("addReferencedFile", path);
    } catch (...) {
        LogFatal("addReferencedFile : Caught unhandled exception while adding reference file.");
        throw;
    }
}

void DicomDirResult::addStudyInstanceUID(const std::string& uid) {
    try {
        itsStudyInstanceUIDs.push_back(uid);
        CallWithString("addStudyInstanceUID", uid);
    } catch (...) {
        LogFatal("addStudyInstanceUID : Caught unhandled exception while adding Study Instance UID.");
        throw;
    }
}
