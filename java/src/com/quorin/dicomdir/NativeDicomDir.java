package com.quorin.dicomdir;

/**
 * The DICOMDIR library Mediaindex: whether an export location is a CD/DVD drive, writing the DICOMDIR of an
 * export from a {@link DicomDirRequest} into its folder (or the burner's staging folder), and reading a
 * DICOMDIR back. Write and read failures arrive in the {@link DicomDirResult}; a {@link DicomDirException}
 * carries only what the result cannot.
 */
public class NativeDicomDir {
    static {
        System.loadLibrary("Mediaindex");
    }

    public native boolean isLocationOpticalDrive(Object request) throws DicomDirException;

    public native boolean createDicomDir(Object request, Object result) throws DicomDirException;

    /** False when a method of the result threw and so stopped the read; the result says which. */
    public native boolean getReferencedFiles(Object request, Object result, String studyInstanceUID)
            throws DicomDirException;
}
