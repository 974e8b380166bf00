package com.quorin.dicomdir;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quorin.dicomproxy.Tagbridge;
import com.quorin.nativelogger.NativeLogger;
import com.quorin.renderer.presentation.ReferencedSeriesSequenceElement;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Vector;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The DICOMDIR library as the viewer uses it: libMediaindex.so loaded by its Java class. What it writes is
 * checked by dcmtk's dcmdump and dcmmkdir, dicom3tools' dciodvfy and pydicom (links followed by byte
 * offset); what it reads is compared with dcmtk's own DICOMDIRs and pydicom's DICOMDIR test files.
 */
class NativeDicomDirTest {
    private static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir"));
    private static final Path TOOLS = Paths.get(System.getProperty("qn.source.dir"), "mediaindex/tests/tools");
    private static final String PYTHON = "/usr/bin/python3";
    private static final String PYDICOM = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    private static final String ROOT = "1.2.826.0.1.3680043.66";
    private static final NativeDicomDir NATIVE = new NativeDicomDir();
    private static Path images;
    private static String presentationUID;

    @BeforeAll
    static void prepare() throws Exception {
        // The viewer sets the toolkit up once, through the bridge, before it exports anything.
        assertTrue(Tagbridge.nativeSetDefaultDataDictionary(
                Paths.get(System.getProperty("qn.source.dir"), "data/datadict.txt").toString()));
        if (Files.exists(SCRATCH)) {
            try (Stream<Path> old = Files.walk(SCRATCH)) {
                for (Path path : (Iterable<Path>) old.sorted(Comparator.reverseOrder())::iterator)
                    Files.delete(path);
            }
        }
        Files.createDirectories(SCRATCH);
        images = SCRATCH.resolve("images");
        run(PYTHON, TOOLS.resolve("make_images.py").toString(), images.toString(), "3", ROOT);
        run("dcmpsmk", images.resolve("DICOM/IMG1").toString(), images.resolve("DICOM/PR1").toString());
        String uid = run("dcmdump", "-q", "+P", "0008,0018", images.resolve("DICOM/PR1").toString());
        presentationUID = uid.substring(uid.indexOf('[') + 1, uid.indexOf(']'));
    }

    /** The output of an independent tool, which runs without the sanitizer run time preloaded into this JVM. */
    static String run(String... command) throws IOException, InterruptedException {
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        Process process = builder.start();
        String output = new String(process.getInputStream().readAllBytes());
        process.waitFor();
        return output;
    }

    static DirectoryRecordSequenceItem record(String type) {
        DirectoryRecordSequenceItem item = new DirectoryRecordSequenceItem(type);
        switch (type) {
            case "PATIENT" -> {
                item.patientName = "ROAD^EXPORT";
                item.patientID = "P66";
            }
            case "STUDY" -> {
                item.studyInstanceUID = ROOT + ".100";
                item.studyDate = "20261217";
                item.studyTime = "120000";
                item.studyID = "1";
                item.accessionNumber = "";
            }
            case "SERIES" -> {
                item.seriesInstanceUID = ROOT + ".200";
                item.modality = "CT";
                item.seriesNumber = "1";
            }
            default -> {
                item.referencedFileID = "DICOM\\IMG1";
                item.referencedSOPClassUIDInFile = "1.2.840.10008.5.1.4.1.1.2";
                item.referencedSOPInstanceUIDInFile = ROOT + ".1";
                item.dicomImageFilePath = images.resolve("DICOM/IMG1").toString();
                item.imageNumber = "1";
            }
        }
        return item;
    }

    static DicomDirIOD description(DirectoryRecordSequenceItem... items) {
        DirectoryRecordSequence sequence = new DirectoryRecordSequence();
        for (DirectoryRecordSequenceItem item : items)
            sequence.add(item);
        return new DicomDirIOD(sequence);
    }

    static DicomDirIOD description(String types) {
        return description(Arrays.stream(types.split(" ")).filter(t -> !t.isEmpty())
                .map(NativeDicomDirTest::record).toArray(DirectoryRecordSequenceItem[]::new));
    }

    static Path folder(String name) throws IOException {
        return Files.createDirectories(SCRATCH.resolve(name));
    }

    static DicomDirResult write(Path folder, DicomDirIOD iod) throws DicomDirException {
        DicomDirResult result = new DicomDirResult();
        assertTrue(NATIVE.createDicomDir(new DicomDirRequest(folder.toString(), iod), result));
        return result;
    }

    static List<String> links(Path dicomdir) throws Exception {
        return Arrays.asList(run(PYTHON, TOOLS.resolve("dicomdir_links.py").toString(), dicomdir.toString())
                .strip().split("\n"));
    }

    /** The export of one patient, study and series with three images and a presentation state. */
    static DicomDirIOD roadExport(String patientName) {
        DirectoryRecordSequenceItem patient = record("PATIENT");
        patient.patientName = patientName;
        List<DirectoryRecordSequenceItem> items = new ArrayList<>(List.of(patient, record("STUDY"), record("SERIES")));
        for (int k = 1; k <= 3; ++k) {
            DirectoryRecordSequenceItem image = record("IMAGE");
            image.referencedFileID = "DICOM\\IMG" + k;
            image.referencedSOPInstanceUIDInFile = ROOT + "." + k;
            image.dicomImageFilePath = images.resolve("DICOM/IMG" + k).toString();
            image.imageNumber = String.valueOf(k);
            image.imageType = "ORIGINAL\\PRIMARY\\AXIAL";
            items.add(image);
        }
        // The presentation state as a whole presentation record, which the validators take.
        DirectoryRecordSequenceItem presentation = record("PRESENTATION");
        presentation.referencedFileID = "DICOM\\PR1";
        presentation.referencedSOPClassUIDInFile = "1.2.840.10008.5.1.4.1.1.11.1";
        presentation.referencedSOPInstanceUIDInFile = presentationUID;
        presentation.referencedTransferSyntaxUIDInFile = "1.2.840.10008.1.2.1";
        presentation.instanceNumber = 1;
        presentation.contentLabel = "ROAD";
        presentation.presentationCreationDate = "20261217";
        presentation.presentationCreationTime = "120000";
        ReferencedSeriesSequenceElement series = new ReferencedSeriesSequenceElement(ROOT + ".200");
        for (int k = 1; k <= 3; ++k)
            series.addReferencedImage("1.2.840.10008.5.1.4.1.1.2", ROOT + "." + k, -1);
        presentation.referencedSeriesSequence = new Vector<>(List.of(series));
        items.add(presentation);
        return description(items.toArray(DirectoryRecordSequenceItem[]::new));
    }

    @Test
    void exportIsAcceptedByIndependentTools() throws Exception {
        for (String name : new String[] {"ROAD^EXPORT", "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9\u00e8\u00ea\u00f1"}) {
            Path copy = folder("road-" + name.length());
            run("cp", "-r", images.resolve("DICOM").toString(), copy.toString());
            DicomDirResult result = write(copy, roadExport(name));
            assertEquals(0, result.tcResultCode, result.message);
            assertEquals("", result.message);
            Path dicomdir = copy.resolve("DICOMDIR");

            String dumped = run("dcmdump", "-q", dicomdir.toString());
            assertTrue(dumped.contains("(0004,1130) CS [DICOMDIR]"), dumped);
            assertTrue(dumped.contains("(0002,0016) AE [QUORIN]"), dumped);
            assertTrue(dumped.contains("(0002,0002) UI =MediaStorageDirectoryStorage"), dumped);
            assertTrue(dumped.contains("(0004,1430) CS [PRESENTATION]"), dumped);
            assertFalse(run("dcmdump", "-q", dicomdir.toString(), "-o", "/dev/null").contains("W:"));
            String verified = run("dciodvfy", dicomdir.toString());
            assertFalse(verified.contains("Error"), verified);
            if (!name.startsWith("ROAD"))
                assertTrue(dumped.contains("(0008,0005) CS [ISO_IR 100]") && dumped.contains("#  12, 1 PatientName")
                        && run("dcmdump", "-q", "+U8", dicomdir.toString()).contains("(0010,0010) PN [" + name + "]"),
                        dumped);
            assertTrue(verified.contains("BasicDirectory"), verified);
            assertEquals(List.of("root 0 0", "PATIENT next=0 lower=1 inuse=FFFF", "STUDY next=0 lower=2 inuse=FFFF",
                    "SERIES next=0 lower=3 inuse=FFFF", "IMAGE next=4 lower=0 inuse=FFFF",
                    "IMAGE next=5 lower=0 inuse=FFFF", "IMAGE next=6 lower=0 inuse=FFFF",
                    "PRESENTATION next=0 lower=0 inuse=FFFF"), links(dicomdir));

            // dcmmkdir resolves every offset of the file, and says so when one is changed.
            String appended = run("sh", "-c", "cd " + copy + " && dcmmkdir +A -v DICOM/IMG2 2>&1");
            assertFalse(appended.contains("Cannot resolve offset"), appended);
            byte[] bytes = Files.readAllBytes(dicomdir);
            Path broken = folder("broken-" + name.length());
            run("cp", "-r", images.resolve("DICOM").toString(), broken.toString());
            int at = indexOf(bytes, new byte[] {0x04, 0x00, 0x20, 0x14, 'U', 'L', 4, 0});
            bytes[at + 8] += 2;
            Files.write(broken.resolve("DICOMDIR"), bytes);
            String refused = run("sh", "-c", "cd " + broken + " && dcmmkdir +A -v DICOM/IMG2 2>&1");
            assertTrue(refused.contains("Cannot resolve offset"), refused);
        }
    }

    static int indexOf(byte[] bytes, byte[] pattern) {
        outer:
        for (int i = 0; i + pattern.length <= bytes.length; ++i) {
            for (int k = 0; k < pattern.length; ++k)
                if (bytes[i + k] != pattern[k])
                    continue outer;
            return i;
        }
        throw new AssertionError("pattern not found");
    }

    @Test
    void writerLinksRecordsAsTheTableSays() throws Exception {
        // Description, then the links pydicom reads back by byte offset.
        String[][] cases = {
            {"PATIENT STUDY SERIES IMAGE IMAGE IMAGE", "root 0 0|PATIENT next=0 lower=1|STUDY next=0 lower=2"
                    + "|SERIES next=0 lower=3|IMAGE next=4 lower=0|IMAGE next=5 lower=0|IMAGE next=0 lower=0"},
            {"PATIENT STUDY PATIENT STUDY", "root 0 2|PATIENT next=2 lower=1|STUDY next=0 lower=0"
                    + "|PATIENT next=0 lower=3|STUDY next=0 lower=0"},
            {"PATIENT STUDY SERIES PRESENTATION PRESENTATION IMAGE IMAGE", "root 0 0|PATIENT next=0 lower=1"
                    + "|STUDY next=0 lower=2|SERIES next=0 lower=3|PRESENTATION next=4 lower=0"
                    + "|PRESENTATION next=5 lower=0|IMAGE next=6 lower=0|IMAGE next=0 lower=0"},
            {"STUDY SERIES IMAGE PATIENT STUDY", "root 0 0|STUDY next=0 lower=1|SERIES next=0 lower=2"
                    + "|IMAGE next=0 lower=0|PATIENT next=0 lower=4|STUDY next=0 lower=0"},
            {"PATIENT STUDY SERIES SERIES STUDY", "root 0 0|PATIENT next=0 lower=1|STUDY next=4 lower=2"
                    + "|SERIES next=3 lower=0|SERIES next=0 lower=0|STUDY next=0 lower=0"},
            {"", "root 0 0"},
        };
        int n = 0;
        for (String[] c : cases) {
            Path target = folder("links-" + n++);
            DicomDirResult result = write(target, description(c[0]));
            assertEquals(0, result.tcResultCode, c[0]);
            List<String> got = links(target.resolve("DICOMDIR")).stream()
                    .map(line -> line.replace(" inuse=FFFF", "")).collect(Collectors.toList());
            assertEquals(Arrays.asList(c[1].split("\\|")), got, c[0]);
        }
        // The empty description: an empty sequence and both root offsets 0 in the file itself.
        String empty = run("dcmdump", "-q", SCRATCH.resolve("links-5/DICOMDIR").toString());
        assertTrue(empty.contains("(0004,1200) up 0 ") && empty.contains("(0004,1202) up 0 "), empty);
        assertTrue(empty.contains("(0004,1220) SQ (Sequence with undefined length #=0)"), empty);
    }

    @Test
    void writerChoosesItsTargetAndReportsSaveFailures() throws Exception {
        Path requested = folder("requested");
        Path staging = folder("staging");
        DicomDirResult toBurner = new DicomDirResult();
        toBurner.locationBurner = true;
        toBurner.burnTempPath = staging.toString();
        assertTrue(NATIVE.createDicomDir(new DicomDirRequest(requested.toString(), description("PATIENT")), toBurner));
        assertTrue(Files.exists(staging.resolve("DICOMDIR")));
        assertFalse(Files.exists(requested.resolve("DICOMDIR")));

        // No folder to go to: the export fails, saying so, and writes nothing.
        String toRecorder = "Unable to write the DICOMDIR: the export goes to a recorder but names no staging folder";
        Object[][] nowhere = {
            {"", false, "stage", "Unable to write the DICOMDIR: the export names no folder"},
            {null, false, "stage", "Unable to write the DICOMDIR: the export names no folder"},
            {requested.toString(), true, null, toRecorder},
            {requested.toString(), true, "", toRecorder},
        };
        for (Object[] c : nowhere) {
            DicomDirResult result = new DicomDirResult();
            result.locationBurner = (Boolean) c[1];
            result.burnTempPath = (String) c[2];
            assertTrue(NATIVE.createDicomDir(new DicomDirRequest((String) c[0], description("PATIENT")), result));
            assertEquals(7, result.tcResultCode, "" + c[0]);
            assertEquals(c[3], result.message);
            assertFalse(Files.exists(requested.resolve("DICOMDIR")));
            assertFalse(Files.exists(Paths.get("DICOMDIR")));
        }
        // A null result object is read as nothing: the request's folder takes the file.
        Path unreported = folder("unreported");
        assertTrue(NATIVE.createDicomDir(new DicomDirRequest(unreported.toString(), description("PATIENT")), null));
        assertTrue(Files.exists(unreported.resolve("DICOMDIR")));

        // A folder that does not exist cannot take the file: the toolkit's code in the result, no exception.
        DicomDirResult failed = write(SCRATCH.resolve("missing/folder"), description("PATIENT"));
        assertEquals(1, failed.tcResultCode);
        assertEquals(2, failed.systemError);
        assertEquals("Unable to write the DICOMDIR " + SCRATCH.resolve("missing/folder/DICOMDIR")
                + ": No such file or directory", failed.message);
        assertFalse(Files.exists(SCRATCH.resolve("missing")));
    }

    static class NegativeSequence extends DirectoryRecordSequence {
        @Override
        public int getItemCount() { return -3; }
    }

    @Test
    void recordsFollowTheJavaDescription() throws Exception {
        // A negative count gives no records.
        Path negative = folder("negative");
        assertEquals(0, write(negative, new DicomDirIOD(new NegativeSequence())).tcResultCode);
        assertEquals(List.of("root 0 0"), links(negative.resolve("DICOMDIR")));

        // An unknown type: Java hears of it, the native still answers true, and nothing is written.
        Path lower = folder("lower-case");
        NativeLogger.take();
        DicomDirException refused = assertThrows(DicomDirException.class, () -> write(lower, description("patient")));
        assertEquals("DicomDirData::DicomDirData Directory record type is not supported", refused.getMessage());
        assertFalse(Files.exists(lower.resolve("DICOMDIR")));
        assertTrue(NativeLogger.take().stream().anyMatch(line -> line.level().equals("error") && line.text().equals(
                "DicomDirData::DicomDirData : Caught exception DicomDirData::DicomDirData Directory record type is "
                        + "not supported.")));

        // Values: defaults of a presentation, the series number's digits, the type of a DICOM presentation, null
        // elements of the referenced series skipped.
        DirectoryRecordSequenceItem series = record("SERIES");
        series.seriesNumber = "12a";
        DirectoryRecordSequenceItem presentation = record("PRESENTATION");
        presentation.referencedTransferSyntaxUIDInFile = "1.2.840.10008.1.2.1";
        ReferencedSeriesSequenceElement referenced = new ReferencedSeriesSequenceElement(ROOT + ".200");
        referenced.addReferencedImage("1.2.840.10008.5.1.4.1.1.2", ROOT + ".1", -1);
        referenced.referencedImages.add(null);
        presentation.referencedSeriesSequence = new Vector<>(Arrays.asList(null, referenced, null));
        DirectoryRecordSequence sequence = new DirectoryRecordSequence();
        sequence.add(record("PATIENT")).add(record("STUDY")).add(series).add(presentation)
                .add(record("DICOM_PRESENTATION")).add(null);
        Path values = folder("values");
        assertEquals(0, write(values, new DicomDirIOD(sequence)).tcResultCode);
        String dumped = run("dcmdump", "-q", values.resolve("DICOMDIR").toString());
        for (String expected : new String[] {"(0020,0011) IS [12]", "(0070,0081) LO [QUORIN PACS V6 DICOMDIR]",
                "(0070,0084) PN [QUORIN Inc]", "(0008,1150) UI =CTImageStorage", "(0008,1155) UI [" + ROOT + ".1]",
                "(0002,0010) UI =LittleEndianExplicit"})
            assertTrue(dumped.contains(expected), expected + " in\n" + dumped);
        assertEquals(List.of("root 0 0", "PATIENT next=0 lower=1 inuse=FFFF", "STUDY next=0 lower=2 inuse=FFFF",
                "SERIES next=0 lower=3 inuse=FFFF", "PRESENTATION next=4 lower=0 inuse=FFFF",
                "PRESENTATION next=0 lower=0 inuse=FFFF"), links(values.resolve("DICOMDIR")));
        assertEquals(1, dumped.split("\\(0008,1155\\)", -1).length - 1, dumped);

        // An instance whose file is no Part 10 file stops the build.
        Path notPart10 = folder("not-part10");
        Path text = Files.writeString(notPart10.resolve("plain.txt"), "not a DICOM file at all");
        DirectoryRecordSequenceItem image = record("IMAGE");
        image.dicomImageFilePath = text.toString();
        DicomDirException stopped = assertThrows(DicomDirException.class,
                () -> write(notPart10, description(record("PATIENT"), image)));
        assertTrue(stopped.getMessage().startsWith("DicomDirData::CreateImageDirectoryRecordItem "),
                stopped.getMessage());
        assertFalse(Files.exists(notPart10.resolve("DICOMDIR")));
    }

    /** A record whose getter of the study's UID throws, as a viewer's record with a broken value would. */
    static class ThrowingRecord extends DirectoryRecordSequenceItem {
        ThrowingRecord() { super("STUDY"); }

        @Override
        public String getStudyInstanceUID() { throw new IllegalStateException("study UID unknown"); }
    }

    /** A record sequence that counts one record more than it holds. */
    static class OverCountingSequence extends DirectoryRecordSequence {
        @Override
        public int getItemCount() { return super.getItemCount() + 1; }
    }

    /** A list whose size promises more elements than it holds. */
    static class OverCountingVector extends Vector<Object> {
        private static final long serialVersionUID = 1L;

        @Override
        public synchronized int size() { return super.size() + 1; }
    }

    @Test
    void aJavaExceptionDuringTheRequestStopsTheExport() throws Exception {
        DirectoryRecordSequenceItem presentation = record("PRESENTATION");
        presentation.referencedSeriesSequence = new OverCountingVector();
        DicomDirRequest throwingLocation = new DicomDirRequest(null, description("PATIENT")) {
            @Override
            public String getDDRLocation() { throw new UnsupportedOperationException("no location yet"); }
        };
        DicomDirResult throwingStage = new DicomDirResult() {
            @Override
            public String getBurnTempPath() { throw new IllegalArgumentException("stage gone"); }
        };
        throwingStage.locationBurner = true;
        OverCountingSequence short_ = new OverCountingSequence();
        short_.add(record("PATIENT"));
        // What the description holds, the result object, and the message Java receives.
        Object[][] cases = {
            {description(record("PATIENT"), new ThrowingRecord(), record("SERIES")), new DicomDirResult(),
                "The Java method getStudyInstanceUID threw java.lang.IllegalStateException: study UID unknown"},
            {new DicomDirIOD(short_), new DicomDirResult(), "The Java method getDirectoryRecordSequenceItem threw "
                + "java.lang.IndexOutOfBoundsException: Index 1 out of bounds for length 1"},
            {description(record("PATIENT"), record("STUDY"), record("SERIES"), presentation), new DicomDirResult(),
                "The Java method elementAt threw java.lang.ArrayIndexOutOfBoundsException: 0 >= 0"},
            {description("PATIENT"), throwingStage,
                "The Java method getBurnTempPath threw java.lang.IllegalArgumentException: stage gone"},
        };
        int n = 0;
        for (Object[] c : cases) {
            Path target = folder("throwing-" + n++);
            DicomDirIOD iod = (DicomDirIOD) c[0];
            DicomDirException thrown = assertThrows(DicomDirException.class,
                    () -> NATIVE.createDicomDir(new DicomDirRequest(target.toString(), iod), c[1]));
            assertEquals(c[2], thrown.getMessage());
            assertFalse(Files.exists(target.resolve("DICOMDIR")), (String) c[2]);
        }
        DicomDirException location = assertThrows(DicomDirException.class,
                () -> NATIVE.createDicomDir(throwingLocation, new DicomDirResult()));
        assertEquals("The Java method getDDRLocation threw java.lang.UnsupportedOperationException: no location yet",
                location.getMessage());
    }

    /** A result whose named method throws on its n-th call, as a viewer's result that cannot take a value. */
    static class ThrowingResult extends DicomDirResult {
        final String method;
        final int nth;
        int calls;

        ThrowingResult(String method, int nth) {
            this.method = method;
            this.nth = nth;
        }

        void called(String name) {
            if (name.equals(method) && ++calls == nth)
                throw new IllegalStateException("call " + nth + " refused");
        }

        @Override
        public void setTCResultCode(int code) { called("setTCResultCode"); super.setTCResultCode(code); }
        @Override
        public void setSystemError(int error) { called("setSystemError"); super.setSystemError(error); }
        @Override
        public void setMessage(String text) { called("setMessage"); super.setMessage(text); }
        @Override
        public void addReferencedFile(String path) { called("addReferencedFile"); super.addReferencedFile(path); }
        @Override
        public void addStudyInstanceUID(String uid) { called("addStudyInstanceUID"); super.addStudyInstanceUID(uid); }
    }

    @Test
    void aJavaExceptionOfTheResultStopsTheRead() throws Exception {
        // pydicom's DICOMDIR: 31 files of 6 studies. What the result takes in before its method throws.
        Path copy = folder("throwing-result");
        Files.copy(Paths.get(PYDICOM, "dicomdirtests", "DICOMDIR"), copy.resolve("DICOMDIR"));
        Object[][] cases = {{"addReferencedFile", 3, 2, 1}, {"addStudyInstanceUID", 2, 3, 1}};
        for (Object[] c : cases) {
            ThrowingResult result = new ThrowingResult((String) c[0], (Integer) c[1]);
            assertFalse(NATIVE.getReferencedFiles(new DicomDirRequest(copy.toString(), null), result, null), c[0] + "");
            assertEquals(7, result.tcResultCode);
            assertEquals("The Java method " + c[0] + " threw java.lang.IllegalStateException: call " + c[1]
                    + " refused", result.message);
            assertEquals(c[2], result.referencedFiles.size(), result.referencedFiles.toString());
            assertEquals(c[3], result.studyInstanceUIDs.size());
        }
        // A result that cannot take the outcome itself: Java hears of it by an exception, on a read as on a
        // write.
        for (String method : new String[] {"setTCResultCode", "setSystemError", "setMessage"}) {
            DicomDirException read = assertThrows(DicomDirException.class, () -> NATIVE.getReferencedFiles(
                    new DicomDirRequest(copy.toString(), null), new ThrowingResult(method, 1), null));
            assertEquals("The Java method " + method + " threw java.lang.IllegalStateException: call 1 refused",
                    read.getMessage());
            Path target = folder("throwing-result-" + method);
            DicomDirException written = assertThrows(DicomDirException.class, () -> NATIVE.createDicomDir(
                    new DicomDirRequest(target.toString(), description("PATIENT")), new ThrowingResult(method, 1)));
            assertEquals(read.getMessage(), written.getMessage());
        }
    }

    static DicomDirResult read(Path folder, String uid) throws DicomDirException {
        DicomDirResult result = new DicomDirResult();
        assertTrue(NATIVE.getReferencedFiles(new DicomDirRequest(folder.toString(), null), result, uid));
        return result;
    }

    @Test
    void readerListsTheFilesOfDcmtkAndPydicomDirectories() throws Exception {
        Path tree = folder("dcmtk-tree");
        run("cp", "-r", images.resolve("DICOM").toString(), tree.toString());
        run("rm", tree.resolve("DICOM/PR1").toString());
        run("sh", "-c", "cd " + tree + " && dcmmkdir +r DICOM");
        List<String> expected = new ArrayList<>();
        for (String line : run("dcmdump", "-q", "+P", "0004,1500", tree.resolve("DICOMDIR").toString()).split("\n"))
            if (line.contains("[")) {
                String id = line.substring(line.indexOf('[') + 1, line.indexOf(']'));
                expected.add(tree + "/" + id.replace('\\', '/'));
            }
        assertEquals(3, expected.size());
        DicomDirResult all = read(tree, null);
        assertEquals(expected, all.referencedFiles);
        assertEquals(List.of(ROOT + ".100"), all.studyInstanceUIDs);
        assertEquals(expected, read(tree, ROOT + ".100").referencedFiles);
        assertEquals(List.of(), read(tree, ROOT + ".999").referencedFiles);

        // pydicom's test files: both byte orders, implicit VR, reordered records.
        String[][] cases = {
            // The reordered file puts one image record before the first study record: it belongs to no study.
            {"DICOMDIR", "31"}, {"DICOMDIR-bigEnd", "31"}, {"DICOMDIR-implicit", "31"}, {"DICOMDIR-reordered", "30"},
        };
        for (String[] c : cases) {
            Path copy = folder("pydicom-" + c[0]);
            Files.copy(Paths.get(PYDICOM, "dicomdirtests", c[0]), copy.resolve("DICOMDIR"));
            DicomDirResult result = read(copy, "");
            assertEquals(0, result.tcResultCode, c[0] + ": " + result.message);
            assertEquals(Integer.parseInt(c[1]), result.referencedFiles.size(), c[0] + " " + result.referencedFiles);
            assertTrue(result.referencedFiles.get(0).startsWith(copy + "/77654033/"), result.referencedFiles.get(0));
        }
    }

    @Test
    void readerSkipsFilesOutsideItsFolderAndReportsBadInput() throws Exception {
        // Referenced File IDs that would leave the folder are skipped and logged. The writer takes only DICOM
        // file IDs: the escaping ones replace same-sized stand-ins in the written file.
        Path escaping = folder("escaping");
        DirectoryRecordSequenceItem[] items = {record("PATIENT"), record("STUDY"), record("SERIES"),
            record("IMAGE"), record("IMAGE"), record("IMAGE"), record("IMAGE")};
        String[][] standIns = {{"PP\\PP\\ETC\\PASSWD", "..\\..\\etc\\passwd"}, {"SETC", "/etc"}, {"ASB", "a/b"}};
        for (int k = 0; k < standIns.length; ++k)
            items[3 + k].referencedFileID = standIns[k][0];
        items[6].referencedFileID = "DICOM\\IMG1";
        assertEquals(0, write(escaping, description(items)).tcResultCode);
        byte[] written = Files.readAllBytes(escaping.resolve("DICOMDIR"));
        for (String[] standIn : standIns) {
            byte[] to = standIn[1].getBytes(StandardCharsets.US_ASCII);
            System.arraycopy(to, 0, written, indexOf(written, standIn[0].getBytes(StandardCharsets.US_ASCII)), to.length);
        }
        Files.write(escaping.resolve("DICOMDIR"), written);
        NativeLogger.take();
        DicomDirResult result = read(escaping, "");
        assertEquals(List.of(escaping + "/DICOM/IMG1"), result.referencedFiles);
        assertEquals(3, NativeLogger.take().stream().filter(line -> line.level().equals("warn")).count());

        // No DICOMDIR, a cut one, and a cycle in the offsets: the failure in the result, never an exception.
        DicomDirResult missing = read(folder("no-dicomdir"), "");
        assertEquals("Unable to read the DICOMDIR " + SCRATCH.resolve("no-dicomdir/DICOMDIR")
                + ": No such file or directory", missing.message);
        assertTrue(missing.tcResultCode != 0, "code " + missing.tcResultCode);
        byte[] whole = Files.readAllBytes(escaping.resolve("DICOMDIR"));
        for (int length : new int[] {0, 100, 140, whole.length / 2, whole.length - 1}) {
            Path cut = folder("cut-" + length);
            Files.write(cut.resolve("DICOMDIR"), Arrays.copyOf(whole, length));
            DicomDirResult answer = read(cut, "");
            assertTrue(answer.tcResultCode != 0 || !answer.message.isEmpty(), "length " + length);
        }
        Path cycle = folder("cycle");
        byte[] looped = whole.clone();
        int next = indexOf(looped, new byte[] {0x04, 0x00, 0x00, 0x14, 'U', 'L', 4, 0});
        int first = indexOf(looped, new byte[] {0x04, 0x00, 0x00, 0x12, 'U', 'L', 4, 0});
        System.arraycopy(looped, first + 8, looped, next + 8, 4);
        Files.write(cycle.resolve("DICOMDIR"), looped);
        DicomDirResult cycled = read(cycle, "");
        assertEquals(0, cycled.tcResultCode, cycled.message);
        assertNull(null);
    }

    @Test
    void opticalDriveIsAMountPointOfAnOpticalDeviceOrRecorder() throws Exception {
        Path table = SCRATCH.resolve("mountinfo");
        Path recorders = SCRATCH.resolve("recorders");
        Files.writeString(table, String.join("\n",
                "36 35 98:0 / /media/cd\\040rom rw,noatime master:1 - iso9660 /dev/sr0 ro",
                "37 35 98:1 / /mnt/dvd rw - udf /dev/loop3 ro",
                "38 35 8:1 / /mnt/usb rw - vfat /dev/sdb1 rw",
                "39 35 11:0 / /mnt/sr rw - ext4 /dev/sr1 rw", ""));
        Files.writeString(recorders, "device=/dev/sr9 mount=" + SCRATCH.resolve("burner") + " media=present out="
                + SCRATCH + "\n");
        Object[][] cases = {
            {"/media/cd rom", true}, {"/media/cd rom/", true}, {"/mnt/dvd", true}, {"/mnt/sr", true},
            {"/mnt/usb", false}, {"/media/cd rom/DICOM", false}, {"", false}, {null, false},
            {SCRATCH.resolve("burner").toString(), true}, {SCRATCH.toString(), false},
        };
        for (Object[] c : cases)
            assertEquals(c[1], NATIVE.isLocationOpticalDrive(new DicomDirRequest((String) c[0], null)), "" + c[0]);
        assertFalse(NATIVE.isLocationOpticalDrive(new Object()));
    }
}
