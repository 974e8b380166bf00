package com.quorin.dicomproxy;

/** Edits the attributes of a DICOM file without touching its pixel data. */
public final class DICOMDataObjectEditor {
    static {
        System.loadLibrary("Tagbridge");
    }

    private DICOMDataObjectEditor() {}

    /**
     * Writes a copy of the source file with the modifications (may be null) applied to its attributes before
     * the pixel data; the pixel data and everything after it are copied unchanged.
     */
    public static native void nativeApplyChanges(String sourcePath, String outputPath,
                                                 DICOMAttributeModification[] modifications);
}
