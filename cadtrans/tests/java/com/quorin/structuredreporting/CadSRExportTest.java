package com.quorin.structuredreporting;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.PDU_ServiceProxy;
import com.quorin.dicomproxy.Tagbridge;
import com.quorin.dicomproxy.VRProxy;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The XML dump of Mammography CAD SR files and of data objects held by the DICOM bridge, through the natives of
 * NativeSRHandler. The SR files are made with dcmtk's dump2dcm from cadtrans/tests/fixtures/mg-cad-sr.dump; the
 * dump of the little-endian file is compared byte for byte with cadtrans/tests/fixtures/mg-cad-sr.xml.
 */
class CadSRExportTest {
    static final Path SOURCE = Paths.get(System.getProperty("qn.source.dir", "."));
    static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir", System.getProperty("java.io.tmpdir")));
    static final Path FIXTURES = SOURCE.resolve("cadtrans/tests/fixtures");
    static final String DOCUMENT_END = "</data-set>\r\n</DICOM-IOD>";

    static Path littleEndian;
    static Path bigEndian;
    static String golden;

    @BeforeAll
    static void makeFilesAndConfigureToolkit() throws Exception {
        Path data = SOURCE.resolve("data");
        assertTrue(Tagbridge.nativeSetDefaultDataDictionary(data.resolve("datadict.txt").toString()));
        assertTrue(Tagbridge.nativeSetDefaultUIDDictionary(data.resolve("uiddict.txt").toString()));
        assertTrue(Tagbridge.nativeSetDefaultPrivateDictionary(data.resolve("QUORIN0.dct").toString()));
        Files.createDirectories(SCRATCH);
        littleEndian = dump2dcm(FIXTURES.resolve("mg-cad-sr.dump"), "mg-cad-sr-le.dcm", "+te");
        bigEndian = dump2dcm(FIXTURES.resolve("mg-cad-sr.dump"), "mg-cad-sr-be.dcm", "+tb");
        golden = Files.readString(FIXTURES.resolve("mg-cad-sr.xml"), StandardCharsets.ISO_8859_1);
    }

    static Path scratch(String name) throws IOException {
        Path path = SCRATCH.resolve(name);
        Files.deleteIfExists(path);
        Files.deleteIfExists(xmlOf(path));
        return path;
    }

    static Path xmlOf(Path path) {
        return Paths.get(path + ".xml");
    }

    static Path dump2dcm(Path dump, String name, String syntax) throws Exception {
        Path file = scratch(name);
        run("dump2dcm", "-q", syntax, dump.toString(), file.toString());
        return file;
    }

    static String run(String... command) throws IOException, InterruptedException {
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.redirectErrorStream(true);
        Process process = builder.start();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try (InputStream in = process.getInputStream()) {
            in.transferTo(out);
        }
        int code = process.waitFor();
        String text = out.toString(StandardCharsets.ISO_8859_1);
        if (code != 0) {
            throw new IllegalStateException(String.join(" ", command) + " exited with " + code + ":\n" + text);
        }
        return text;
    }

    static String read(Path path) throws IOException {
        return Files.readString(path, StandardCharsets.ISO_8859_1);
    }

    static void assertWellFormed(Path xml) throws Exception {
        run("xmllint", "--noout", xml.toString());
    }

    /** The part of a dump from its data set on. */
    static String dataSet(String dump) {
        int at = dump.indexOf("<data-set>\r\n");
        assertTrue(at >= 0, dump);
        return dump.substring(at);
    }

    static String withoutGroupLengths(String dump) {
        return dump.replaceAll("<E([0-9a-f]{4})_0000 len=\"4\" name=\"[^\"]*\">\\d+</E\\1_0000>", "");
    }

    @Test
    void theDumpOfAFileEqualsTheGoldenFileAndIsWellFormed() throws Exception {
        assertTrue(NativeSRHandler.isMGCADSRFile(littleEndian.toString()));
        NativeSRHandler.createCADSRXML(littleEndian.toString());
        String dump = read(xmlOf(littleEndian));
        assertEquals(golden, dump);
        assertWellFormed(xmlOf(littleEndian));
    }

    @Test
    void aBigEndianFileGivesTheSameDataSet() throws Exception {
        NativeSRHandler.createCADSRXML(bigEndian.toString());
        String dump = read(xmlOf(bigEndian));
        assertTrue(dump.contains("<E0002_0010 len=\"20\" name=\"Transfer Syntax UID\">1.2.840.10008.1.2.2</E0002_0010>"), dump);
        assertEquals(dataSet(golden), dataSet(dump));
    }

    @Test
    void theDumpOfAnObjectHasAnEmptyMetaHeaderAndAGroupLengthAheadOfEachGroup() throws Exception {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, littleEndian.toString()));
            Path out = scratch("object");
            NativeSRHandler.createCADSRXMLDDO(object, out.toString());
            String dump = read(xmlOf(out));
            assertWellFormed(xmlOf(out));
            assertTrue(dump.startsWith("<DICOM-IOD>\r\n<meta-header>\r\n</meta-header>\r\n<data-set>\r\n"), dump);
            // Apart from the group lengths, the object shows what the file shows.
            assertEquals(withoutGroupLengths(dataSet(golden)), withoutGroupLengths(dataSet(dump)));

            // A group length ahead of the first element of each top-level group, with the value dcmtk gives a
            // group without sequences.
            run("dcmconv", "+g", littleEndian.toString(), scratch("group-lengths.dcm").toString());
            Map<String, String> dcmtk = topLevelGroupLengths(run("dcmdump", "-q", "+L", SCRATCH.resolve("group-lengths.dcm").toString()));
            String[][] groups = {{"0008", "0005", "same"}, {"0010", "0010", "same"}, {"0020", "000d", "same"},
                                 {"0023", "0010", "same"}, {"0029", "0010", "same"}, {"0040", "a040", "any"}};
            for (String[] group : groups) {
                Matcher found = Pattern.compile("<E" + group[0] + "_0000 len=\"4\" name=\"UNKNOWN Sequence\">(\\d+)</E"
                                                + group[0] + "_0000><E" + group[0] + "_" + group[1] + " ").matcher(dump);
                assertTrue(found.find(), "group " + group[0] + ":\n" + dump);
                if (group[2].equals("same")) {
                    assertEquals(dcmtk.get(group[0]), found.group(1), "group " + group[0]);
                }
            }
            // The object stays the caller's.
            assertEquals("QN-0001", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0020).trim());
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    static Map<String, String> topLevelGroupLengths(String dcmdump) {
        Map<String, String> lengths = new LinkedHashMap<>();
        Matcher line = Pattern.compile("(?m)^\\(([0-9a-f]{4}),0000\\) UL (\\d+)").matcher(dcmdump);
        while (line.find()) {
            lengths.put(line.group(1), line.group(2));
        }
        return lengths;
    }

    @Test
    void anotherStructuredReportClassGivesFalseAndNoFile() throws Exception {
        String basicText = read(FIXTURES.resolve("mg-cad-sr.dump")).replace("1.2.840.10008.5.1.4.1.1.88.50", "1.2.840.10008.5.1.4.1.1.88.11");
        Path dump = scratch("basic-text-sr.dump");
        Files.writeString(dump, basicText, StandardCharsets.ISO_8859_1);
        Path file = dump2dcm(dump, "basic-text-sr.dcm", "+te");
        assertFalse(NativeSRHandler.isMGCADSRFile(file.toString()));
        NativeSRHandler.createCADSRXML(file.toString());
        assertFalse(Files.exists(xmlOf(file)));
    }

    @Test
    void aFileCutShortIsNotRecognisedAndLeavesNoDump() throws Exception {
        byte[] whole = Files.readAllBytes(littleEndian);
        // Cut before the SOP Class UID, inside a private value, inside the content sequence, three bytes before
        // the end: the file does not load whole, so it is no CAD SR and no partial dump is left.
        for (int cut : new int[] {200, whole.length / 2, whole.length * 3 / 4, whole.length - 3}) {
            Path file = scratch("cut-" + cut + ".dcm");
            Files.write(file, java.util.Arrays.copyOf(whole, cut));
            assertFalse(NativeSRHandler.isMGCADSRFile(file.toString()), "cut at " + cut);
            NativeSRHandler.createCADSRXML(file.toString());
            assertFalse(Files.exists(xmlOf(file)), "cut at " + cut);
        }
    }

    @Test
    void aReportNestedDeeperThanTheToolkitReadsLeavesNoDump() throws Exception {
        StringBuilder text = new StringBuilder();
        text.append("(0008,0016) UI [1.2.840.10008.5.1.4.1.1.88.50]\n(0008,0018) UI [1.2.3.4]\n");
        int depth = 1000;
        for (int i = 0; i < depth; ++i) {
            text.append("(0040,a730) SQ (Sequence with undefined length #=1)\n");
            text.append("(fffe,e000) na (Item with undefined length #=1)\n");
            text.append("(0040,a010) CS [CONTAINS]\n");
        }
        for (int i = 0; i < depth; ++i) {
            text.append("(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n");
        }
        Path dump = scratch("deep.dump");
        Files.writeString(dump, text, StandardCharsets.ISO_8859_1);
        Path file = scratch("deep.dcm");
        run("dump2dcm", "-q", "-e", dump.toString(), file.toString());
        assertFalse(NativeSRHandler.isMGCADSRFile(file.toString()));
        NativeSRHandler.createCADSRXML(file.toString());
        assertFalse(Files.exists(xmlOf(file)));
    }

    @Test
    void nothingIsWrittenWhereThereIsNothingToReadOrNowhereToWrite() throws Exception {
        Path missing = scratch("missing.dcm");
        assertFalse(NativeSRHandler.isMGCADSRFile(missing.toString()));
        NativeSRHandler.createCADSRXML(missing.toString());
        assertFalse(Files.exists(xmlOf(missing)));

        // The output's place is taken by a folder: neither dump can be written.
        Path copy = scratch("blocked.dcm");
        Files.copy(littleEndian, copy);
        Files.createDirectories(xmlOf(copy));
        NativeSRHandler.createCADSRXML(copy.toString());
        assertTrue(Files.isDirectory(xmlOf(copy)));
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, littleEndian.toString()));
            NativeSRHandler.createCADSRXMLDDO(object, copy.toString());
            assertTrue(Files.isDirectory(xmlOf(copy)));
            // A folder nobody can write in.
            NativeSRHandler.createCADSRXMLDDO(object, "/proc/quorin-no-such-folder/dump");
            // A null path is an empty one: nothing is written, not even ".xml" in the working folder.
            Path stray = Paths.get(System.getProperty("user.dir"), ".xml");
            Files.deleteIfExists(stray);
            NativeSRHandler.createCADSRXMLDDO(object, null);
            assertFalse(Files.exists(stray));
            Path zero = scratch("zero-handle");
            NativeSRHandler.createCADSRXMLDDO(0, zero.toString());
            assertFalse(Files.exists(xmlOf(zero)));
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
        assertFalse(NativeSRHandler.isMGCADSRFile(null));
        NativeSRHandler.createCADSRXML(null);
        assertFalse(NativeSRHandler.isMGCADSRFile(SCRATCH.toString()));
    }

    /**
     * Handles that name no live data object (freed, made up, of another kind: an association, freed or live, and
     * an element) write nothing and return at once, without reading what they name.
     */
    @Test
    void handlesOfNoLiveDataObjectWriteNothing() throws Exception {
        long freed = DICOMDataObjectProxy.nativeCreateInstance(1);
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(freed, littleEndian.toString()));
        long element = DICOMObjectProxy.nativeGetVR(freed, 0x0010, 0x0010);
        assertTrue(DICOMObjectProxy.nativeFreeInstance(freed, null));
        long association = PDU_ServiceProxy.nativeCreateInstance();
        long freedAssociation = PDU_ServiceProxy.nativeCreateInstance();
        assertTrue(PDU_ServiceProxy.nativeFreeInstance(freedAssociation));
        long liveElement = VRProxy.nativeCreateInstance(1);
        try {
            for (long handle : new long[] {freed, element, -1, 1, Long.MIN_VALUE, 0xDEADBEEFL, 0x7F0000001000L,
                                           association, freedAssociation, liveElement}) {
                Path out = scratch("bad-handle");
                assertTimeoutPreemptively(Duration.ofSeconds(20), () -> NativeSRHandler.createCADSRXMLDDO(handle, out.toString()),
                                          Long.toHexString(handle));
                assertFalse(Files.exists(xmlOf(out)), Long.toHexString(handle));
            }
        } finally {
            PDU_ServiceProxy.nativeFreeInstance(association);
            VRProxy.nativeFreeInstance(liveElement);
        }
    }
}
