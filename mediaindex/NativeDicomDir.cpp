// The natives of com.quorin.dicomdir.NativeDicomDir. Each makes its objects afresh for the call and deletes
// them however it ends. A toolkit or library exception becomes a DicomDirException in Java; anything else is
// logged as fatal and shown to the user in the fatal-error box, and the native answers false. No native
// exception reaches the Java VM. A read that a method of the Java result stopped by throwing answers false,
// the reason in the result.
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "com_quorin_dicomdir_NativeDicomDir.h"
#include "mediaindex/DicomDir.h"
#include "mediaindex/DicomDirData.h"
#include "mediaindex/DicomDirRequest.h"
#include "mediaindex/DicomDirResult.h"
#include "mediaindex/JavaHelpers.h"
#include "mediaindex/logbridge/NativeLogBridge.h"
#include "platform/os/MessageSink.h"

namespace {

void LogNativeDicomDir(int level, const char* format, const char* argument) {
    char message[512];
    std::snprintf(message, sizeof message, format, argument);
    LogFormatted(level, "NativeDicomDir_%s", message);
}

void ShowFatalErrorBox(const char* nativeName) { MessageSink::showFatalError("Fatal Error", nativeName, 200); }

void ThrowDicomDirException(JNIEnv* env, const ExceptionBase& e) {
    jclass thrown = env->FindClass("com/quorin/dicomdir/DicomDirException");
    if (!thrown)
        return; // the failed look-up's error is what reaches Java
    env->ThrowNew(thrown, ToJavaUTF(e.why()).c_str());
    env->DeleteLocalRef(thrown);
}

// Runs a native's body under the boundary's rules.
template <class Body>
jboolean AtBoundary(JNIEnv* env, const char* name, const char* fixedText, jboolean onException, Body&& body) {
    char caught[128];
    try {
        return body();
    } catch (const ExceptionBase& e) {
        std::snprintf(caught, sizeof caught, "%s : Caught exception %%s.", name);
        LogNativeDicomDir(2, caught, e.why());
        ThrowDicomDirException(env, e);
        return onException;
    } catch (...) {
        std::snprintf(caught, sizeof caught, "%s : Caught unhandled exception %%s", name);
        LogNativeDicomDir(3, caught, fixedText);
        ShowFatalErrorBox(name);
        return JNI_FALSE;
    }
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeDicomDir_isLocationOpticalDrive(JNIEnv* env, jobject,
                                                                                        jobject request) {
    return AtBoundary(env, "isLocationOpticalDrive", "Error while checking the drive type", JNI_FALSE, [&] {
        auto dicomDir = std::make_unique<DicomDir>();
        auto nativeRequest = std::make_unique<DicomDirRequest>(env, request);
        return dicomDir->IsLocationOpticalDrive(nativeRequest.get()) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeDicomDir_createDicomDir(JNIEnv* env, jobject,
                                                                                jobject request, jobject result) {
    return AtBoundary(env, "createDicomDir", "Error while creating the dicomdir file", JNI_TRUE, [&] {
        auto dicomDir = std::make_unique<DicomDir>();
        auto nativeRequest = std::make_unique<DicomDirRequest>(env, request);
        auto nativeResult = std::make_unique<DicomDirResult>(env, result);
        {
            DicomDirData records(env, nativeRequest->GetDicomDirIOD());
            dicomDir->CreateDicomDir(&records, nativeRequest.get(), nativeResult.get());
        }
        nativeResult->setJavaValues();
        return JNI_TRUE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeDicomDir_getReferencedFiles(JNIEnv* env, jobject,
                                                                                    jobject request, jobject result,
                                                                                    jstring studyInstanceUID) {
    return AtBoundary(env, "getReferencedFiles", "Error while getting the referenced files list", JNI_TRUE, [&] {
        auto dicomDir = std::make_unique<DicomDir>();
        auto nativeRequest = std::make_unique<DicomDirRequest>(env, request);
        auto nativeResult = std::make_unique<DicomDirResult>(env, result);
        const std::string uid = JavaStringToNative(env, studyInstanceUID);
        const bool finished = dicomDir->GetReferencedFiles(nativeRequest.get(), nativeResult.get(), uid);
        nativeResult->setJavaValues();
        return finished ? JNI_TRUE : JNI_FALSE;
    });
}

} // extern "C"
