package com.quorin.dicomproxy;

/** File utilities of the native toolkit. */
public final class DICOMUtils {
    static {
        System.loadLibrary("Tagbridge");
    }

    private DICOMUtils() {}

    /**
     * Joins a header-only DICOM file (all attributes, no pixel data) and a JPEG or JPEG 2000 (JP2) file into
     * one DICOM file whose pixel data is the compressed codestream, encapsulated under the given transfer
     * syntax, after applying the modifications (may be null).
     */
    public static native void nativeConstructDICOMFile(String headerPath, String codestreamPath, String outputPath,
                                                       String transferSyntaxUID,
                                                       DICOMAttributeModification[] modifications);
}
