package com.quorin.testing.renderer;

/**
 * Decoded-pixel records ("Renderable") of data objects of the DICOM bridge, as the viewer's decompression library
 * makes them (through the decoding library, first frame): the handle the renderer takes beside each data object. A record
 * that borrows the data object's pixels keeps the data object alive.
 */
public final class Renderables {
    static {
        System.loadLibrary("RenderableSupport");
    }

    private Renderables() {
    }

    /** The record of the data object's first frame; IllegalArgumentException when its pixels cannot be described. */
    public static native long create(long dataObject);

    /** A record of the data object's pixels that claims another number of rows (bad input for the renderer). */
    public static native long createClaimingRows(long dataObject, int rows);

    /** Frees a record made by {@link #create}; other values are ignored. */
    public static native void free(long renderable);
}
