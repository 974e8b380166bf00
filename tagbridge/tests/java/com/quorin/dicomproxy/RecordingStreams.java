package com.quorin.dicomproxy;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.ArrayList;
import java.util.List;

/** Java streams that record how the native side calls them, and fail where a test wants. */
final class RecordingStreams {
    private RecordingStreams() {}

    /** Serves bytes, at most perRead per read() (0: as many as asked), and records each call. */
    static class Source extends InputStream {
        final byte[] data;
        final int perRead;
        int position;
        final List<Integer> readLengths = new ArrayList<>();
        final List<Long> skipRequests = new ArrayList<>();
        int closes;
        /** read() throws this once position reaches failAt (unless null). */
        IOException failure;
        long failAt = Long.MAX_VALUE;
        RuntimeException closeFailure;
        /** skip() skips at most this many bytes per call. */
        long skipLimit = Long.MAX_VALUE;

        Source(byte[] data, int perRead) {
            this.data = data;
            this.perRead = perRead;
        }

        @Override
        public int read() {
            throw new AssertionError("the native side reads in blocks, never byte by byte");
        }

        @Override
        public int read(byte[] buffer, int offset, int length) throws IOException {
            readLengths.add(length);
            if (failure != null && position >= failAt) {
                throw failure;
            }
            if (position >= data.length) {
                return -1;
            }
            int n = Math.min(length, data.length - position);
            if (perRead > 0) {
                n = Math.min(n, perRead);
            }
            if (failure != null) {
                n = (int) Math.min(n, Math.max(1, failAt - position));
            }
            System.arraycopy(data, position, buffer, offset, n);
            position += n;
            return n;
        }

        @Override
        public long skip(long count) {
            skipRequests.add(count);
            long n = Math.max(0, Math.min(Math.min(count, skipLimit), data.length - position));
            position += (int) n;
            return n;
        }

        @Override
        public void close() {
            ++closes;
            if (closeFailure != null) {
                throw closeFailure;
            }
        }
    }

    /** Collects what is written and records each call. */
    static class Sink extends OutputStream {
        final ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        final List<Integer> writeLengths = new ArrayList<>();
        int flushes;
        int closes;
        /** write() throws this once this many bytes have been written (unless null). */
        IOException writeFailure;
        long failAfter = Long.MAX_VALUE;
        IOException closeFailure;

        @Override
        public void write(int b) {
            throw new AssertionError("the native side writes in blocks, never byte by byte");
        }

        @Override
        public void write(byte[] buffer, int offset, int length) throws IOException {
            writeLengths.add(length);
            if (writeFailure != null && bytes.size() + length > failAfter) {
                throw writeFailure;
            }
            bytes.write(buffer, offset, length);
        }

        @Override
        public void flush() {
            ++flushes;
        }

        @Override
        public void close() throws IOException {
            ++closes;
            if (closeFailure != null) {
                throw closeFailure;
            }
        }

        byte[] toByteArray() {
            return bytes.toByteArray();
        }
    }

    static byte[] sequence(int length) {
        byte[] bytes = new byte[length];
        for (int i = 0; i < length; ++i) {
            bytes[i] = (byte) i;
        }
        return bytes;
    }
}
