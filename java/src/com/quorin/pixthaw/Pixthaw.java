package com.quorin.pixthaw;

/**
 * The decoding library (libPixthaw.so): one frame of a data object of the DICOM bridge decoded into the
 * decoded-pixel record ("Renderable") that the renderer takes beside the data object. Every common transfer
 * syntax (native, RLE, JPEG, JPEG lossless, JPEG-LS, JPEG 2000) and colour form (palette and YBR colour come
 * out RGB). A record that borrows the data object's pixels keeps the data object alive, which may be freed
 * first; the caller frees every record it was given.
 */
public final class Pixthaw {
    static {
        System.loadLibrary("Pixthaw");
    }

    private Pixthaw() {
    }

    /**
     * Decodes frame {@code frame} (1 the first, in the exception's texts too) of the data object.
     *
     * @return the record's handle, never 0
     * @throws PixthawException with the reason when the frame cannot be decoded
     * @throws IllegalArgumentException for a data object handle of 0
     */
    public static native long decodeFrame(long dataObject, int frame) throws PixthawException;

    /** The data object's Number of Frames, 1 when absent. */
    public static native int getFrameCount(long dataObject);

    /** Frees a record of {@link #decodeFrame}; false (and nothing freed) for a handle it did not make or already freed. */
    public static native boolean free(long renderable);
}
