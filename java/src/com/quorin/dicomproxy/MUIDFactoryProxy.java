package com.quorin.dicomproxy;

/** New UIDs from the native toolkit's UID factory. */
public final class MUIDFactoryProxy {
    static {
        System.loadLibrary("Tagbridge");
    }

    private MUIDFactoryProxy() {}

    public static native String nativeGetUID();
}
