package com.quorin.dicomproxy;

/** Process-wide set-up of the native toolkit and heap diagnostics. */
public final class Tagbridge {
    static {
        System.loadLibrary("Tagbridge");
    }

    private Tagbridge() {}

    public static native boolean nativeSetDefaultDataDictionary(String path);
    public static native boolean nativeSetDefaultUIDDictionary(String path);
    public static native boolean nativeSetDefaultPrivateDictionary(String path);
    public static native boolean nativeSetDefaultMaxPDUSendLength(int length);
    public static native boolean nativeSetLowFragmentationHeapForCRTHeap(boolean on);
    public static native boolean nativeValidateAllHeaps(boolean throwOnFailure);
    public static native String nativeCalculateHeapSizes();
    public static native String nativeGetHeapHandles();
}
