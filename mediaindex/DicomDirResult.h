#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "mediaindex/DDRObject.h"
#include "tagcore/foundation/TCResult.h"

// The values read from and written to the Java result object. Without a Java object (native callers) the
// referenced files and study UIDs are kept here.
class DicomDirResult : public DDRObject {
public:
    DicomDirResult() : DDRObject("DicomDirResult") {}
    DicomDirResult(JNIEnv* env, jobject result);

    // Reads whether the location is the burner and, when it is, the staging folder; nothing for null.
    void updateMemberVariables(JNIEnv* env, jobject result);
    // Writes the result code, the system error and the message to the Java object, in that order. Here and
    // in the two below, a method of the Java object that throws raises DDRException "The Java method <name>
    // threw <exception>" (the Java exception cleared); a method the object lacks is skipped.
    void setJavaValues();
    void addReferencedFile(const std::string& path);
    void addStudyInstanceUID(const std::string& uid);

    TCResultCode GetResultCode() const { return itsResultCode; }
    void SetResultCode(TCResultCode code) { itsResultCode = code; }
    int GetSystemError() const { return itsSystemError; }
    void SetSystemError(int error) { itsSystemError = error; }
    const std::string& GetMessage() const { return itsMessage; }
    void SetMessage(const std::string& message) { itsMessage = message; }
    bool IsLocationBurner() const { return itsLocationBurner; }
    const std::string& GetBurnTempPath() const { return itsBurnTempPath; }
    void SetBurner(bool burner, const std::string& path) {
        itsLocationBurner = burner;
        itsBurnTempPath = path;
    }
    const std::vector<std::string>& GetReferencedFiles() const { return itsReferencedFiles; }
    const std::vector<std::string>& GetStudyInstanceUIDs() const { return itsStudyInstanceUIDs; }

private:
    void CallWithString(const char* method, const std::string& text);

    TCResultCode itsResultCode = static_cast<TCResultCode>(0);
    int itsSystemError = 0;
    std::string itsMessage;
    bool itsLocationBurner = false;
    std::string itsBurnTempPath;
    std::vector<std::string> itsReferencedFiles;
    std::vector<std::string> itsStudyInstanceUIDs;
    JNIEnv* itsEnv = nullptr;
    jobject itsJavaResult = nullptr;
};
