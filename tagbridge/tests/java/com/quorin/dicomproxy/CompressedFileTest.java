package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static org.junit.jupiter.api.Assertions.*;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A header-only file and a JPEG or JPEG 2000 file joined into one DICOM file, checked with dcmtk (structure,
 * JPEG decoding), OpenJPEG (JPEG 2000 decoding) and pydicom (pixel values, fragments).
 */
class CompressedFileTest {
    static final String JPEG_LOSSLESS = "1.2.840.10008.1.2.4.70";
    static final String J2K_LOSSLESS = "1.2.840.10008.1.2.4.90";
    static final String PYTHON = "/usr/bin/python3";
    static Path fixtures;
    static String script;

    @BeforeAll
    static void makeFixtures() throws Exception {
        configureToolkit();
        fixtures = SCRATCH.resolve("compressed-fixtures");
        Files.createDirectories(fixtures);
        script = SOURCE.resolve("tagbridge/tests/fixtures/compressed_files.py").toString();
        run(PYTHON, script, "make", fixtures.toString());
    }

    static String fixture(String name) {
        return fixtures.resolve(name).toString();
    }

    static void construct(String header, String image, Path output, String syntax, DICOMAttributeModification[] changes) {
        DICOMUtils.nativeConstructDICOMFile(header, image, output.toString(), syntax, changes);
    }

    /** The codestream of an image file (located by the fixture helper) padded to even length with a zero. */
    static byte[] paddedCodestream(String image) throws Exception {
        String[] where = run(PYTHON, script, "codestream", image).trim().split(" ");
        int offset = Integer.parseInt(where[0]);
        int length = Integer.parseInt(where[1]);
        byte[] all = Files.readAllBytes(Path.of(image));
        return Arrays.copyOfRange(all, offset, offset + length + (length & 1));
    }

    /** Checks the encapsulation: the syntax, an offset table of one frame at 0, one fragment of the codestream. */
    static void assertEncapsulated(Path output, String syntax, String image) throws Exception {
        Path fragment = Path.of(output + ".fragment");
        String[] lines = run(PYTHON, script, "fragments", output.toString(), fragment.toString()).split("\n");
        assertEquals(syntax, lines[0].trim());
        assertEquals("00000000", lines[1].trim(), "offset table");
        byte[] expected = paddedCodestream(image);
        assertEquals(String.valueOf(expected.length), lines[2].trim(), "one fragment of the codestream");
        assertArrayEquals(expected, Files.readAllBytes(fragment));
    }

    static List<String> withoutPixels(List<String> lines) {
        lines.removeIf(line -> line.startsWith("(7fe0,0010)") || line.startsWith("(fffe,"));
        return lines;
    }

    /** The header file in each uncompressed encoding dcmtk writes (the output is always explicit little endian). */
    @ParameterizedTest
    @CsvSource({"header.demo, ", "header-big.demo, +tb", "header-implicit.demo, +ti"})
    void aJpegCodestreamBecomesAFileThatDcmtkDecodesToTheOriginalPixels(String header, String encoding) throws Exception {
        if (encoding != null) {
            run("dcmconv", encoding, fixture("header.demo"), fixture(header));
        }
        Path output = scratch("joined-jpeg-" + header + ".dcm");
        construct(fixture(header), fixture("image.jpg"), output, JPEG_LOSSLESS, null);
        // The junk before the start of image is left out; the codestream runs to the end of the file.
        assertEncapsulated(output, JPEG_LOSSLESS, fixture("image.jpg"));
        Path decoded = scratch("joined-jpeg-decoded.dcm");
        run("dcmdjpeg", output.toString(), decoded.toString());
        run(PYTHON, script, "samepixels", fixture("original.dcm"), decoded.toString());
        // Every element of the header file (private ones unknown to the dictionaries of an implicit header file are
        // UN now, which dcmdump prints as it prints them there).
        assertEquals(withoutPixels(dcmdumpDataSet(Path.of(fixture(header)))), withoutPixels(dcmdumpDataSet(output)));
        // The header file's meta information, with the transfer syntax Java asked for.
        String meta = run("dcmdump", "-q", "-M", "+L", output.toString());
        assertTrue(meta.contains("(0002,0010) UI =JPEGLossless:Non-hierarchical-1stOrderPrediction"), meta);
        assertTrue(meta.contains("(0002,0003) UI [1.2.840.987654.3.4.5.6]"), meta);
    }

    @Test
    void aJpeg2000FileBecomesAFileWhoseCodestreamOpenJpegDecodesToTheOriginalPixels() throws Exception {
        Path output = scratch("joined-j2k.dcm");
        construct(fixture("header.demo"), fixture("image.jp2"), output, J2K_LOSSLESS, null);
        // The content of the contiguous codestream box, odd in length, padded with one zero.
        assertEncapsulated(output, J2K_LOSSLESS, fixture("image.jp2"));
        Path codestream = scratch("joined-j2k.j2k");
        Files.copy(Path.of(output + ".fragment"), codestream);
        Path decoded = scratch("joined-j2k.pgm");
        run("opj_decompress", "-i", codestream.toString(), "-o", decoded.toString());
        run(PYTHON, script, "pgmsame", decoded.toString(), fixture("original.dcm"));
        String dump = run("dcmdump", "-q", "+L", output.toString());
        assertTrue(dump.contains("(0002,0010) UI =JPEG2000LosslessOnly"), dump);
        assertTrue(dump.contains("(7fe0,0010) OB (PixelSequence #=2)"), dump);
        assertEquals(withoutPixels(dcmdumpDataSet(Path.of(fixture("original.dcm")))), withoutPixels(dcmdumpDataSet(output)));
    }

    @Test
    void elementsAfterWherePixelDataBelongsFollowThePixelData() throws Exception {
        Path output = scratch("joined-trailing.dcm");
        construct(fixture("trailing.demo"), fixture("image.jpg"), output, JPEG_LOSSLESS, null);
        List<String> lines = dcmdumpDataSet(output);
        int pixels = indexOf(lines, "(7fe0,0010)");
        int creator = indexOf(lines, "(7fe1,0010)");
        int value = indexOf(lines, "(7fe1,1001)");
        assertTrue(pixels >= 0 && pixels < creator && creator < value, lines.toString());
        assertTrue(lines.get(value).contains("after the pixels"), lines.get(value));
        run("dcmdjpeg", output.toString(), scratch("joined-trailing-decoded.dcm").toString());
    }

    @Test
    void modificationsApplyToTheHeader() throws Exception {
        Path output = scratch("joined-modified.dcm");
        DICOMAttributeModification[] changes = {
            new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard"),
            new DICOMAttributeModification(0x0010, 0x0020, 0, null),
            new DICOMAttributeModification(0x0008, 0x0050, 1, "ACC-1"),
        };
        construct(fixture("header.demo"), fixture("image.jpg"), output, JPEG_LOSSLESS, changes);
        String dump = run("dcmdump", "-q", "+L", output.toString());
        assertTrue(dump.contains("(0010,0010) PN [Roe^Richard]"), dump);
        assertTrue(dump.contains("(0008,0050) SH [ACC-1]"), dump);
        assertFalse(dump.contains("(0010,0020)"), dump);
        assertEncapsulated(output, JPEG_LOSSLESS, fixture("image.jpg"));
    }

    @Test
    void aHeaderFileWithoutMetaInformationGetsMetaInformationFromItsUids() throws Exception {
        Path output = scratch("joined-acrnema.dcm");
        construct(fixture("acrnema.demo"), fixture("image.jpg"), output, JPEG_LOSSLESS, null);
        String meta = run("dcmdump", "-q", "-M", "+L", output.toString());
        assertTrue(meta.contains("(0002,0002) UI =SecondaryCaptureImageStorage"), meta);
        assertTrue(meta.contains("(0002,0003) UI [1.2.840.987654.3.4.5.6]"), meta);
        assertTrue(meta.contains("(0002,0012) UI [1.2.840.987654.7.7.2000]"), meta);
        Path decoded = scratch("joined-acrnema-decoded.dcm");
        run("dcmdjpeg", output.toString(), decoded.toString());
        run(PYTHON, script, "samepixels", fixture("original.dcm"), decoded.toString());
    }

    /** Bad input of every kind: the failure reaches Java as an exception and no output file is made. */
    @ParameterizedTest
    @CsvSource({
        "pixels.demo,          image.jpg,         1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "missing.demo,         image.jpg,         1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "header.demo,          missing.jpg,       1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "header.demo,          empty.bin,         1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "header.demo,          junk.jpg,          1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "header.demo,          image.jpg,         1.2.840.10008.1.2.4.90, Failed to open demo and/or compressed file!",
        "header.demo,          truncated.jp2,     1.2.840.10008.1.2.4.90, Failed to open demo and/or compressed file!",
        "header.demo,          lying.jp2,         1.2.840.10008.1.2.4.90, Failed to open demo and/or compressed file!",
        "header.demo,          image.jp2,         1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "truncated.demo,       image.jpg,         1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "lying.demo,           image.jpg,         1.2.840.10008.1.2.4.70, Failed to open demo and/or compressed file!",
        "noinstance.demo,      image.jpg,         1.2.840.10008.1.2.4.70, Input file has no SOP Instance UID!",
        "header.demo,          image.jpg,         1.2.3.4,                Unknown transfer syntax type",
        "header.demo,          image.jpg,         1.2.840.10008.1.2.1,    The transfer syntax does not carry compressed pixel data",
    })
    void badInputFailsWithoutWritingAFile(String header, String image, String syntax, String message) throws Exception {
        makeBadFixtures();
        Path output = scratch("joined-bad.dcm");
        DICOMProxyException e = assertThrows(DICOMProxyException.class,
            () -> construct(fixture(header), fixture(image), output, syntax, null));
        assertEquals(message, e.getMessage());
        assertFalse(Files.exists(output));
        assertNoTemporaryFiles();
    }

    @Test
    void aFailureLeavesAnEarlierOutputFileAsItWas() throws Exception {
        makeBadFixtures();
        Path output = scratch("joined-earlier.dcm");
        Files.writeString(output, "earlier");
        assertThrows(DICOMProxyException.class,
            () -> construct(fixture("header.demo"), fixture("lying.jp2"), output, J2K_LOSSLESS, null));
        assertEquals("earlier", Files.readString(output));
        // A modification the toolkit refuses (a private creator unknown to the private dictionary).
        DICOMAttributeModification[] unknown = {new DICOMAttributeModification("NO SUCH CREATOR", 0x0009, 0x01, 1, "x")};
        assertThrows(DICOMProxyException.class,
            () -> construct(fixture("header.demo"), fixture("image.jpg"), output, JPEG_LOSSLESS, unknown));
        assertEquals("earlier", Files.readString(output));
        assertNoTemporaryFiles();
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void anOutputPathNamingAnInputFailsInsteadOfWaitingForItsLock() throws Exception {
        Path header = scratch("joined-self.demo");
        Files.copy(Path.of(fixture("header.demo")), header);
        byte[] before = Files.readAllBytes(header);
        DICOMProxyException e = assertThrows(DICOMProxyException.class,
            () -> construct(header.toString(), fixture("image.jpg"), header, JPEG_LOSSLESS, null));
        assertEquals("Unable to open output file!", e.getMessage());
        assertArrayEquals(before, Files.readAllBytes(header));
        Path image = scratch("joined-self.jpg");
        Files.copy(Path.of(fixture("image.jpg")), image);
        assertThrows(DICOMProxyException.class,
            () -> construct(fixture("header.demo"), image.toString(), image, JPEG_LOSSLESS, null));
    }

    @Test
    void nullArgumentsThrow() {
        assertThrows(DICOMProxyException.class,
            () -> DICOMUtils.nativeConstructDICOMFile(null, fixture("image.jpg"), "x.dcm", JPEG_LOSSLESS, null));
        assertThrows(DICOMProxyException.class,
            () -> DICOMUtils.nativeConstructDICOMFile(fixture("header.demo"), fixture("image.jpg"), "x.dcm", null, null));
    }

    private static boolean badMade;

    /** Damaged copies of the fixtures. */
    static synchronized void makeBadFixtures() throws Exception {
        if (badMade) {
            return;
        }
        Files.write(fixtures.resolve("empty.bin"), new byte[0]);
        Files.write(fixtures.resolve("junk.jpg"), new byte[] {1, 2, 3, 0x7f, (byte) 0xd9, 0, 0, 4});
        byte[] jp2 = Files.readAllBytes(Path.of(fixture("image.jp2")));
        Files.write(fixtures.resolve("truncated.jp2"), Arrays.copyOf(jp2, jp2.length / 2));
        // The contiguous codestream box claims more than the file holds.
        byte[] lying = jp2.clone();
        int box = find(lying, new byte[] {'j', 'p', '2', 'c'}) - 4;
        lying[box] = 0x00;
        lying[box + 1] = 0x10;
        Files.write(fixtures.resolve("lying.jp2"), lying);
        byte[] header = Files.readAllBytes(Path.of(fixture("header.demo")));
        Files.write(fixtures.resolve("truncated.demo"), Arrays.copyOf(header, header.length - 5));
        // Patient's Name claims 0x7ff0 bytes.
        byte[] lyingHeader = header.clone();
        int name = find(lyingHeader, new byte[] {0x10, 0x00, 0x10, 0x00, 'P', 'N'});
        lyingHeader[name + 6] = (byte) 0xf0;
        lyingHeader[name + 7] = 0x7f;
        Files.write(fixtures.resolve("lying.demo"), lyingHeader);
        // A header file without meta information and without SOP Instance UID.
        byte[] acr = Files.readAllBytes(Path.of(fixture("acrnema.demo")));
        int instance = find(acr, new byte[] {0x08, 0x00, 0x18, 0x00});
        acr[instance + 2] = 0x19;
        Files.write(fixtures.resolve("noinstance.demo"), acr);
        badMade = true;
    }

    static int find(byte[] data, byte[] pattern) {
        outer:
        for (int i = 0; i + pattern.length <= data.length; ++i) {
            for (int j = 0; j < pattern.length; ++j) {
                if (data[i + j] != pattern[j]) {
                    continue outer;
                }
            }
            return i;
        }
        throw new IllegalStateException("pattern not found");
    }

    static int indexOf(List<String> lines, String prefix) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.get(i).startsWith(prefix)) {
                return i;
            }
        }
        return -1;
    }

    static void assertNoTemporaryFiles() throws Exception {
        try (var files = Files.list(SCRATCH)) {
            assertEquals(List.of(), files.filter(p -> p.getFileName().toString().endsWith(".tmp")).toList());
        }
    }
}
