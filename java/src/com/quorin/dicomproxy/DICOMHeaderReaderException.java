package com.quorin.dicomproxy;

/** A failure while reading the header of a DICOM stream. */
public class DICOMHeaderReaderException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public DICOMHeaderReaderException(String message) {
        super(message);
    }
}
