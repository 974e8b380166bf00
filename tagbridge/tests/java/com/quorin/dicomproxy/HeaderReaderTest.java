package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static com.quorin.dicomproxy.Part10Bytes.*;
import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.RecordingStreams.Sink;
import com.quorin.dicomproxy.RecordingStreams.Source;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** DICOMHeaderReader.nativeReadDICOMHeader between Java streams. */
class HeaderReaderTest {
    private static final int NONE = -1;
    private static final String SC = "1.2.840.10008.5.1.4.1.1.7";

    @BeforeAll
    static void toolkit() {
        configureToolkit();
    }

    /** The header read from the file's bytes, with both streams checked to be closed once. */
    private static byte[] readHeader(byte[] file, int stopGroup, int stopElement, boolean toExplicit) {
        Source source = new Source(file, 0);
        Sink sink = new Sink();
        DICOMHeaderReader.nativeReadDICOMHeader(source, new byte[4096], stopGroup, stopElement, sink, toExplicit);
        assertEquals(1, source.closes, "the source is closed");
        assertEquals(1, sink.closes, "the destination is closed");
        assertTrue(sink.flushes >= 1, "the destination is flushed");
        return sink.toByteArray();
    }

    private static DICOMHeaderReaderException failure(byte[] file, int stopGroup, int stopElement) {
        return failure(file, stopGroup, stopElement, "");
    }

    private static DICOMHeaderReaderException failure(byte[] file, int stopGroup, int stopElement, String what) {
        Source source = new Source(file, 0);
        Sink sink = new Sink();
        DICOMHeaderReaderException thrown = assertThrows(DICOMHeaderReaderException.class,
            () -> DICOMHeaderReader.nativeReadDICOMHeader(source, new byte[512], stopGroup, stopElement, sink, true), what);
        assertEquals(1, source.closes, "the source is closed after a failure too");
        assertEquals(1, sink.closes, "the destination is closed after a failure too");
        return thrown;
    }

    private static List<String> dump(byte[] file, String name) throws Exception {
        Path path = scratch(name);
        Files.write(path, file);
        return dcmdumpDataSet(path);
    }

    private static List<String> beforePixelData(List<String> lines) {
        int pixels = lines.lastIndexOf(lines.stream().filter(l -> l.startsWith("(7fe0,0010)")).reduce((a, b) -> b).orElse(null));
        return pixels < 0 ? lines : lines.subList(0, pixels);
    }

    /** Real files: dcmdump reads the header, which ends before the pixel data and holds everything before it. */
    @ParameterizedTest
    @CsvSource({
        "CT_small.dcm,           false, true",
        "MR_small_bigendian.dcm, true,  true",
        "MR_small_implicit.dcm,  false, false",
        "JPEG2000.dcm,           false, true",
        "MR_small_RLE.dcm,       false, true",
        "rtplan.dcm,             false, false",
        "priv_SQ.dcm,            false, false",
        "JPEG-lossy.dcm,         false, true",
        "SC_rgb_small_odd_jpeg.dcm, false, true",
        "reportsi.dcm,           false, true",
        // Private elements without their creator element are copied as they came.
        "waveform_ecg.dcm,       false, true",
        "dicomdirtests/77654033/CT2/17106, false, true",
        "UN_sequence.dcm,        false, false",
        // Sequences that came as UN of defined length, with implicit VR items: written as sequences of
        // undefined length, which dcmdump reads as the same elements.
        "rtdose_rle.dcm,         false, false",
        "rtdose_rle_1frame.dcm,  false, false",
    })
    void realHeadersEndBeforeThePixelData(String name, boolean bigEndian, boolean explicit) throws Exception {
        Path sourcePath = PYDICOM_FILES.resolve(name);
        byte[] file = Files.readAllBytes(sourcePath);
        byte[] header = readHeader(file, 0x7FE0, 0x0010, false);

        List<String> lines = dump(header, "header-" + name.replace('/', '_'));
        assertEquals(beforePixelData(dcmdumpDataSet(sourcePath)), lines);
        assertTrue(lines.stream().noneMatch(l -> l.startsWith("(7fe0,0010)")), lines.toString());
        assertEquals(transferSyntax(file), transferSyntax(header));

        // The data set is copied byte for byte up to the pixel data.
        if (explicit) {
            int end = pixelDataOffset(file, bigEndian);
            end = end < 0 ? file.length : end;
            assertArrayEquals(Arrays.copyOfRange(file, dataSetOffset(file), end), dataSet(header), name);
        }
    }

    /** A small data set of explicit VR little endian with elements on both sides of the stop tags. */
    private static final byte[][] ELEMENTS = {
        el(0x0008, 0x0016, "UI", SC),
        el(0x0008, 0x0018, "UI", "1.2.3.4.5"),
        el(0x0010, 0x0010, "PN", "Doe^Jane"),
        el(0x0028, 0x0002, "US", u16(1)),
        el(0x0028, 0x0004, "CS", "MONOCHROME2"),
        el(0x0032, 0x000A, "CS", "READ"),
        el(0x0032, 0x1032, "PN", "Who^Asked"),
        el(0x0040, 0x0254, "LO", "step"),
        el(0x7FE0, 0x0010, "OW", u16(1, 2, 3, 4)),
        el(0x7FE1, 0x0010, "LO", "TRAILING CREATOR"),
        el(0x7FE1, 0x1001, "LO", "after the pixels"),
    };

    private static byte[] elements(int from, int to) {
        return concat(Arrays.copyOfRange(ELEMENTS, from, to));
    }

    @ParameterizedTest
    @CsvSource({
        "0x7FE0, 0x0010, 8",   // everything before the pixel data
        "0x7FE0, 0,      11",  // a stop element of 0 is no stop: the whole data set
        "-1,     -1,     11",
        "0x7FE0, -7,     11",
        "0x0028, 0x0010, 6",   // group and element number compared each on its own: (0032,000A) is copied
        "0x0010, 0x0010, 2",
        "0x0008, 0x0001, 0",
        "0x10000, 0x0010, 11", // beyond 16 bits: nothing reaches it
    })
    void theStopTagEndsTheCopy(String group, String element, int kept) throws Exception {
        byte[] file = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, ELEMENTS.length));
        byte[] header = readHeader(file, Integer.decode(group), Integer.decode(element), false);
        assertArrayEquals(elements(0, kept), dataSet(header));
        assertEquals(EXPLICIT_LE, transferSyntax(header));
        dump(header, "stop-" + group + "-" + element + ".dcm");
    }

    private static final byte[] ICON_ITEM_START = concat(
        el(0x0028, 0x0002, "US", u16(1)), el(0x0028, 0x0004, "CS", "MONOCHROME2"), el(0x0028, 0x0010, "US", u16(2)),
        el(0x0028, 0x0011, "US", u16(2)), el(0x0028, 0x0100, "US", u16(8)), el(0x0028, 0x0101, "US", u16(8)),
        el(0x0028, 0x0102, "US", u16(7)), el(0x0028, 0x0103, "US", u16(0)));
    private static final byte[] JPEG_FRAGMENT = {(byte) 0xFF, (byte) 0xD8, 1, 2, 3, 4, (byte) 0xFF, (byte) 0xD9};

    private static byte[] compressedFile(byte[] icon) {
        return concat(meta(SC, "1.2.3.4.6", JPEG_BASELINE), el(0x0008, 0x0016, "UI", SC), el(0x0008, 0x0018, "UI", "1.2.3.4.6"),
                      el(0x0028, 0x0002, "US", u16(1)), icon, el(0x0088, 0x0140, "UI", "1.2.3.4.7"),
                      encapsulatedPixels(JPEG_FRAGMENT), el(0x7FE1, 0x0010, "LO", "TRAILING CREATOR"));
    }

    @Test
    void aCompressedHeaderIsRewrittenInExplicitLittleEndianWithoutACompressedIcon() throws Exception {
        byte[] icon = sequence(0x0088, 0x0200, concat(ICON_ITEM_START, encapsulatedPixels(JPEG_FRAGMENT)));
        byte[] file = compressedFile(icon);
        byte[] expected = concat(el(0x0008, 0x0016, "UI", SC), el(0x0008, 0x0018, "UI", "1.2.3.4.6"),
                                 el(0x0028, 0x0002, "US", u16(1)), el(0x0088, 0x0140, "UI", "1.2.3.4.7"));
        // The stop never lies beyond the pixel data: a later stop, no stop, or a stop element of 0.
        int[][] stops = {{0x7FE0, 0x0010}, {0xFFFF, 0xFFFF}, {NONE, NONE}, {0x7FE0, 0}};
        for (int[] stop : stops) {
            byte[] header = readHeader(file, stop[0], stop[1], true);
            assertEquals(EXPLICIT_LE, transferSyntax(header));
            assertArrayEquals(expected, dataSet(header), Arrays.toString(stop));
        }
        List<String> lines = dump(readHeader(file, 0x7FE0, 0x0010, true), "explicit-header.dcm");
        assertTrue(lines.stream().noneMatch(l -> l.startsWith("(0088,0200)") || l.startsWith("(7fe0,0010)")), lines.toString());

        // Without the option the header keeps its transfer syntax and the icon, as it was.
        byte[] kept = readHeader(file, 0x7FE0, 0x0010, false);
        assertEquals(JPEG_BASELINE, transferSyntax(kept));
        assertArrayEquals(Arrays.copyOfRange(file, dataSetOffset(file), pixelDataOffset(file, false)), dataSet(kept));
    }

    @Test
    void anUncompressedIconIsKeptWhenTheHeaderIsRewritten() throws Exception {
        byte[] icon = sequence(0x0088, 0x0200, concat(ICON_ITEM_START, el(0x7FE0, 0x0010, "OB", new byte[] {1, 2, 3, 4})));
        byte[] file = compressedFile(icon);
        byte[] header = readHeader(file, 0x7FE0, 0x0010, true);
        assertEquals(EXPLICIT_LE, transferSyntax(header));
        Path source = scratch("uncompressed-icon-source.dcm");
        Files.write(source, file);
        assertEquals(beforePixelData(dcmdumpDataSet(source)), dump(header, "uncompressed-icon.dcm"));
        assertArrayEquals(Arrays.copyOfRange(file, dataSetOffset(file), pixelDataOffset(file, false)), dataSet(header));
    }

    @Test
    void aRealJPEG2000HeaderBecomesExplicitLittleEndian() throws Exception {
        Path sourcePath = PYDICOM_FILES.resolve("JPEG2000.dcm");
        byte[] file = Files.readAllBytes(sourcePath);
        byte[] header = readHeader(file, NONE, NONE, true);
        assertEquals(EXPLICIT_LE, transferSyntax(header));
        Path path = scratch("jpeg2000-explicit.dcm");
        Files.write(path, header);
        assertTrue(run("dcmdump", "-q", "-M", path.toString()).contains("=LittleEndianExplicit"));
        assertEquals(beforePixelData(dcmdumpDataSet(sourcePath)), dcmdumpDataSet(path));
    }

    @Test
    void anUncompressedFileIsCopiedInItsOwnSyntaxAndTheStopIsKept() throws Exception {
        byte[] file = Files.readAllBytes(PYDICOM_FILES.resolve("CT_small.dcm"));
        byte[] whole = readHeader(file, NONE, NONE, true);
        assertEquals(transferSyntax(file), transferSyntax(whole));
        // The data set trailing padding ends the data set.
        int padding = indexOf(file, new byte[] {(byte) 0xFC, (byte) 0xFF, (byte) 0xFC, (byte) 0xFF, 'O', 'B'});
        assertTrue(padding > 0);
        assertArrayEquals(Arrays.copyOfRange(file, dataSetOffset(file), padding), dataSet(whole));
        byte[] upToRows = readHeader(file, 0x0028, 0x0010, true);
        assertTrue(dataSet(upToRows).length < pixelDataOffset(file, false) - dataSetOffset(file));
    }

    @Test
    void theDestinationGetsWritesOfTheBufferLength() {
        byte[] file = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, 8), el(0x0009, 0x0010, "LO", "BIG"),
                             el(0x0009, 0x1001, "OB", new byte[100000]));
        for (int length : new int[] {1, 1000, 65536}) {
            Source source = new Source(file, 0);
            Sink sink = new Sink();
            DICOMHeaderReader.nativeReadDICOMHeader(source, new byte[length], NONE, NONE, sink, false);
            List<Integer> writes = sink.writeLengths;
            for (int i = 0; i < writes.size() - 1; ++i) {
                assertEquals(length, (int) writes.get(i), "write " + i + " of " + writes.size());
            }
            assertTrue(writes.get(writes.size() - 1) <= length);
            assertArrayEquals(dataSet(file), dataSet(sink.toByteArray()));
            assertTrue(source.readLengths.stream().allMatch(n -> n <= 8192), source.readLengths.toString());
        }
    }

    @Test
    void anIOExceptionOfTheSourceReachesTheCallerAsThrown() {
        byte[] file = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, ELEMENTS.length), el(0x0009, 0x0010, "LO", "BIG"),
                             el(0x0009, 0x1001, "OB", new byte[20000]));
        // In the preamble, in the meta information, in the data set, in a long value.
        for (long failAt : new long[] {0, 140, 260, 9000}) {
            Source source = new Source(file, 0);
            source.failure = new IOException("network share went away at " + failAt);
            source.failAt = failAt;
            Sink sink = new Sink();
            IOException thrown = assertThrows(IOException.class,
                () -> DICOMHeaderReader.nativeReadDICOMHeader(source, new byte[1024], NONE, NONE, sink, false));
            assertSame(source.failure, thrown);
            assertEquals(1, source.closes);
            assertEquals(1, sink.closes);
        }
    }

    @Test
    void anIOExceptionOfTheDestinationReachesTheCallerAsThrown() {
        byte[] file = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, ELEMENTS.length));
        for (long failAfter : new long[] {0, 200, 300}) {
            Source source = new Source(file, 0);
            Sink sink = new Sink();
            sink.writeFailure = new IOException("disk full after " + failAfter);
            sink.failAfter = failAfter;
            IOException thrown = assertThrows(IOException.class,
                () -> DICOMHeaderReader.nativeReadDICOMHeader(source, new byte[64], NONE, NONE, sink, false));
            assertSame(sink.writeFailure, thrown);
            assertEquals(1, source.closes);
            assertEquals(1, sink.closes);
        }
        // Failing to close the destination is a failure too.
        Source source = new Source(file, 0);
        Sink sink = new Sink();
        sink.closeFailure = new IOException("close failed");
        IOException thrown = assertThrows(IOException.class,
            () -> DICOMHeaderReader.nativeReadDICOMHeader(source, new byte[64], NONE, NONE, sink, false));
        assertSame(sink.closeFailure, thrown);
        assertArrayEquals(dataSet(file), dataSet(sink.toByteArray()));
        // A source that cannot be closed does not spoil a header that was read.
        Source unclosable = new Source(file, 0);
        unclosable.closeFailure = new IllegalStateException("cannot close");
        Sink copy = new Sink();
        DICOMHeaderReader.nativeReadDICOMHeader(unclosable, new byte[64], NONE, NONE, copy, false);
        assertArrayEquals(dataSet(file), dataSet(copy.toByteArray()));
    }

    @Test
    void whatIsNoPart10StreamFailsClearly() throws Exception {
        byte[] notDicom = "This is a text file, not a DICOM file. ".repeat(20).getBytes();
        String text = failure(notDicom, 0x7FE0, 0x0010).getMessage();
        assertTrue(text.contains("Native Pixthaw DICOMHeaderReader::nativeReadDICOMHeader: Part 10 header missing"), text);
        // The result that names the failure: data that cannot be read as a Part 10 file.
        assertTrue(text.contains("ResultCode = Unable to parse raw VR to DICOMObject. (37)"), text);
        byte[] bare = Files.readAllBytes(PYDICOM_FILES.resolve("no_meta.dcm"));
        assertTrue(failure(bare, 0x7FE0, 0x0010).getMessage().contains("Part 10 header missing"));
        for (byte[] tiny : new byte[][] {new byte[0], new byte[10], Arrays.copyOf(meta(SC, "1.2.3", EXPLICIT_LE), 132)}) {
            assertFalse(failure(tiny, 0x7FE0, 0x0010).getMessage().isEmpty());
        }
    }

    @Test
    void anUnknownTransferSyntaxIsNamed() throws Exception {
        byte[] file = concat(meta(SC, "1.2.3.4.5", "1.2.3.4.999"), elements(0, 3));
        assertTrue(failure(file, 0x7FE0, 0x0010).getMessage().contains(
            "Native Pixthaw DICOMHeaderReader::nativeReadDICOMHeader: Unknown input transfer syntax: 1.2.3.4.999"));
        byte[] deflated = Files.readAllBytes(PYDICOM_FILES.resolve("image_dfl.dcm"));
        assertTrue(failure(deflated, 0x7FE0, 0x0010).getMessage().contains("Unknown input transfer syntax: 1.2.840.10008.1.2.1.99"));
    }

    @Test
    void truncatedAndLyingDataFailsClearly() throws Exception {
        byte[] ct = Files.readAllBytes(PYDICOM_FILES.resolve("CT_small.dcm"));
        int dataSet = dataSetOffset(ct);
        byte[] head = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, 3));
        byte[][] bad = {
            Arrays.copyOf(ct, 200),                 // inside the meta information
            Arrays.copyOf(ct, dataSet + 5),         // inside an element header
            Arrays.copyOf(ct, dataSet + 305),       // inside a value
            Files.readAllBytes(PYDICOM_FILES.resolve("rtplan_truncated.dcm")),
            concat(head, rawHeader(0x0010, 0x0020, "LO", 40), "short".getBytes()),            // value beyond the end
            concat(head, rawHeader(0x0009, 0x1001, "OB", 0xFFFFFFF0L), new byte[16]),       // a 4 GiB claim
            concat(head, rawHeader(0x0040, 0x0275, "SQ", 0x7FFFFFF0L), new byte[16]),       // a sequence longer than the data
            concat(head, rawHeader(0x0040, 0x0275, "SQ", 0xFFFFFFFFL), rawHeader(0xFFFE, 0xE000, null, 1000),
                   el(0x0040, 0x0007, "LO", "item")),                                          // an item longer than the data
            concat(head, sequence(0x0040, 0x0275, el(0x0040, 0x0007, "LO", "item"))),         // no sequence delimiter:
        };
        bad[bad.length - 1] = Arrays.copyOf(bad[bad.length - 1], bad[bad.length - 1].length - 8);
        for (int i = 0; i < bad.length; ++i) {
            String message = failure(bad[i], NONE, NONE, "case " + i).getMessage();
            assertFalse(message.isEmpty(), "case " + i);
        }
        // A meta information group length that lies is not trusted: the group ends where its elements end.
        byte[] lying = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, 3));
        System.arraycopy(u32(5000), 0, lying, 140, 4);
        assertArrayEquals(elements(0, 3), dataSet(readHeader(lying, NONE, NONE, false)));
    }

    @Test
    void aMissingStreamOrBufferFailsClearly() {
        byte[] file = concat(meta(SC, "1.2.3.4.5", EXPLICIT_LE), elements(0, 3));
        DICOMHeaderReaderException thrown = assertThrows(DICOMHeaderReaderException.class,
            () -> DICOMHeaderReader.nativeReadDICOMHeader(new Source(file, 0), null, NONE, NONE, new Sink(), false));
        assertTrue(thrown.getMessage().contains("buffer is null or empty"), thrown.getMessage());
        thrown = assertThrows(DICOMHeaderReaderException.class,
            () -> DICOMHeaderReader.nativeReadDICOMHeader(null, new byte[10], NONE, NONE, new Sink(), false));
        assertTrue(thrown.getMessage().contains("can't get Java class for InputStream"), thrown.getMessage());
        thrown = assertThrows(DICOMHeaderReaderException.class,
            () -> DICOMHeaderReader.nativeReadDICOMHeader(new Source(file, 0), new byte[10], NONE, NONE, null, false));
        assertTrue(thrown.getMessage().contains("OutputStream is null"), thrown.getMessage());
    }
}
