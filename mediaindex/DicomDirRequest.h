#pragma once

#include <jni.h>

#include <string>

#include "mediaindex/DDRObject.h"

// The values of the Java request object: the DICOMDIR's folder, the two switches (kept, unused) and the
// Java description of the records (a local reference of the current native call).
class DicomDirRequest : public DDRObject {
public:
    DicomDirRequest() : DDRObject("DicomDirRequest") {}
    DicomDirRequest(JNIEnv* env, jobject request);

    // Reads the values; nothing for a null object.
    void updateMemberVariables(JNIEnv* env, jobject request);

    const std::string& GetDDRLocation() const { return itsDDRLocation; }
    void SetDDRLocation(const std::string& location) { itsDDRLocation = location; }
    bool IsAnnotationIncluded() const { return itsAnnotationIncluded; }
    bool IsReportsIncluded() const { return itsReportsIncluded; }
    jobject GetDicomDirIOD() const { return itsDicomDirIOD; }

private:
    std::string itsDDRLocation;
    bool itsAnnotationIncluded = false;
    bool itsReportsIncluded = false;
    jobject itsDicomDirIOD = nullptr;
};
