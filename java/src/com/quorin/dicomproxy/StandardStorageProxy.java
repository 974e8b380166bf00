package com.quorin.dicomproxy;

/** The storage service class of the native toolkit for one SOP class: a whole object in one C-STORE. */
public class StandardStorageProxy {
    static {
        System.loadLibrary("Tagbridge");
    }

    private StandardStorageProxy() {}

    /** A new storage object for the SOP Class UID; 0 when none could be made. */
    public static native long nativeCreateInstance(String sopClassUID);
    public static native boolean nativeFreeInstance(long storage);
    /** Sends the data object in one C-STORE on the association: 1 on success (warnings included), 0 otherwise. */
    public static native int nativeWrite(long storage, long association, long dataObject);
}
