package com.quorin.dicomproxy;

import java.io.InputStream;
import java.io.OutputStream;

/** Drives the native Java stream adapters step by step (a test library of their own). */
final class StreamAdapterProbe {
    static {
        System.loadLibrary("TagbridgeStreamProbe");
    }

    private StreamAdapterProbe() {}

    /**
     * Runs the operations on an input adapter over the stream: n &gt; 0 reads n bytes, n &lt; 0 skips -n, 0
     * closes. Returns the count of each operation and then the adapter's position; the bytes read land in
     * delivered.
     */
    static native long[] read(InputStream stream, long[] operations, byte[] delivered);

    /**
     * Runs the operations on an output adapter over the stream and buffer: n &gt; 0 writes the next n bytes
     * of 0, 1, 2 ... (mod 256), -1 flushes, -2 closes, -3 asks for the position. A failure without a Java
     * exception of the stream throws IllegalStateException with the native text.
     */
    static native void write(OutputStream stream, byte[] buffer, int[] operations);

    /** The native formatting of a throwable, with pending (or null) thrown before it and pending after it. */
    static native String format(Throwable throwable, Throwable pending);
}
