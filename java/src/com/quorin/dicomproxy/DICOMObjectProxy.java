package com.quorin.dicomproxy;

/**
 * A DICOM object of the native toolkit, known by its handle. The natives take the object handle as their
 * first argument; handles of elements they return are lent and stay owned by the object.
 */
public abstract class DICOMObjectProxy {
    static {
        System.loadLibrary("Tagbridge");
    }

    /** Indexes of a pending pixel stream array. */
    public static final int PENDING_STREAM = 0;
    public static final int PENDING_READER = 1;
    public static final int PENDING_PIXEL_ELEMENT = 2;

    protected long nativeHandle;

    protected DICOMObjectProxy(long nativeHandle) {
        this.nativeHandle = nativeHandle;
    }

    public long getNativeHandle() {
        return nativeHandle;
    }

    // ---- Object, elements ----
    public static native boolean nativeFreeInstance(long object, long[] pendingPixelStream);
    public static native void nativeReplaceVR(long object, long element);
    public static native void nativeRemoveVR(long object, long element);
    public static native void nativeRemovePrivateVR(long object, long element, String creator);
    public static native void nativeReplacePrivateVR(long object, long element, String creator);
    public static native int nativeRemoveGroup(long object, int group);
    public static native long nativeGetVR(long object, int group, int element);
    public static native long nativeGetPrivateVR(long object, String creator, int element);
    public static native long nativeGetVRByAttributeName(long object, String name);
    public static native int nativeGetVRGroup(long object, long element);
    public static native String nativeGetVRType(long object, long element);
    public static native int nativeGetEndian(long object);
    public static native String nativeGetString(long object, int group, int element);
    public static native String nativeGetPrivateString(long object, String creator, int element);
    public static native String nativeGetStringAttribute(long object, String name);
    public static native String nativeGetPrivateStringAttribute(long object, String creator, String name);
    public static native int nativeGetUINT16(long object, int group, int element);
    public static native int[] nativeGetUINT16Array(long object, int group, int element);
    public static native int nativeApplyModifications(long object, DICOMAttributeModification[] modifications);
    public static native Object nativeGetAllDICOMElements(long object);
    public static native DICOMDataObjectProxy[] nativeGetSequenceAttribute(long object, String name);

    // ---- Typed getters ----
    public static native boolean nativeGetUINT16Attribute(long object, String name, int[] value);
    public static native boolean nativeGetPrivateUINT16Attribute(long object, String creator, String name, int[] value);
    public static native int[] nativeGetUINT16AttributeArray(long object, String name);
    public static native boolean nativeGetINT16Attribute(long object, String name, int[] value);
    public static native boolean nativeGetPrivateINT16Attribute(long object, String creator, String name, int[] value);
    public static native int[] nativeGetINT16AttributeArray(long object, String name);
    public static native boolean nativeGetUINT32Attribute(long object, String name, long[] value);
    public static native boolean nativeGetPrivateUINT32Attribute(long object, String creator, String name, long[] value);
    public static native long[] nativeGetUINT32AttributeArray(long object, String name);
    public static native boolean nativeGetINT32Attribute(long object, String name, long[] value);
    public static native boolean nativeGetPrivateINT32Attribute(long object, String creator, String name, long[] value);
    public static native long[] nativeGetINT32AttributeArray(long object, String name);
    public static native boolean nativeGetFLOATAttribute(long object, String name, float[] value);
    public static native boolean nativeGetPrivateFLOATAttribute(long object, String creator, String name, float[] value);
    public static native float[] nativeGetFLOATAttribute(long object, String name);
    public static native boolean nativeGetDOUBLEAttribute(long object, String name, double[] value);
    public static native boolean nativeGetPrivateDOUBLEAttribute(long object, String creator, String name, double[] value);
    public static native double[] nativeGetDOUBLEAttributeArray(long object, String name);

    // ---- Files and buffers ----
    public static native boolean nativeLoadFromFile(long object, String path);
    public static native boolean nativeLoadFromFileEx(long object, String path, int stopGroup, int stopElement,
                                                      boolean knownTagsOnly, long cluster);
    public static native boolean nativeSaveToFile(long object, String path, String format, String sourceAETitle);
    public static native long[] nativeLoadFromFileWithPendingPixelStream(long object, String path);
    public static native boolean nativeSaveToFileWithPendingPixelStream(long object, long[] pendingPixelStream,
                                                                        String path);
    public static native void nativeLoadFromNativeBuffer(long object, long address, int length, int stopGroup,
                                                         int stopElement, boolean knownPrivateElementsOnly);

    // ---- Network ----
    /**
     * Sends the data object, whose pixel data and the rest of its file are still in the file (a pending pixel
     * stream of {@link #nativeLoadFromFileWithPendingPixelStream}), in one C-STORE over the association:
     * connecting again with new proposals (with retries) when the association has no context for the object.
     * The three pending handles are consumed whatever the outcome. Returns when the peer answered success;
     * throws DICOMProxyException otherwise.
     */
    public static native void nativeCStoreDICOMObject(long association, String host, String port, int retryCount,
                                                      int retryPauseSeconds, long object, long pendingStream,
                                                      long pendingReader, long pendingPixelElement,
                                                      DICOMAttributeModification[] modifications);

    /**
     * As the native, with the pending pixel stream array as {@link #nativeLoadFromFileWithPendingPixelStream}
     * returns it; its handles are cleared, since the native consumes them.
     */
    public static void cStoreDICOMObject(long association, String host, String port, int retryCount,
                                         int retryPauseSeconds, long object, long[] pending,
                                         DICOMAttributeModification[] modifications) {
        long stream = pending[PENDING_STREAM];
        long reader = pending[PENDING_READER];
        long pixels = pending[PENDING_PIXEL_ELEMENT];
        pending[PENDING_STREAM] = 0;
        pending[PENDING_READER] = 0;
        pending[PENDING_PIXEL_ELEMENT] = 0;
        nativeCStoreDICOMObject(association, host, port, retryCount, retryPauseSeconds, object, stream, reader,
                                pixels, modifications);
    }
}
