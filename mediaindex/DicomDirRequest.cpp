/*
 * Copies the values of a Java request into native members through its getters, so that later
 * native code reads the folder and the two switches without JNI calls.
 */
#include "mediaindex/DicomDirRequest.h"

#include "mediaindex/JavaHelpers.h"
#include "mediaindex/logbridge/JniLocalRef.h"

DicomDirRequest::DicomDirRequest(JNIEnv* env, jobject request) : DDRObject("DicomDirRequest") {
    updateMemberVariables(env, request);
}

void DicomDirRequest::updateMemberVariables(JNIEnv* env, jobject request) {
    Guarded("updateMemberVariables",
            "Error while constrcting the DicomDirRequest object using the values obtained through the java handle",
            [&] {
                if (!env || !request)
                    return;
                JniLocalRef requestClass(env, env->GetObjectClass(request));
                jclass cls = requestClass.cls();
                if (!cls)
                    return;
                // A getter that throws ends the reading here, so the members after it keep the
                // values they had.
                itsDDRLocation = GetStringFromJava(env, request, cls, "getDDRLocation");
                itsAnnotationIncluded = GetBooleanFromJava(env, request, cls, "isAnnotationIncluded");
                itsReportsIncluded = GetBooleanFromJava(env, request, cls, "isReportsIncluded");
                // This reference is not wrapped in a JniLocalRef because the member has to outlive
                // this block; it ends with the native call.
                itsDicomDirIOD = GetObjectFromJava(env, request, cls, "getDicomDirIOD",
                                                   ConcatStrings("()L", "com/quorin/dicomdir/DicomDirIOD", ";").c_str());
            });
}
