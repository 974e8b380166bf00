package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static com.quorin.dicomproxy.CompressedFileTest.find;
import static org.junit.jupiter.api.Assertions.*;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** The file editor: the values asked for change, every other byte of the source stays. */
class FileEditorTest {
    static final String PYTHON = "/usr/bin/python3";
    static Path fixtures;
    static String script;

    @BeforeAll
    static void makeFixtures() throws Exception {
        configureToolkit();
        fixtures = SCRATCH.resolve("editor-fixtures");
        Files.createDirectories(fixtures);
        script = SOURCE.resolve("tagbridge/tests/fixtures/compressed_files.py").toString();
        run(PYTHON, script, "make", fixtures.toString());
    }

    static Path fixture(String name) {
        return fixtures.resolve(name);
    }

    static void edit(Path source, Path output, DICOMAttributeModification... changes) {
        DICOMDataObjectEditor.nativeApplyChanges(source.toString(), output.toString(), changes.length == 0 ? null : changes);
    }

    /** An explicit VR little endian element with a short length. */
    static byte[] element(int group, int number, String vr, String value) {
        byte[] text = value.getBytes(StandardCharsets.ISO_8859_1);
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(new byte[] {(byte) group, (byte) (group >> 8), (byte) number, (byte) (number >> 8)});
        out.writeBytes(vr.getBytes(StandardCharsets.ISO_8859_1));
        out.writeBytes(new byte[] {(byte) text.length, (byte) (text.length >> 8)});
        out.writeBytes(text);
        return out.toByteArray();
    }

    /** The source with one element's bytes replaced. */
    static byte[] splice(byte[] source, byte[] old, byte[] replacement) {
        int at = find(source, old);
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.write(source, 0, at);
        out.writeBytes(replacement);
        out.write(source, at + old.length, source.length - at - old.length);
        return out.toByteArray();
    }

    @Test
    void withoutChangesTheCopyIsByteForByteTheSource() throws Exception {
        for (String name : List.of("edit.dcm", "original.dcm", "edit_nopixels.dcm")) {
            Path output = scratch("edited-unchanged-" + name);
            edit(fixture(name), output);
            assertArrayEquals(Files.readAllBytes(fixture(name)), Files.readAllBytes(output), name);
        }
    }

    @Test
    void theChangedValuesAreTheOnlyBytesThatDiffer() throws Exception {
        Path output = scratch("edited-name.dcm");
        edit(fixture("edit.dcm"), output, new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard"),
             new DICOMAttributeModification(0x0010, 0x0020, 2, "ID-0815"),
             new DICOMAttributeModification(0x0008, 0x0050, 2, "not present, not added"));
        byte[] expected = Files.readAllBytes(fixture("edit.dcm"));
        expected = splice(expected, element(0x0010, 0x0010, "PN", "Doe^Jane"), element(0x0010, 0x0010, "PN", "Roe^Richard "));
        expected = splice(expected, element(0x0010, 0x0020, "LO", "ID-4711 "), element(0x0010, 0x0020, "LO", "ID-0815 "));
        // Pixel data, the private block after it and the trailing padding are all still there, byte for byte.
        assertArrayEquals(expected, Files.readAllBytes(output));
    }

    @Test
    void removedAndAddedAttributesAndTheRestAsDcmtkSeesIt() throws Exception {
        Path output = scratch("edited-add-remove.dcm");
        edit(fixture("edit.dcm"), output, new DICOMAttributeModification(0x0010, 0x0020, 0, null),
             new DICOMAttributeModification(0x0008, 0x0050, 1, "ACC-1"),
             new DICOMAttributeModification(0x0028, 0x0103, 2, "0"));
        List<String> expected = withoutPixels(dcmdumpDataSet(fixture("edit.dcm")));
        expected.removeIf(line -> line.startsWith("(0010,0020)"));
        expected.add(expected.indexOf(expected.stream().filter(l -> l.startsWith("(0008,0060)")).findFirst().get()),
                     "(0008,0050) [ACC-1 ]");
        assertEquals(expected, withoutPixels(dcmdumpDataSet(output)));
        run(PYTHON, script, "samepixels", fixture("edit.dcm").toString(), output.toString());
        // The preamble and meta information, byte for byte (group length at 140, data set after it).
        byte[] source = Files.readAllBytes(fixture("edit.dcm"));
        int dataSet = 144 + (source[140] & 0xff) + ((source[141] & 0xff) << 8);
        assertArrayEquals(Arrays.copyOf(source, dataSet), Arrays.copyOf(Files.readAllBytes(output), dataSet),
                          "the meta information is kept");
    }

    @Test
    void elementsAfterWherePixelDataBelongsAreKeptWithoutPixelData() throws Exception {
        // The source has no pixel data; its last elements (a private block in group 7FE1) come after where it
        // would be. They are copied, not lost.
        Path output = scratch("edited-nopixels.dcm");
        edit(fixture("edit_nopixels.dcm"), output, new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard"));
        byte[] expected = splice(Files.readAllBytes(fixture("edit_nopixels.dcm")), element(0x0010, 0x0010, "PN", "Doe^Jane"),
                                 element(0x0010, 0x0010, "PN", "Roe^Richard "));
        assertArrayEquals(expected, Files.readAllBytes(output));
        String dump = run("dcmdump", "-q", "+L", output.toString());
        assertTrue(dump.contains("(7fe1,1001) LO [after the pixels]"), dump);
    }

    @Test
    void aPrivateModificationGetsItsBlockAndTheOtherPrivateBlocksStay() throws Exception {
        Path output = scratch("edited-private.dcm");
        edit(fixture("edit.dcm"), output, new DICOMAttributeModification(QUORIN, 0x0023, 0x03, 1, "1"),
             new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard"));
        List<String> expected = withoutPixels(dcmdumpDataSet(fixture("edit.dcm")));
        expected.replaceAll(line -> line.startsWith("(0010,0010)") ? "(0010,0010) [Roe^Richard ]" : line);
        int after = expected.indexOf("(0028,0002) 1");
        expected.add(after, "(0023,1003) 1");
        expected.add(after, "(0023,0010) [QUORIN0 ]");
        assertEquals(expected, withoutPixels(dcmdumpDataSet(output)));
        // Pixel data and the private block after it, byte for byte: the file ends as the source does.
        byte[] source = Files.readAllBytes(fixture("edit.dcm"));
        byte[] edited = Files.readAllBytes(output);
        int tail = source.length - find(source, new byte[] {(byte) 0xe0, 0x7f, 0x10, 0x00, 'O', 'W'});
        assertArrayEquals(Arrays.copyOfRange(source, source.length - tail, source.length),
                          Arrays.copyOfRange(edited, edited.length - tail, edited.length));
    }

    @Test
    void anAcrNemaSourceGetsTheEditorsMetaInformation() throws Exception {
        Path output = scratch("edited-acr.dcm");
        edit(fixture("edit_acr.dcm"), output, new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard"));
        String meta = run("dcmdump", "-q", "-M", "+L", output.toString());
        assertTrue(meta.contains("(0002,0010) UI =LittleEndianExplicit"), meta);
        assertTrue(meta.contains("(0002,0012) UI [1.2.840.987654.2001.5.10.9999]"), meta);
        // "QUORIN-DICOM-EDITOR" cut to the 16 characters a version name holds.
        assertTrue(meta.contains("(0002,0013) SH [QUORIN-DICOM-EDI]"), meta);
        assertTrue(meta.contains("(0002,0016) AE [QUORIN]"), meta);
        assertTrue(meta.contains("(0002,0003) UI [1.2.840.987654.3.4.5.6]"), meta);
        // The same elements; private ones that no dictionary knows are UN now that the syntax is explicit.
        List<String> expected = withoutPixels(dcmdumpDataSet(fixture("edit_acr.dcm")));
        expected.replaceAll(line -> line.startsWith("(0010,0010)") ? "(0010,0010) [Roe^Richard ]" : line);
        assertEquals(expected, withoutPixels(dcmdumpDataSet(output)));
        run(PYTHON, script, "samepixels", fixture("edit.dcm").toString(), output.toString());
    }

    @Test
    void badInputThrowsAndWritesNothing() throws Exception {
        Path output = scratch("edited-bad.dcm");
        byte[] source = Files.readAllBytes(fixture("edit.dcm"));

        // An unregistered transfer syntax ("1.2.840.10008.1.2.1" becomes "1.2.840.10008.1.2.9").
        byte[] unknown = splice(source, "1.2.840.10008.1.2.1\0".getBytes(StandardCharsets.ISO_8859_1),
                                "1.2.840.10008.1.2.9\0".getBytes(StandardCharsets.ISO_8859_1));
        Path unknownPath = scratch("edited-unknown-syntax.dcm");
        Files.write(unknownPath, unknown);
        assertFailure("Unknown transfer syntax type", unknownPath, output);

        // Cut inside the pixel data, and cut inside the trailing elements.
        Path cut = scratch("edited-cut.dcm");
        Files.write(cut, Arrays.copyOf(source, source.length - 2000));
        assertFailure(null, cut, output);
        Files.write(cut, Arrays.copyOf(source, source.length - 10));
        assertFailure(null, cut, output);

        // Patient's Name claims more bytes than the file holds.
        byte[] lying = source.clone();
        int name = find(lying, new byte[] {0x10, 0x00, 0x10, 0x00, 'P', 'N'});
        lying[name + 6] = (byte) 0xf0;
        lying[name + 7] = (byte) 0xff;
        Path lyingPath = scratch("edited-lying.dcm");
        Files.write(lyingPath, lying);
        assertFailure(null, lyingPath, output);

        // The pixel data claims more bytes than the file holds.
        byte[] lyingPixels = source.clone();
        int pixels = find(lyingPixels, new byte[] {(byte) 0xe0, 0x7f, 0x10, 0x00, 'O', 'W'});
        lyingPixels[pixels + 10] = 0x7f;
        Files.write(lyingPath, lyingPixels);
        assertFailure(null, lyingPath, output);

        assertFailure(null, scratch("edited-missing.dcm"), output);
        Path empty = scratch("edited-empty.dcm");
        Files.write(empty, new byte[0]);
        assertFailure(null, empty, output);

        // Without meta information, a SOP Instance UID removed by the change itself.
        assertFailure("Input file has no SOP Instance UID!", fixture("edit_acr.dcm"), output,
                      new DICOMAttributeModification(0x0008, 0x0018, 0, null));
        assertFailure("Input file has no SOP Class UID!", fixture("edit_acr.dcm"), output,
                      new DICOMAttributeModification(0x0008, 0x0016, 0, null));

        // A private creator unknown to the private dictionary: the toolkit's exception stops at the native.
        assertFailure(null, fixture("edit.dcm"), output, new DICOMAttributeModification("NO SUCH CREATOR", 0x0009, 0x01, 1, "x"));
        assertThrows(DICOMProxyException.class, () -> DICOMDataObjectEditor.nativeApplyChanges(null, output.toString(), null));
    }

    /** The lines without the pixel data's values (compared on their own, they only make messages unreadable). */
    static List<String> withoutPixels(List<String> lines) {
        lines.replaceAll(line -> line.startsWith("(7fe0,0010)") ? "(7fe0,0010)" : line);
        return lines;
    }

    static void assertFailure(String message, Path source, Path output, DICOMAttributeModification... changes) throws Exception {
        Files.writeString(output, "earlier");
        DICOMProxyException e = assertThrows(DICOMProxyException.class, () -> edit(source, output, changes), source.toString());
        if (message != null) {
            assertEquals(message, e.getMessage());
        }
        assertEquals("earlier", Files.readString(output), "the earlier output file stays as it was");
        CompressedFileTest.assertNoTemporaryFiles();
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void editingAFileOntoItselfFailsInsteadOfWaitingForItsLock() throws Exception {
        Path file = scratch("edited-self.dcm");
        Files.copy(fixture("edit.dcm"), file);
        DICOMProxyException e = assertThrows(DICOMProxyException.class,
            () -> edit(file, file, new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard")));
        assertEquals("Unable to open output file", e.getMessage());
        assertArrayEquals(Files.readAllBytes(fixture("edit.dcm")), Files.readAllBytes(file));
    }
}
