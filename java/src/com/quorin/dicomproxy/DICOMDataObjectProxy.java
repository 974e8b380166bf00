package com.quorin.dicomproxy;

/** A data set (or sequence item) of the native toolkit. */
public class DICOMDataObjectProxy extends DICOMObjectProxy {
    /** Wraps a handle; items of a sequence are wrapped this way and stay owned by their sequence. */
    public DICOMDataObjectProxy(long nativeHandle) {
        super(nativeHandle);
    }

    /** Endian code 0 (little endian), 1 little endian, 2 big endian. */
    public static native long nativeCreateInstance(int endian);
    public static native boolean nativeGetMinPixelAndMaxPixel(long dataObject, long[] minMax);
}
