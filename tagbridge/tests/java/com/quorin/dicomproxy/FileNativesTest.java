package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static com.quorin.dicomproxy.Part10Bytes.*;
import static org.junit.jupiter.api.Assertions.*;

import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

class FileNativesTest {
    private static final Path CT = PYDICOM_FILES.resolve("CT_small.dcm");
    private static final String SC = "1.2.840.10008.5.1.4.1.1.7";
    private long object;

    @BeforeAll
    static void toolkit() {
        configureToolkit();
    }

    @BeforeEach
    void create() {
        object = newDataObject();
    }

    @AfterEach
    void free() {
        DICOMObjectProxy.nativeFreeInstance(object, null);
    }

    /** pydicom's files loaded and saved in each file type: dcmdump reads the same data set back. */
    @ParameterizedTest
    @CsvSource({
        "CT_small.dcm,           DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN",
        "CT_small.dcm,           DICOM_CHAPTER_10_IMPLICIT",
        "CT_small.dcm,           DICOM_CHAPTER_10_EXPLICIT_BIG_ENDIAN",
        "MR_small_bigendian.dcm, DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN",
        "rtplan.dcm,             DICOM_CHAPTER_10_IMPLICIT",
        // Private elements without a private creator element are written back as they came.
        "waveform_ecg.dcm,       DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN",
        "waveform_ecg.dcm,       DICOM_CHAPTER_10_EXPLICIT_BIG_ENDIAN",
        "dicomdirtests/77654033/CT2/17106, DICOM_CHAPTER_10_EXPLICIT_BIG_ENDIAN",
        "dicomdirtests/77654033/CT2/17136, DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN",
    })
    void savedFilesHoldTheSameElements(String name, String format) throws Exception {
        Path source = PYDICOM_FILES.resolve(name);
        Path saved = scratch(name.replace('/', '_') + "." + format + ".dcm");
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, source.toString()));
        assertTrue(DICOMObjectProxy.nativeSaveToFile(object, saved.toString(), format, "BRIDGETEST"));
        assertEquals(dcmdumpDataSet(source), dcmdumpDataSet(saved));
        if (!format.equals("ACRNEMA_VR_DUMP")) {
            String meta = run("dcmdump", "-q", "-M", "+L", saved.toString());
            assertTrue(meta.contains("(0002,0016) AE [BRIDGETEST]"), meta);
        }
    }

    @Test
    void anUnknownFormatWritesNothing() throws Exception {
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, CT.toString()));
        Path target = scratch("unknown-format.dcm");
        assertFalse(DICOMObjectProxy.nativeSaveToFile(object, target.toString(), "DICOM_CHAPTER_10", "AE"));
        assertFalse(Files.exists(target));
    }

    @Test
    void loadingStopsAtTheStopTag() {
        assertTrue(DICOMObjectProxy.nativeLoadFromFileEx(object, CT.toString(), 0x0028, 0x0000, false, 0));
        assertNotNull(DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
        assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010));
        long cluster = DICOMClusterProxy.nativeCreateInstance();
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFileEx(object, CT.toString(), 0, 0, true, cluster));
            assertNotEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010));
        } finally {
            DICOMObjectProxy.nativeFreeInstance(cluster, null);
        }
    }

    /**
     * Two objects of one series loaded into one cluster from a little-endian and a big-endian file: the series
     * elements they share read as each object's own file holds them.
     */
    @Test
    void clusteredObjectsOfBothByteOrdersReadTheirSharedValues() throws Exception {
        Path little = scratch("cluster-le.dcm");
        Path big = scratch("cluster-be.dcm");
        run("/usr/bin/python3", "-c",
            "import pydicom, sys\n"
                + "ds = pydicom.dcmread(sys.argv[1])\n"
                + "ds.add_new(0x00280109, 'SS', 4000)\n"
                + "ds.add_new(0x00280120, 'SS', -2000)\n"
                + "ds.save_as(sys.argv[2], write_like_original=True)\n",
            PYDICOM_FILES.resolve("MR_small.dcm").toString(), little.toString());
        run("dcmconv", "+tb", little.toString(), big.toString());
        long cluster = DICOMClusterProxy.nativeCreateInstance();
        long other = newDataObject();
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFileEx(object, big.toString(), 0, 0, false, cluster));
            assertTrue(DICOMObjectProxy.nativeLoadFromFileEx(other, little.toString(), 0, 0, false, cluster));
            for (long loaded : new long[] {object, other}) {
                int[] value = new int[1];
                assertTrue(DICOMObjectProxy.nativeGetINT16Attribute(loaded, "PixelPaddingValue", value));
                assertEquals(-2000, value[0]);
                assertTrue(DICOMObjectProxy.nativeGetINT16Attribute(loaded, "LargestPixelValueInSeries", value));
                assertEquals(4000, value[0]);
            }
        } finally {
            DICOMObjectProxy.nativeFreeInstance(other, null);
            DICOMObjectProxy.nativeFreeInstance(cluster, null);
        }
    }

    @Test
    void thePendingPixelStreamReproducesTheSource() throws Exception {
        for (String name : new String[] {"CT_small.dcm", "MR_small_bigendian.dcm", "MR_small_RLE.dcm", "JPEG2000.dcm",
                                         "dicomdirtests/77654033/CT2/17106"}) {
            Path source = PYDICOM_FILES.resolve(name);
            Path saved = scratch("pending-" + name.replace('/', '_'));
            long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, source.toString());
            assertEquals(4, pending.length);
            assertNotEquals(0, pending[DICOMObjectProxy.PENDING_STREAM]);
            assertNotEquals(0, pending[DICOMObjectProxy.PENDING_PIXEL_ELEMENT], name);
            assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010), "the pixel data stays in the file");
            assertNotNull(DICOMObjectProxy.nativeGetString(object, 0x0008, 0x0018));
            assertTrue(DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, pending, saved.toString()));
            assertEquals(dcmdumpDataSet(source), dcmdumpDataSet(saved), name);
            assertNull(DICOMObjectProxy.nativeGetString(object, 0x0008, 0x0018), "the object was emptied");
        }
    }

    @Test
    void elementsAfterThePixelDataAreCopiedToo() throws Exception {
        Path dump = scratch("trailing.dump");
        Path source = scratch("trailing.dcm");
        Files.writeString(dump, String.join("\n",
            "(0002,0002) UI =SecondaryCaptureImageStorage",
            "(0002,0003) UI [1.2.3.9]",
            "(0002,0010) UI =LittleEndianExplicit",
            "(0008,0016) UI =SecondaryCaptureImageStorage",
            "(0008,0018) UI [1.2.3.9]",
            "(7fe0,0010) OW 0001\\0002",
            "(7fe1,0010) LO [TRAILING CREATOR]",
            "(7fe1,1001) LO [after the pixels]",
            ""));
        run("dump2dcm", "-q", "+te", dump.toString(), source.toString());
        Path saved = scratch("trailing-saved.dcm");
        long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, source.toString());
        assertTrue(DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, pending, saved.toString()));
        List<String> lines = dcmdumpDataSet(saved);
        assertEquals(dcmdumpDataSet(source), lines);
        assertTrue(lines.get(lines.size() - 1).startsWith("(7fe1,1001)"), lines.toString());
    }

    /** Files without pixel data, private elements without their creator included, saved from the pending load. */
    @ParameterizedTest
    @ValueSource(strings = {"waveform_ecg.dcm", "UN_sequence.dcm", "rtplan.dcm"})
    void thePendingSaveKeepsEveryElement(String name) throws Exception {
        Path source = PYDICOM_FILES.resolve(name);
        Path saved = scratch("pending-whole-" + name);
        long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, source.toString());
        assertTrue(DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, pending, saved.toString()));
        assertEquals(dcmdumpDataSet(source), dcmdumpDataSet(saved), name);
    }

    /**
     * Big-endian files loaded on every road into an object made little endian: the getters give the numbers
     * dcmdump prints (Rows, Columns, Bits Allocated, the pixel words, and a US value of three numbers in a
     * sequence item).
     */
    @ParameterizedTest
    @ValueSource(strings = {"file", "fileEx", "pending", "buffer"})
    void bigEndianFilesGiveTheNumbersTheyHold(String road) throws Throwable {
        for (String name : new String[] {"MR_small_bigendian.dcm", "MR_small_expb.dcm", "rtdose_expb.dcm", "liver_expb_1frame.dcm"}) {
            Path source = PYDICOM_FILES.resolve(name);
            long[] pending = null;
            switch (road) {
                case "file":
                    assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, source.toString()));
                    break;
                case "fileEx":
                    assertTrue(DICOMObjectProxy.nativeLoadFromFileEx(object, source.toString(), 0, 0, false, 0));
                    break;
                case "pending":
                    pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, source.toString());
                    break;
                default:
                    byte[] bytes = Files.readAllBytes(source);
                    NativeMemory memory = new NativeMemory(bytes);
                    try {
                        DICOMObjectProxy.nativeLoadFromNativeBuffer(object, memory.address, bytes.length, 0, 0, false);
                    } finally {
                        memory.free();
                    }
            }
            assertEquals(2, DICOMObjectProxy.nativeGetEndian(object), name);
            String dump = run("dcmdump", "-q", "+L", source.toString());
            for (String keyword : new String[] {"Rows", "Columns", "BitsAllocated"}) {
                int[] value = new int[1];
                assertTrue(DICOMObjectProxy.nativeGetUINT16Attribute(object, keyword, value), keyword);
                int dumped = Integer.parseInt(dumpedValue(dump, keyword).split("\\\\")[0]);
                assertEquals(dumped, value[0], name + " " + keyword);
                assertArrayEquals(new int[] {dumped}, DICOMObjectProxy.nativeGetUINT16AttributeArray(object, keyword));
            }
            assertEquals(Integer.parseInt(dumpedValue(dump, "Rows")), DICOMObjectProxy.nativeGetUINT16(object, 0x0028, 0x0010));
            if (!road.equals("pending") && name.startsWith("MR_small")) {
                int[] pixels = DICOMObjectProxy.nativeGetUINT16Array(object, 0x7fe0, 0x0010);
                assertArrayEquals(new int[] {0x0389, 0x03fb, 0x04cb}, Arrays.copyOf(pixels, 3), name);
            }
            if (name.startsWith("liver")) {
                DICOMDataObjectProxy[] segments = DICOMObjectProxy.nativeGetSequenceAttribute(object, "SegmentSequence");
                assertArrayEquals(new int[] {41661, 41167, 40792},
                    DICOMObjectProxy.nativeGetUINT16AttributeArray(segments[0].getNativeHandle(), "RecommendedDisplayCIELabValue"));
            }
            if (pending != null) {
                assertTrue(DICOMObjectProxy.nativeFreeInstance(object, pending));
                object = newDataObject();
            }
        }
    }

    /** The first value dcmdump prints for a keyword (its first line that names it). */
    private static String dumpedValue(String dump, String keyword) {
        for (String line : dump.split("\n")) {
            if (line.trim().endsWith(" " + keyword)) {
                String[] words = line.trim().split("\\s+");
                return words[2];
            }
        }
        throw new AssertionError("no " + keyword + " in the dump");
    }

    /**
     * A load that fails says why: after the result text, the reader's own words; and the pending load refuses
     * what the whole load refuses, with the same result.
     */
    @Test
    void aFailedLoadCarriesTheReadersExplanation() throws Exception {
        byte[] nested = el(0x0010, 0x0010, "PN", "DEEP^NEST");
        for (int level = 0; level < 70; ++level) {
            nested = sequence(0x0040, 0x0275, nested);
        }
        byte[] head = concat(meta(SC, "1.2.3.4", EXPLICIT_LE), el(0x0008, 0x0016, "UI", SC), el(0x0008, 0x0018, "UI", "1.2.3.4"));
        Path deep = scratch("nested-70.dcm");
        Files.write(deep, concat(head, nested));
        // An item where an element of the data set belongs.
        Path lone = scratch("lone-item.dcm");
        Files.write(lone, concat(head, rawHeader(0xFFFE, 0xE000, null, 0xFFFFFFFFL), el(0x0010, 0x0010, "PN", "X"),
                                 rawHeader(0xFFFE, 0xE00D, null, 0)));
        String[][] cases = {
            {deep.toString(), "Unable to parse raw VR to DICOMObject.", "sequences nested deeper than 64 levels"},
            {lone.toString(), "Invalid sequence item or sequence end delimiter", "sequence item outside a sequence"},
            {PYDICOM_FILES.resolve("image_dfl.dcm").toString(), "Specified transfer syntax not supported.",
             "Unknown transfer syntax 1.2.840.10008.1.2.1.99"},
        };
        for (String[] c : cases) {
            DICOMProxyException e = assertThrows(DICOMProxyException.class,
                () -> DICOMObjectProxy.nativeLoadFromFileEx(object, c[0], 0, 0, false, 0));
            String prefix = "Error in native LoadFromFileEx: File = " + c[0] + " ResultCode = " + c[1] + " Message = ";
            assertTrue(e.getMessage().startsWith(prefix), e.getMessage());
            assertTrue(e.getMessage().endsWith(c[2]), e.getMessage());
            DICOMProxyException pending = assertThrows(DICOMProxyException.class,
                () -> DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, c[0]));
            assertTrue(pending.getMessage().contains("ResultCode = " + c[1]), pending.getMessage());
        }
    }

    /**
     * A delimiter or an item outside any sequence, before or after the pixel data, fails the whole load, the
     * pending load or the save behind it, and the header copy, each with the delimiter result and the reader's
     * words; no road keeps the elements before it as a complete data set, and no file is written.
     */
    @Test
    void aStrayDelimiterOrItemFailsEveryRoad() throws Exception {
        byte[] head = concat(meta(SC, "1.2.3.4", EXPLICIT_LE), el(0x0008, 0x0016, "UI", SC), el(0x0008, 0x0018, "UI", "1.2.3.4"));
        byte[] tail = concat(el(0x0010, 0x0020, "LO", "ID"), el(0x0020, 0x0010, "SH", "STUDY"));
        byte[] pixels = el(0x7FE0, 0x0010, "OW", new byte[] {1, 2, 3, 4});
        Object[][] cases = {
            {"sequence delimiter", concat(head, rawHeader(0xFFFE, 0xE0DD, null, 0), tail, pixels), "(fffe,e0dd) outside a sequence"},
            {"item delimiter", concat(head, rawHeader(0xFFFE, 0xE00D, null, 0), tail, pixels), "(fffe,e00d) outside a sequence"},
            {"item after the pixel data", concat(head, tail, pixels, rawHeader(0xFFFE, 0xE000, null, 0)),
             "sequence item outside a sequence"},
            {"sequence delimiter after the pixel data", concat(head, tail, pixels, rawHeader(0xFFFE, 0xE0DD, null, 0)),
             "(fffe,e0dd) outside a sequence"},
        };
        for (Object[] c : cases) {
            String name = (String) c[0];
            String words = (String) c[2];
            Path file = scratch("stray-" + name.replace(' ', '-') + ".dcm");
            Files.write(file, (byte[]) c[1]);
            DICOMProxyException load = assertThrows(DICOMProxyException.class,
                () -> DICOMObjectProxy.nativeLoadFromFileEx(object, file.toString(), 0, 0, false, 0), name);
            assertTrue(load.getMessage().contains("ResultCode = Invalid sequence item or sequence end delimiter"), load.getMessage());
            assertTrue(load.getMessage().endsWith(words), load.getMessage());
            Path saved = scratch("stray-saved.dcm");
            Files.deleteIfExists(saved);
            try {
                long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, file.toString());
                assertTrue(name.contains("after the pixel data"), name + ": the pending load took the data set");
                DICOMProxyException save = assertThrows(DICOMProxyException.class,
                    () -> DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, pending, saved.toString()), name);
                assertTrue(save.getMessage().contains(words), save.getMessage());
            } catch (DICOMProxyException pendingLoad) {
                assertTrue(pendingLoad.getMessage().contains(words), pendingLoad.getMessage());
            }
            assertFalse(Files.exists(saved), name);
            DICOMHeaderReaderException header = assertThrows(DICOMHeaderReaderException.class,
                () -> DICOMHeaderReader.nativeReadDICOMHeader(new RecordingStreams.Source((byte[]) c[1], 0), new byte[512], 0, 0,
                                                            new RecordingStreams.Sink(), false), name);
            assertTrue(header.getMessage().contains(words), header.getMessage());
        }
    }

    /**
     * A directory's record links follow its records wherever a rewrite puts them: pydicom's FileSet and
     * dicom3tools' dcdirdmp read every record of the header copy (in both the source's syntax and explicit VR)
     * and of the save behind a pending load, of pydicom's little- and big-endian DICOMDIRs. A whole load saved
     * again says why it cannot be written: the directory's instance UID lives only in the meta information.
     */
    @Test
    void aRewrittenDirectoryKeepsItsRecordLinks() throws Exception {
        String check = String.join("\n",
            "import sys, warnings, pydicom",
            "from pydicom.fileset import FileSet",
            "warnings.simplefilter('ignore')",
            "d = pydicom.dcmread(sys.argv[1])",
            "print(len(list(FileSet(d))), len(d.DirectoryRecordSequence))");
        for (String name : new String[] {"DICOMDIR", "DICOMDIR-bigEnd"}) {
            Path source = PYDICOM_FILES.resolve("dicomdirtests/" + name);
            String expected = run("/usr/bin/python3", "-c", check, source.toString());
            byte[] bytes = Files.readAllBytes(source);
            List<Path> outputs = new java.util.ArrayList<>();
            for (boolean toExplicit : new boolean[] {false, true}) {
                RecordingStreams.Sink sink = new RecordingStreams.Sink();
                DICOMHeaderReader.nativeReadDICOMHeader(new RecordingStreams.Source(bytes, 0), new byte[4096], 0, 0, sink, toExplicit);
                Path copy = fileSetBeside(source, name + "-header-" + toExplicit);
                Files.write(copy, sink.toByteArray());
                outputs.add(copy);
            }
            long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, source.toString());
            Path saved = fileSetBeside(source, name + "-pending");
            assertTrue(DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, pending, saved.toString()));
            outputs.add(saved);
            for (Path output : outputs) {
                assertEquals(expected, run("/usr/bin/python3", "-c", check, output.toString()), output.toString());
                String dump = run("dcdirdmp", output.toString());
                assertFalse(dump.contains("offset invalid"), output + ":\n" + dump);
            }
            DICOMObjectProxy.nativeLoadFromFileEx(object, source.toString(), 0, 0, false, 0);
            Path whole = scratch(name + "-whole");
            DICOMProxyException refused = assertThrows(DICOMProxyException.class, () ->
                DICOMObjectProxy.nativeSaveToFile(object, whole.toString(), "DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN", "AE"));
            assertTrue(refused.getMessage().contains("ResultCode = Object does not contain required SOP instance UID attribute."), refused.getMessage());
            assertFalse(Files.exists(whole));
        }
    }

    /** DICOMDIR in a scratch folder of its own that holds the source folder's instances (linked), so that a
     * file-set reader finds the files the records name. */
    private static Path fileSetBeside(Path source, String folder) throws Exception {
        Path dir = SCRATCH.resolve("fileset-" + folder);
        Files.createDirectories(dir);
        try (var entries = Files.list(source.getParent())) {
            for (Path entry : (Iterable<Path>) entries::iterator) {
                Path link = dir.resolve(entry.getFileName());
                if (Files.isDirectory(entry) && !Files.exists(link, java.nio.file.LinkOption.NOFOLLOW_LINKS)) {
                    Files.createSymbolicLink(link, entry);
                }
            }
        }
        Path file = dir.resolve("DICOMDIR");
        Files.deleteIfExists(file);
        return file;
    }

    @Test
    void aFileWithoutPixelDataHasNoPendingElement() throws Exception {
        Path source = PYDICOM_FILES.resolve("rtplan.dcm");
        long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, source.toString());
        assertEquals(0, pending[DICOMObjectProxy.PENDING_PIXEL_ELEMENT]);
        assertNotNull(DICOMObjectProxy.nativeGetString(object, 0x300a, 0x0002));
        // Freeing the object frees the pending stream with it.
        long[] copy = Arrays.copyOf(pending, 4);
        assertTrue(DICOMObjectProxy.nativeFreeInstance(object, copy));
        object = newDataObject();
    }

    @Test
    void aFileInNativeMemoryLoads() throws Throwable {
        byte[] bytes = Files.readAllBytes(CT);
        NativeMemory memory = new NativeMemory(bytes);
        try {
            DICOMObjectProxy.nativeLoadFromNativeBuffer(object, memory.address, bytes.length, 0, 0, false);
            long reference = newDataObject();
            try {
                assertTrue(DICOMObjectProxy.nativeLoadFromFile(reference, CT.toString()));
                assertEquals(((List<?>) DICOMObjectProxy.nativeGetAllDICOMElements(reference)).size(),
                             ((List<?>) DICOMObjectProxy.nativeGetAllDICOMElements(object)).size());
            } finally {
                DICOMObjectProxy.nativeFreeInstance(reference, null);
            }
            assertEquals("CompressedSamples^CT1", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010).trim());
            // Known private elements only: CT_small's GEMS blocks have no dictionary here.
            DICOMObjectProxy.nativeLoadFromNativeBuffer(object, memory.address, bytes.length, 0, 0, true);
            assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x0009, 0x0010));
            assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x0043, 0x1028));
            assertNotNull(DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
            // A stop tag.
            DICOMObjectProxy.nativeLoadFromNativeBuffer(object, memory.address, bytes.length, 0x0028, 0x0000, false);
            assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010));

            RuntimeException truncated = assertThrows(RuntimeException.class,
                () -> DICOMObjectProxy.nativeLoadFromNativeBuffer(object, memory.address, bytes.length - 1000, 0, 0, false));
            assertTrue(truncated.getMessage().startsWith("DICOMObjectProxy_nativeLoadFromByteArray: error: "), truncated.getMessage());
        } finally {
            memory.free();
        }
        assertThrows(RuntimeException.class, () -> DICOMObjectProxy.nativeLoadFromNativeBuffer(object, 0, 100, 0, 0, false));
        assertThrows(RuntimeException.class, () -> DICOMObjectProxy.nativeLoadFromNativeBuffer(object, 8, -1, 0, 0, false));
    }

    @Test
    void aMissingFileIsAClearFailure() {
        String missing = SCRATCH.resolve("no-such-file.dcm").toString();
        assertFalse(DICOMObjectProxy.nativeLoadFromFile(object, missing));
        DICOMProxyException e = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeLoadFromFileEx(object, missing, 0, 0, false, 0));
        assertTrue(e.getMessage().startsWith("Error in native LoadFromFileEx: File = " + missing + " ResultCode = "), e.getMessage());
        DICOMProxyException pending = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, missing));
        assertNotNull(pending.getMessage());
    }

    /** Files cut short at several points: a Java exception (or false), never a crash or a half object reported as loaded. */
    @ParameterizedTest
    @ValueSource(ints = {100, 200, 700, 1500, 30000})
    void aTruncatedFileIsAClearFailure(int keep) throws Exception {
        byte[] bytes = Files.readAllBytes(CT);
        Path cut = scratch("truncated-" + keep + ".dcm");
        Files.write(cut, Arrays.copyOf(bytes, keep));
        DICOMProxyException e = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeLoadFromFileEx(object, cut.toString(), 0, 0, false, 0));
        assertTrue(e.getMessage().contains("ResultCode = "), e.getMessage());
        assertFalse(DICOMObjectProxy.nativeLoadFromFile(object, cut.toString()));
        try {
            long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, cut.toString());
            // Cut inside the pixel data: the header part loads, the copy fails.
            Path saved = scratch("truncated-saved-" + keep + ".dcm");
            assertThrows(DICOMProxyException.class,
                () -> DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, pending, saved.toString()));
            assertFalse(Files.exists(saved));
        } catch (DICOMProxyException expected) {
            assertNotNull(expected.getMessage());
        }
    }

    /** Native memory holding a copy of the bytes, through sun.misc.Unsafe. */
    private static final class NativeMemory {
        final long address;
        private final Object unsafe;
        private final Method freeMemory;

        NativeMemory(byte[] bytes) throws Exception {
            Class<?> type = Class.forName("sun.misc.Unsafe");
            Field field = type.getDeclaredField("theUnsafe");
            field.setAccessible(true);
            unsafe = field.get(null);
            address = (long) type.getMethod("allocateMemory", long.class).invoke(unsafe, (long) bytes.length);
            Method putByte = type.getMethod("putByte", long.class, byte.class);
            for (int i = 0; i < bytes.length; ++i) {
                putByte.invoke(unsafe, address + i, bytes[i]);
            }
            freeMemory = type.getMethod("freeMemory", long.class);
        }

        void free() throws Exception {
            freeMemory.invoke(unsafe, address);
        }
    }
}
