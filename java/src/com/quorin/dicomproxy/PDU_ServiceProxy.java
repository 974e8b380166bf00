package com.quorin.dicomproxy;

/**
 * One DICOM association of the native toolkit, requester side, known by its handle: application entity
 * titles, presentation-context proposals, connection, release and the accepted contexts. The handle lives
 * from {@link #nativeCreateInstance()} to {@link #nativeFreeInstance(long)}; one thread at a time uses it.
 */
public class PDU_ServiceProxy {
    static {
        System.loadLibrary("Tagbridge");
    }

    private long nativeHandle;

    /** A new association (not connected). */
    public PDU_ServiceProxy() {
        nativeHandle = nativeCreateInstance();
        if (nativeHandle == 0) {
            throw new DICOMProxyException("No native association could be made");
        }
    }

    public long getNativeHandle() {
        return nativeHandle;
    }

    /** Releases an open association and frees the native object; the proxy is unusable afterwards. */
    public synchronized void free() {
        if (nativeHandle != 0) {
            nativeFreeInstance(nativeHandle);
            nativeHandle = 0;
        }
    }

    public static native long nativeCreateInstance();
    public static native boolean nativeFreeInstance(long association);
    public static native boolean nativeAddPresentationContextProposal(long association, String abstractSyntax,
                                                                      String transferSyntax);
    public static native boolean nativeSetLocalAddress(long association, String callingTitle);
    public static native boolean nativeSetRemoteAddress(long association, String calledTitle);
    public static native boolean nativeConnect(long association, String host, String port);
    public static native boolean nativeClose(long association);
    public static native boolean NativeSetCurrentPresentationContextID(long association, int id);
    /** The ID (1 to 255) of the current presentation context, 0 when there is none. */
    public static native int NativeGetCurrentPresentationContextID(long association);
    /** The ID (1 to 255) of the best accepted context for the pair, 0 when there is none. */
    public static native int NativeGetBestPresentationContextID(long association, String abstractSyntax,
                                                                String transferSyntax);
    public static native int NativeGetProposedPresentationContextCount(long association);
    public static native void NativeClearProposedPresentationContexts(long association);
    /**
     * Appends, for each accepted presentation context in acceptance order, its ID (an Integer), its abstract
     * syntax UID and its transfer syntax UID to the three lists, which need a method append(Object) (as
     * {@link com.quorin.util.AppendableList} has).
     */
    public static native void NativeGetUsablePresentationContexts(long association, Object ids,
                                                                  Object abstractSyntaxes, Object transferSyntaxes);
}
