package com.quorin.dicomproxy;

/** A failure of the native DICOM toolkit, with the toolkit's message. */
public class DICOMProxyException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public DICOMProxyException(String message) {
        super(message);
    }
}
