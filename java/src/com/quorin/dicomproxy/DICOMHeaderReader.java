package com.quorin.dicomproxy;

import java.io.InputStream;
import java.io.OutputStream;

/** Copies the header of a DICOM Part 10 stream (meta information and the data set up to a stop tag). */
public final class DICOMHeaderReader {
    static {
        System.loadLibrary("Tagbridge");
    }

    private DICOMHeaderReader() {}

    /**
     * Reads a Part 10 stream from source and writes its preamble, meta information and the data set up to the
     * first element whose group is at least stopGroup and whose element number is at least stopElement (0 or
     * below: no stop) to destination, through buffer (the destination receives writes of at most its length).
     * With toExplicitLittleEndian a compressed source is written in explicit VR little endian and ends at the
     * pixel data, without an icon image whose pixel data is compressed. Both streams are closed at the end.
     * Failures throw DICOMHeaderReaderException; an exception thrown by either stream reaches the caller as it
     * was thrown.
     */
    public static native void nativeReadDICOMHeader(InputStream source, byte[] buffer, int stopGroup, int stopElement,
                                                    OutputStream destination, boolean toExplicitLittleEndian);
}
