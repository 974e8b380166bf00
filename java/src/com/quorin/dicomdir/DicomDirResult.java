package com.quorin.dicomdir;

import java.util.ArrayList;
import java.util.List;

/**
 * What the DICOMDIR library answers: the toolkit's result code, the system error and a message, the files a
 * DICOMDIR references with their studies; and, going in, whether the DICOMDIR goes to the burner's staging
 * folder.
 */
public class DicomDirResult {
    public boolean locationBurner;
    public String burnTempPath;
    public int tcResultCode;
    public int systemError;
    public String message;
    public final List<String> referencedFiles = new ArrayList<>();
    public final List<String> studyInstanceUIDs = new ArrayList<>();

    public boolean isLocationBurner() { return locationBurner; }
    public String getBurnTempPath() { return burnTempPath; }
    public void setTCResultCode(int code) { tcResultCode = code; }
    public void setSystemError(int error) { systemError = error; }
    public void setMessage(String text) { message = text; }
    public void addReferencedFile(String path) { referencedFiles.add(path); }
    public void addStudyInstanceUID(String uid) { studyInstanceUIDs.add(uid); }
}
