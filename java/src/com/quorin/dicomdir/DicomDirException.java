package com.quorin.dicomdir;

/** A failure of the DICOMDIR library that its result object does not carry. */
public class DicomDirException extends Exception {
    private static final long serialVersionUID = 1L;

    public DicomDirException(String message) { super(message); }
}
