package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static org.junit.jupiter.api.Assertions.*;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The C-STORE road from Java: nativeCStoreDICOMObject against dcmtk's storescp and a scripted peer. */
class StoreNativesTest {
    static final String CT_IMAGE = "1.2.840.10008.5.1.4.1.1.2";
    static final String MR_IMAGE = "1.2.840.10008.5.1.4.1.1.4";
    static final String SC_IMAGE = "1.2.840.10008.5.1.4.1.1.7";
    static final String JPEG_BASELINE = "1.2.840.10008.1.2.4.50";
    static final String IMPLICIT_LE = "1.2.840.10008.1.2";
    static final String EXPLICIT_LE = "1.2.840.10008.1.2.1";

    /** A series of pydicom's files in the three uncompressed syntaxes, of nine SOP classes. */
    static final String[] SERIES = {
        "CT_small.dcm", "ExplVR_BigEnd.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_expb.dcm",
        "MR_small_implicit.dcm", "MR_small_padded.dcm", "SC_rgb_jpeg_dcmd.dcm", "SC_rgb_small_odd.dcm",
        "SC_ybr_full_422_uncompressed.dcm", "liver_1frame.dcm", "liver_expb_1frame.dcm", "reportsi.dcm",
        "rtdose.dcm", "rtdose_1frame.dcm", "rtdose_expb.dcm", "rtdose_expb_1frame.dcm", "rtplan.dcm",
        "test-SR.dcm", "reportsi_with_empty_number_tags.dcm",
        // Private elements without their creator element arrive as they are in the file.
        "waveform_ecg.dcm", "dicomdirtests/77654033/CT2/17106",
    };

    private long association;
    private final List<Long> objects = new ArrayList<>();

    @BeforeAll
    static void toolkit() {
        configureToolkit();
    }

    @BeforeEach
    void create() {
        association = PDU_ServiceProxy.nativeCreateInstance();
        assertNotEquals(0, association);
        assertTrue(PDU_ServiceProxy.nativeSetLocalAddress(association, "BRIDGETEST"));
        assertTrue(PDU_ServiceProxy.nativeSetRemoteAddress(association, "STORESCP"));
    }

    @AfterEach
    void free() {
        assertTrue(PDU_ServiceProxy.nativeFreeInstance(association));
        for (long object : objects) {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    /** A new object with the header part of the file loaded; its pixel data and the rest wait in the file. */
    private long[] loadPending(long object, Path file) {
        long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, file.toString());
        assertNotNull(pending);
        return pending;
    }

    private long newObject() {
        long object = newDataObject();
        objects.add(object);
        return object;
    }

    private void store(String port, Path file, int retries, int pause, DICOMAttributeModification[] changes) {
        long object = newObject();
        long[] pending = loadPending(object, file);
        DICOMObjectProxy.cStoreDICOMObject(association, "127.0.0.1", port, retries, pause, object, pending, changes);
        assertArrayEquals(new long[] {0, 0, 0}, new long[] {pending[0], pending[1], pending[2]});
    }

    private static Path newFile(StoragePeer peer, Set<Path> seen) throws Exception {
        List<Path> fresh = new ArrayList<>(peer.files());
        fresh.removeAll(seen);
        assertEquals(1, fresh.size(), "one new file at the peer: " + fresh);
        seen.add(fresh.get(0));
        return fresh.get(0);
    }

    /**
     * Twenty-two files of eleven SOP classes, sent one after the other over one association that starts with one
     * proposal: each new SOP class renegotiates, and every file arrives with the same data set (big-endian
     * files are sent in a little-endian syntax).
     */
    @Test
    void aSeriesArrivesWithTheSameDataSets() throws Exception {
        try (StoragePeer peer = new StoragePeer("series", "+B", "+uf")) {
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, EXPLICIT_LE));
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));
            Set<Path> seen = new HashSet<>();
            for (String name : SERIES) {
                Path source = PYDICOM_FILES.resolve(name);
                store(peer.portText(), source, 0, 0, null);
                Path received = newFile(peer, seen);
                assertEquals(dcmdumpDataSet(source), dcmdumpDataSet(received), name);
            }
            assertEquals(SERIES.length, peer.files().size());
            assertTrue(PDU_ServiceProxy.nativeClose(association));
        }
    }

    /**
     * An explicit little-endian file to a peer that takes implicit little endian only: the association has no
     * context for it, so new proposals (which add the default syntaxes) are made, and the file goes in
     * implicit VR.
     */
    @Test
    void anExplicitFileToAnImplicitOnlyPeerIsRenegotiated() throws Exception {
        try (StoragePeer peer = new StoragePeer("implicit-only", "+xi", "+B")) {
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, EXPLICIT_LE));
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, MR_IMAGE, IMPLICIT_LE));
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));
            assertEquals(0, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, CT_IMAGE, EXPLICIT_LE));

            Path source = PYDICOM_FILES.resolve("CT_small.dcm");
            store(peer.portText(), source, 0, 0, null);
            List<Path> files = peer.files();
            assertEquals(1, files.size());
            assertEquals(dcmdumpDataSet(source), dcmdumpDataSet(files.get(0)));
            String meta = run("dcmdump", "-q", "-M", "+L", files.get(0).toString());
            assertTrue(meta.contains("(0002,0010) UI =LittleEndianImplicit"), meta);
            assertNotEquals(0, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, CT_IMAGE, EXPLICIT_LE));
        }
    }

    /**
     * The pixel data stays in the file until it is sent, and the elements after it in the file (a private
     * block among them) follow it to the peer.
     */
    @Test
    void pendingPixelsAndTheRestOfTheFileAreStreamedFromTheFile() throws Exception {
        Path source = scratch("trailing-elements.dcm");
        run("/usr/bin/python3", "-c", String.join("\n",
            "import sys, pydicom",
            "d = pydicom.dcmread(sys.argv[1])",
            "d.add_new(0x7FE10010, 'LO', 'ACME TRAILER')",
            "d.add_new(0x7FE11001, 'LO', 'after the pixels')",
            "d.add_new(0x7FE11002, 'US', 513)",
            "d.save_as(sys.argv[2])"),
            PYDICOM_FILES.resolve("CT_small.dcm").toString(), source.toString());
        try (StoragePeer peer = new StoragePeer("pending", "+B")) {
            long object = newObject();
            long[] pending = loadPending(object, source);
            assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010), "pixel data not in memory");
            assertNotEquals(0, pending[DICOMObjectProxy.PENDING_PIXEL_ELEMENT]);
            DICOMObjectProxy.cStoreDICOMObject(association, "127.0.0.1", peer.portText(), 0, 0, object, pending, null);
            assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010), "pixel data still not in memory");

            Path received = peer.files().get(0);
            List<String> lines = dcmdumpDataSet(received);
            assertEquals(dcmdumpDataSet(source), lines);
            assertTrue(lines.contains("(7fe1,1001) [after the pixels]"), lines.toString());
        }
    }

    /** Modifications are applied before the object is sent. */
    @Test
    void modificationsReachThePeer() throws Exception {
        try (StoragePeer peer = new StoragePeer("modified", "+B")) {
            DICOMAttributeModification[] changes = {
                new DICOMAttributeModification(0x0010, 0x0010, DICOMAttributeModification.SET, "CHANGED^NAME"),
                new DICOMAttributeModification(0x0008, 0x0018, DICOMAttributeModification.SET, "1.2.840.987654.3.4.5"),
            };
            store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, changes);
            List<String> lines = dcmdumpDataSet(peer.files().get(0));
            assertTrue(lines.contains("(0010,0010) [CHANGED^NAME]"), lines.toString());
            assertTrue(lines.contains("(0008,0018) [1.2.840.987654.3.4.5]"), lines.toString());
        }
    }

    /**
     * One JPEG file and three uncompressed ones of one SOP class to a peer that takes only uncompressed syntaxes
     * (storescp +x=): the JPEG file is refused before its request leaves, with the refusal named; the three others
     * are stored over the same association, which is released at the end, never aborted.
     */
    @Test
    void aFileThePeerCannotTakeIsRefusedAndTheAssociationServesOn() throws Exception {
        try (StoragePeer peer = new StoragePeer("compressed-refused", "-v", "+x=")) {
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, SC_IMAGE, JPEG_BASELINE));
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, SC_IMAGE, EXPLICIT_LE));
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));
            DICOMProxyException refused = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), PYDICOM_FILES.resolve("SC_rgb_jpeg_dcmtk.dcm"), 0, 0, null));
            assertEquals("The object was not sent: Can't send encapsulated pixel data using non-encapsulated syntax (the "
                + "file's transfer syntax is " + JPEG_BASELINE + ", the one accepted for " + SC_IMAGE + " is "
                + EXPLICIT_LE + ").", refused.getMessage());
            for (String name : new String[] {"SC_rgb_small_odd.dcm", "SC_ybr_full_422_uncompressed.dcm", "SC_rgb_jpeg_dcmd.dcm"}) {
                store(peer.portText(), PYDICOM_FILES.resolve(name), 0, 0, null);
            }
            assertEquals(3, peer.files().size());
            assertTrue(PDU_ServiceProxy.nativeClose(association));
            assertEquals(1, peer.logged("Association Acknowledged"), Files.readString(peer.log));
            assertEquals(3, peer.logged("Received Store Request"));
            assertEquals(1, peer.logged("Association Release"));
            assertEquals(0, peer.logged("Association Aborted"));
        }
    }

    /** Retries to a port nobody listens on: the given count of attempts with the pauses between them. */
    @ParameterizedTest
    @CsvSource({"2, 1, 2000, 4000", "0, 5, 0, 1500", "-3, 5, 0, 1500"})
    void retriesToAClosedPortEndWithTheConnectionText(int retries, int pause, long atLeast, long below)
        throws Exception {
        String port = Integer.toString(StoragePeer.freePort());
        long start = System.nanoTime();
        DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
            () -> store(port, PYDICOM_FILES.resolve("CT_small.dcm"), retries, pause, null));
        long elapsed = (System.nanoTime() - start) / 1_000_000;
        assertEquals("Failed to connect to host 127.0.0.1 at port " + port + ".", thrown.getMessage());
        assertTrue(elapsed >= atLeast && elapsed < below, "took " + elapsed + " ms");
    }

    /** An object without its SOP UIDs fails before any connection is tried (a retry would take 25 s). */
    @ParameterizedTest
    @CsvSource({
        "0x0016, The DICOM object does not contain SOP Class UID.",
        "0x0018, The DICOM object does not contain SOP Instance UID.",
    })
    void anObjectWithoutItsUIDsFailsBeforeAnyTraffic(String element, String text) throws Exception {
        String port = Integer.toString(StoragePeer.freePort());
        DICOMAttributeModification[] remove = {
            new DICOMAttributeModification(0x0008, Integer.decode(element), DICOMAttributeModification.REMOVE, null),
        };
        long start = System.nanoTime();
        DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
            () -> store(port, PYDICOM_FILES.resolve("CT_small.dcm"), 5, 5, remove));
        assertEquals(text, thrown.getMessage());
        assertTrue(System.nanoTime() - start < 2_000_000_000L);
    }

    /** A peer that accepts the association but not the SOP class. */
    @Test
    void aSOPClassThePeerRefusesIsNamed() throws Exception {
        // storescp accepts storage SOP classes only.
        Path source = scratch("unknown-class.dcm");
        run("/usr/bin/python3", "-c", String.join("\n",
            "import sys, pydicom",
            "d = pydicom.dcmread(sys.argv[1])",
            "d.SOPClassUID = '1.2.840.987654.1.99'",
            "d.file_meta.MediaStorageSOPClassUID = '1.2.840.987654.1.99'",
            "d.save_as(sys.argv[2])"),
            PYDICOM_FILES.resolve("CT_small.dcm").toString(), source.toString());
        try (StoragePeer peer = new StoragePeer("refusing")) {
            // A title of its own: nothing was sent to it before in this process.
            assertTrue(PDU_ServiceProxy.nativeSetRemoteAddress(association, "REFUSING"));
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), source, 0, 0, null));
            // The only proposal is refused, and with it the association: a failed connection, and why.
            assertEquals("Failed to connect to host 127.0.0.1 at port " + peer.portText() + ". The peer accepted no "
                + "presentation context for 1.2.840.987654.1.99 (Rejected (Provider Abstract-Syntax-Not-Supported)).",
                thrown.getMessage());

            // Once a CT image went to it, the new proposals hold that class too: the association stands, but
            // has no context for this class.
            store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, null);
            thrown = assertThrows(DICOMProxyException.class, () -> store(peer.portText(), source, 0, 0, null));
            assertEquals("Remote server does not accept the SOP class 1.2.840.987654.1.99. The peer accepted no "
                + "presentation context for 1.2.840.987654.1.99 (Rejected (Provider Abstract-Syntax-Not-Supported)).",
                thrown.getMessage());
            assertEquals(1, peer.files().size());
        }
    }

    /**
     * A rejected association fails with the connection text and the peer's words; a permanent rejection is
     * not asked again, a transient one is, as often as the retries allow.
     */
    @ParameterizedTest
    @CsvSource({
        "1, 1, 7, 1, 'Rejected-Permanent; source: Service User; reason: Called Application Entity Title Not Recognized'",
        "2, 2, 1, 3, 'Rejected-Transient; source: Service Provider (ASCE Related); reason: Not Given'",
    })
    void aRejectionIsNamedAndAPermanentOneIsNotRetried(int result, int source, int reason, int attempts, String words)
        throws Exception {
        try (ScriptedStoragePeer peer = new ScriptedStoragePeer(ScriptedStoragePeer.Answer.reject(result, source, reason))) {
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 2, 0, null));
            assertEquals("Failed to connect to host 127.0.0.1 at port " + peer.portText() + ". The peer rejected the "
                + "association (" + words + ").", thrown.getMessage());
            assertEquals(attempts, peer.associationRequests());
            assertEquals(0, peer.storesReceived());
        }
    }

    /** Every status but success fails with the status in hex and the peer's comment. */
    @ParameterizedTest
    @CsvSource(value = {
        "0xA700 | <none>    | 'Remote server responded with failure: DICOM Status = 0xa700, DICOM error comment = '",
        "0xB000 | Coerced   | 'Remote server responded with failure: DICOM Status = 0xb000, DICOM error comment = Coerced'",
        "0xC123 | Disk full | 'Remote server responded with failure: DICOM Status = 0xc123, DICOM error comment = Disk full'",
        "0x0001 | <none>    | 'Remote server responded with failure: DICOM Status = 0x1, DICOM error comment = '",
        // A comment in Latin-1, not UTF-8: it reaches Java as its characters.
        "0xC001 | Défaut    | 'Remote server responded with failure: DICOM Status = 0xc001, DICOM error comment = Défaut'",
    }, delimiter = '|')
    void aFailureStatusIsReportedWithItsComment(String status, String comment, String text) throws Exception {
        ScriptedStoragePeer.Answer answer = ScriptedStoragePeer.Answer.status(Integer.decode(status),
            comment.equals("<none>") ? null : comment);
        try (ScriptedStoragePeer peer = new ScriptedStoragePeer(answer)) {
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, null));
            assertEquals(text, thrown.getMessage());
            assertEquals(1, peer.storesReceived());
        }
    }

    /**
     * The toolkit's own test acceptor: with a failure status configured it refuses the object with its
     * comment; without, it stores the object as sent.
     */
    @ParameterizedTest
    @CsvSource(value = {
        "0xA700 | 'Remote server responded with failure: DICOM Status = 0xa700, DICOM error comment = Refused by the test configuration'",
        "0xB000 | 'Remote server responded with failure: DICOM Status = 0xb000, DICOM error comment = Refused by the test configuration'",
        "-      | ''",
    }, delimiter = '|')
    void theTestAcceptorAnswers(String status, String text) throws Exception {
        Path out = SCRATCH.resolve("acceptor-" + status);
        if (Files.exists(out)) {
            try (var old = Files.list(out)) {
                for (Path file : old.toList()) {
                    Files.delete(file);
                }
            }
        }
        Files.createDirectories(out);
        List<String> command = new ArrayList<>(List.of(
            Path.of(System.getProperty("qn.binary.dir"), "bin", "Testacceptor").toString(),
            "--out", out.toString(), "--data", SOURCE.resolve("data").toString(), "--timeout", "20"));
        if (!status.equals("-")) {
            command.addAll(List.of("--status", status));
        }
        Process acceptor = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        try {
            String line = new java.io.BufferedReader(new java.io.InputStreamReader(acceptor.getInputStream())).readLine();
            assertNotNull(line, "the acceptor printed no port");
            String port = line.replace("port ", "").trim();
            Path source = PYDICOM_FILES.resolve("CT_small.dcm");
            if (text.isEmpty()) {
                store(port, source, 0, 0, null);
                List<Path> files;
                try (var list = Files.list(out)) {
                    files = list.toList();
                }
                assertEquals(1, files.size());
                assertEquals(dcmdumpDataSet(source), dcmdumpDataSet(files.get(0)));
            } else {
                DICOMProxyException thrown = assertThrows(DICOMProxyException.class, () -> store(port, source, 0, 0, null));
                assertEquals(text, thrown.getMessage());
            }
            assertTrue(PDU_ServiceProxy.nativeClose(association));
        } finally {
            acceptor.destroy();
            acceptor.waitFor();
        }
    }

    @Test
    void aResponseWithoutStatusOrNoResponseFails() throws Exception {
        try (ScriptedStoragePeer peer = new ScriptedStoragePeer(ScriptedStoragePeer.Answer.noStatus())) {
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, null));
            assertEquals("Failed to get status from response", thrown.getMessage());
        }
        assertTrue(PDU_ServiceProxy.nativeClose(association));
        try (ScriptedStoragePeer peer = new ScriptedStoragePeer(ScriptedStoragePeer.Answer.hangUp())) {
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, null));
            assertEquals("Failed to get reponse from remote server", thrown.getMessage());
        }
    }

    /** A success answered by the scripted peer: the whole data set went through. */
    @Test
    void successFromTheScriptedPeer() throws Exception {
        try (ScriptedStoragePeer peer = new ScriptedStoragePeer(ScriptedStoragePeer.Answer.status(0, null))) {
            store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, null);
            assertEquals(1, peer.storesReceived());
            assertTrue(peer.dataSetBytes() > 32768, "data set bytes " + peer.dataSetBytes());
        }
    }

    /** A file truncated inside its pixel data: the association is aborted, the peer stores nothing. */
    @Test
    void aTruncatedFileIsNeverStoredInPart() throws Exception {
        Path source = scratch("truncated.dcm");
        byte[] whole = Files.readAllBytes(PYDICOM_FILES.resolve("CT_small.dcm"));
        Files.write(source, java.util.Arrays.copyOf(whole, whole.length - 5000));
        try (StoragePeer peer = new StoragePeer("truncated", "+B")) {
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
                () -> store(peer.portText(), source, 0, 0, null));
            assertFalse(thrown.getMessage().isEmpty());
            Thread.sleep(300);
            assertEquals(List.of(), peer.files());
            // The association can be used again.
            store(peer.portText(), PYDICOM_FILES.resolve("CT_small.dcm"), 0, 0, null);
            assertEquals(1, peer.files().size());
        }
    }

    @Test
    void missingHandlesAreReported() {
        long object = newObject();
        DICOMProxyException thrown = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeCStoreDICOMObject(association, "127.0.0.1", "1", 0, 0, object, 0, 0, 0, null));
        assertEquals("The pending pixel stream is missing", thrown.getMessage());
        // A stream without its reader is still consumed, and its reader with it: the three are one stream.
        long[] pending = loadPending(object, PYDICOM_FILES.resolve("CT_small.dcm"));
        thrown = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeCStoreDICOMObject(association, "127.0.0.1", "1", 0, 0, object, pending[0], 0,
                                                            pending[2], null));
        assertEquals("The pending pixel stream is missing", thrown.getMessage());
        long other = newDataObject();
        thrown = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeFreeInstance(other, new long[] {0, pending[1], 0, 0}));
        assertEquals("The pending pixel stream is invalid", thrown.getMessage());
        // Nothing was freed by the refused call.
        assertTrue(DICOMObjectProxy.nativeFreeInstance(other, null));
    }
}
