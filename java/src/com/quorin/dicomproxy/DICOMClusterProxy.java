package com.quorin.dicomproxy;

/** A cluster object of the native toolkit, which receives a loaded object's normalised form. */
public class DICOMClusterProxy extends DICOMObjectProxy {
    public DICOMClusterProxy(long nativeHandle) {
        super(nativeHandle);
    }

    public static native long nativeCreateInstance();
}
