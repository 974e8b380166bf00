package com.quorin.dicomproxy;

/** A DIMSE command set of the native toolkit (always little endian). */
public class DICOMCommandObjectProxy extends DICOMObjectProxy {
    public DICOMCommandObjectProxy(long nativeHandle) {
        super(nativeHandle);
    }

    public static native long nativeCreateInstance(int endian);
}
