package com.quorin.dicomproxy;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/** Shared set-up of the bridge tests: the shipped dictionaries, scratch files, objects, dcmtk. */
final class BridgeTestSupport {
    static final Path SOURCE = Paths.get(System.getProperty("qn.source.dir", "."));
    static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir", System.getProperty("java.io.tmpdir")));
    static final Path PYDICOM_FILES = Paths.get("/usr/lib/python3/dist-packages/pydicom/data/test_files");
    static final String QUORIN = "QUORIN0";

    private static boolean configured;

    private BridgeTestSupport() {}

    /** Loads the shipped data, UID and private dictionaries once, as the viewer does at start-up. */
    static synchronized void configureToolkit() {
        if (configured) {
            return;
        }
        Path data = SOURCE.resolve("data");
        if (!Tagbridge.nativeSetDefaultDataDictionary(data.resolve("datadict.txt").toString())
            || !Tagbridge.nativeSetDefaultUIDDictionary(data.resolve("uiddict.txt").toString())
            || !Tagbridge.nativeSetDefaultPrivateDictionary(data.resolve("QUORIN0.dct").toString())) {
            throw new IllegalStateException("the shipped dictionaries did not load");
        }
        configured = true;
    }

    static Path scratch(String name) throws IOException {
        Files.createDirectories(SCRATCH);
        Path path = SCRATCH.resolve(name);
        Files.deleteIfExists(path);
        return path;
    }

    static long newDataObject() {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        if (object == 0) {
            throw new IllegalStateException("no object");
        }
        return object;
    }

    /** Puts an element with the given value bytes into the object (which takes it). */
    static void put(long object, int group, int element, byte[] value) {
        long vr = VRProxy.nativeCreateInstance(1);
        VRProxy.nativeSetGroup(vr, group);
        VRProxy.nativeSetElement(vr, element);
        new VRProxy(vr).nativeSetData(value, 0, value.length);
        DICOMObjectProxy.nativeReplaceVR(object, vr);
    }

    static void set(long object, int group, int element, String value) {
        DICOMAttributeModification[] change = {new DICOMAttributeModification(group, element, 1, value)};
        DICOMObjectProxy.nativeApplyModifications(object, change);
    }

    static byte[] le16(int... values) {
        byte[] bytes = new byte[values.length * 2];
        for (int i = 0; i < values.length; ++i) {
            bytes[2 * i] = (byte) values[i];
            bytes[2 * i + 1] = (byte) (values[i] >> 8);
        }
        return bytes;
    }

    static byte[] le32(long... values) {
        byte[] bytes = new byte[values.length * 4];
        for (int i = 0; i < values.length; ++i) {
            for (int b = 0; b < 4; ++b) {
                bytes[4 * i + b] = (byte) (values[i] >> (8 * b));
            }
        }
        return bytes;
    }

    /** Runs a program and returns its standard output; fails on a non-zero exit. */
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

    /**
     * The data set of a file as dcmtk's dcmdump prints it, one line per element: tag and value, without the
     * file meta information, group lengths, value representations (implicit files show the dictionary's),
     * lengths and names, so that the same data set in another encoding prints the same.
     */
    static List<String> dcmdumpDataSet(Path file) throws IOException, InterruptedException {
        String text = run("dcmdump", "-q", "+L", "-dc", "+uc", file.toString());
        return dataSetLines(text);
    }

    static List<String> dataSetLines(String dump) {
        List<String> lines = new ArrayList<>();
        for (String line : dump.split("\n")) {
            String trimmed = line.trim();
            // Data set trailing padding is no data.
            if (!trimmed.startsWith("(") || trimmed.startsWith("(0002,") || trimmed.startsWith("(fffc,fffc)") || trimmed.matches("^\\([0-9a-f]{4},0000\\).*")) {
                continue;
            }
            int hash = trimmed.lastIndexOf('#');
            String body = hash > 0 ? trimmed.substring(0, hash).trim() : trimmed;
            // "(gggg,eeee) VR value": the value representation is dropped.
            String tag = body.substring(0, 11);
            String rest = body.length() > 14 ? body.substring(14).trim() : "";
            // Sequences and items are compared by content, not by how their lengths were encoded.
            rest = rest.replaceAll("with (explicit|undefined) length ", "").replaceAll(" for re-encod(ing|\\.)", "");
            lines.add(tag + " " + rest);
        }
        return lines;
    }
}
