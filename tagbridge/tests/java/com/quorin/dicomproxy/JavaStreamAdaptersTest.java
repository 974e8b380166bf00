package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.RecordingStreams.sequence;
import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.RecordingStreams.Sink;
import com.quorin.dicomproxy.RecordingStreams.Source;
import java.io.IOException;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The native adapters over java.io streams, watched from the Java side. */
class JavaStreamAdaptersTest {

    private static long[] read(Source source, byte[] delivered, long... operations) {
        return StreamAdapterProbe.read(source, operations, delivered);
    }

    @Test
    void readsAskForTheRestPlus4096UpTo8192() {
        Source source = new Source(sequence(20000), 0);
        byte[] delivered = new byte[10000];
        assertArrayEquals(new long[] {10000, 10000}, read(source, delivered, 10000));
        assertEquals(List.of(8192, 10000 - 8192 + 4096), source.readLengths);
        assertArrayEquals(Arrays.copyOf(sequence(20000), 10000), delivered);
    }

    @Test
    void aStreamThatDeliversLittleAtATimeIsReadToTheEnd() {
        Source source = new Source(sequence(30000), 7);
        byte[] delivered = new byte[30000];
        assertArrayEquals(new long[] {25000, 5000, 0, 30000}, read(source, delivered, 25000, 6000, 10));
        assertArrayEquals(sequence(30000), delivered);
        assertTrue(source.readLengths.stream().allMatch(n -> n <= 8192 && n > 0), source.readLengths.toString());
    }

    @Test
    void readingPastTheEndGivesTheRestThenNothing() {
        Source source = new Source(sequence(100), 0);
        byte[] delivered = new byte[100];
        assertArrayEquals(new long[] {100, 0, 100}, read(source, delivered, 200, 50));
        assertArrayEquals(sequence(100), delivered);
    }

    @Test
    void skipTakesBufferedBytesFirstThenAsksTheStream() {
        Source source = new Source(sequence(20000), 0);
        byte[] delivered = new byte[5192 + 10];
        // 5192 read through an 8192-byte block leaves 3000 buffered.
        assertArrayEquals(new long[] {5192, 5000, 10, 10202}, read(source, delivered, 5192, -5000, 10));
        assertEquals(List.of(2000L), source.skipRequests);
        assertArrayEquals(Arrays.copyOfRange(sequence(20000), 10192, 10202), Arrays.copyOfRange(delivered, 5192, 5202));
    }

    @Test
    void aShortSkipOfTheJavaStreamIsCompletedAndOnlyTheEndSkipsShort() {
        Source source = new Source(sequence(3000), 0);
        source.skipLimit = 100;
        byte[] delivered = new byte[10];
        // The last skip meets the end: 1990 bytes were left.
        assertArrayEquals(new long[] {1000, 10, 1990, 0, 3000}, read(source, delivered, -1000, 10, -5000, 1));
        assertArrayEquals(Arrays.copyOfRange(sequence(3000), 1000, 1010), delivered);
    }

    @Test
    void anIOExceptionOfReadReachesJavaUnchanged() {
        for (long failAt : new long[] {0, 9000}) {
            Source source = new Source(sequence(20000), 0);
            IOException failure = new IOException("disk gone at " + failAt);
            source.failure = failure;
            source.failAt = failAt;
            IOException thrown = assertThrows(IOException.class, () -> read(source, new byte[20000], 20000));
            assertSame(failure, thrown);
        }
    }

    @Test
    void aFailingCloseIsReportedWithTheJavaTextAndCloseIsAlwaysCalled() {
        Source source = new Source(sequence(10), 0);
        source.closeFailure = new IllegalArgumentException("cannot close", new IOException("device busy"));
        IllegalStateException thrown = assertThrows(IllegalStateException.class, () -> read(source, null, 0));
        assertEquals(1, source.closes);
        String text = thrown.getMessage();
        assertTrue(text.startsWith("JavaThrownStreamIOException: ResultCode = I/O error while reading/writing file (67)"), text);
        assertTrue(text.contains(" Message = native JavaInputStream::Close: close() threw exception from Java\n"
                                 + "java.lang.IllegalArgumentException: cannot close\nCaused by: java.io.IOException: device busy"),
                   text);
    }

    @Test
    void writesGoOutInChunksOfTheJavaBuffer() throws Exception {
        Sink sink = new Sink();
        StreamAdapterProbe.write(sink, new byte[4], new int[] {5});
        assertEquals(List.of(4), sink.writeLengths, "a full buffer is written, one byte stays");
        sink = new Sink();
        StreamAdapterProbe.write(sink, new byte[4], new int[] {5, -1});
        assertEquals(List.of(4, 1), sink.writeLengths);
        assertEquals(1, sink.flushes);
        assertEquals(0, sink.closes);

        sink = new Sink();
        StreamAdapterProbe.write(sink, new byte[4096], new int[] {3, 10000, 1, -2, -2});
        assertEquals(List.of(4096, 4096, 10004 - 8192), sink.writeLengths);
        assertArrayEquals(sequence(10004), sink.toByteArray());
        assertEquals(1, sink.flushes, "close flushes");
        assertEquals(1, sink.closes, "a second close does nothing");
    }

    @Test
    void aClosedStreamTakesNoMoreAndHasNoPosition() {
        Sink sink = new Sink();
        IllegalStateException thrown =
            assertThrows(IllegalStateException.class, () -> StreamAdapterProbe.write(sink, new byte[8], new int[] {-2, 1}));
        assertTrue(thrown.getMessage().contains("Native Pixthaw JavaBufferedOutputStream::Write: underlying stream is closed"));
        assertTrue(thrown.getMessage().contains("End of file. (2)"), thrown.getMessage());
        thrown = assertThrows(IllegalStateException.class, () -> StreamAdapterProbe.write(sink, new byte[8], new int[] {-2, -1}));
        assertTrue(thrown.getMessage().contains("Message = JavaBufferedOutputStream::Flush: underlying stream is closed"));
        thrown = assertThrows(IllegalStateException.class, () -> StreamAdapterProbe.write(new Sink(), new byte[8], new int[] {-3}));
        assertTrue(thrown.getMessage().contains("Native Pixthaw JavaBufferedOutputStream does not support GetStreamPosition()"));
        assertTrue(thrown.getMessage().contains("(12)"));
    }

    @Test
    void aMissingOrEmptyBufferIsRefused() {
        for (byte[] buffer : new byte[][] {null, new byte[0]}) {
            IllegalStateException thrown =
                assertThrows(IllegalStateException.class, () -> StreamAdapterProbe.write(new Sink(), buffer, new int[] {1}));
            assertTrue(thrown.getMessage().contains("the byte[] buffer is null or empty"), thrown.getMessage());
        }
    }

    @Test
    void anIOExceptionOfWriteFlushOrCloseReachesJavaUnchanged() {
        Sink sink = new Sink();
        sink.writeFailure = new IOException("disk full");
        sink.failAfter = 10;
        IOException thrown = assertThrows(IOException.class, () -> StreamAdapterProbe.write(sink, new byte[8], new int[] {100}));
        assertSame(sink.writeFailure, thrown);
        assertEquals(0, sink.closes);

        // Closing after the failure: the stream is closed, the first failure is the one Java sees.
        Sink second = new Sink();
        second.writeFailure = new IOException("disk full again");
        second.failAfter = 0;
        thrown = assertThrows(IOException.class, () -> StreamAdapterProbe.write(second, new byte[8], new int[] {3, -2}));
        assertSame(second.writeFailure, thrown);
        assertEquals(1, second.closes);

        Sink third = new Sink();
        third.closeFailure = new IOException("close failed");
        thrown = assertThrows(IOException.class, () -> StreamAdapterProbe.write(third, new byte[8], new int[] {3, -2, -2}));
        assertSame(third.closeFailure, thrown);
        assertEquals(1, third.closes);
        assertArrayEquals(sequence(3), third.toByteArray());
    }

    @Test
    void throwablesAreFormattedByTheJavaFormatterAndAPendingExceptionSurvives() {
        Throwable chain = new IOException("outer", new IllegalStateException("inner"));
        assertEquals("java.io.IOException: outer\nCaused by: java.lang.IllegalStateException: inner",
                     StreamAdapterProbe.format(chain, null));

        Throwable broken = new RuntimeException() {
            private static final long serialVersionUID = 1L;

            @Override
            public String getMessage() {
                throw new IllegalStateException("no message");
            }
        };
        assertEquals(" (Java exception occurred while calling com.quorin.util.ThrowableFormatter.formatThrowableChain(Throwable))",
                     StreamAdapterProbe.format(broken, null));

        RuntimeException pending = new UnsupportedOperationException("pending before");
        assertSame(pending, assertThrows(UnsupportedOperationException.class, () -> StreamAdapterProbe.format(chain, pending)));
    }
}
