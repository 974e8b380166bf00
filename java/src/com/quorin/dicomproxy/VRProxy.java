package com.quorin.dicomproxy;

import java.nio.ByteBuffer;

/** One element of the native toolkit. The instance natives work on the element named by nativeHandle. */
public class VRProxy {
    static {
        System.loadLibrary("Tagbridge");
    }

    private long nativeHandle;

    public VRProxy(long nativeHandle) {
        this.nativeHandle = nativeHandle;
    }

    public long getNativeHandle() {
        return nativeHandle;
    }

    public void setNativeHandle(long nativeHandle) {
        this.nativeHandle = nativeHandle;
    }

    public static native long nativeCreateInstance(int endian);
    public static native boolean nativeFreeInstance(long element);
    public static native boolean nativeSetGroup(long element, int group);
    public static native boolean nativeSetElement(long element, int elementNumber);
    public static native int nativeGetGroup(long element);
    public static native int nativeGetElement(long element);
    public static native String nativeGetTypeCode(long element);
    public static native int nativeGetEndian(long element);
    public static native String nativeGetPrintableString(long element);

    public native void nativeSetData(byte[] data, int offset, int length);
    public native byte[] nativeGetData();
    public native void nativeDirectSetData(ByteBuffer buffer, int start, int end);
    public native ByteBuffer nativeGetDirectByteBuffer();
}
