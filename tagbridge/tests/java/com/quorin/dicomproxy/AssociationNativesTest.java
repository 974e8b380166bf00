package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static org.junit.jupiter.api.Assertions.*;

import com.quorin.util.AppendableList;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The association and storage proxies against dcmtk's storescp. */
class AssociationNativesTest {
    static final String CT_IMAGE = "1.2.840.10008.5.1.4.1.1.2";
    static final String MR_IMAGE = "1.2.840.10008.5.1.4.1.1.4";
    static final String IMPLICIT_LE = "1.2.840.10008.1.2";
    static final String EXPLICIT_LE = "1.2.840.10008.1.2.1";

    private long association;

    @BeforeAll
    static void toolkit() {
        configureToolkit();
    }

    @BeforeEach
    void create() {
        association = PDU_ServiceProxy.nativeCreateInstance();
        assertNotEquals(0, association);
        PDU_ServiceProxy.nativeSetLocalAddress(association, "BRIDGETEST");
        PDU_ServiceProxy.nativeSetRemoteAddress(association, "STORESCP");
    }

    @AfterEach
    void free() {
        assertTrue(PDU_ServiceProxy.nativeFreeInstance(association));
        assertTrue(PDU_ServiceProxy.nativeFreeInstance(0));
    }

    /**
     * Proposals, connection, the accepted contexts in acceptance order, the best and the current context, a
     * whole-object C-STORE through the storage proxy, release and a second connection with the same titles.
     */
    @Test
    void anAssociationNegotiatesStoresAndCloses() throws Exception {
        try (StoragePeer peer = new StoragePeer("association", "+B")) {
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, EXPLICIT_LE));
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, MR_IMAGE, IMPLICIT_LE));
            assertEquals(2, PDU_ServiceProxy.NativeGetProposedPresentationContextCount(association));
            assertEquals(0, PDU_ServiceProxy.NativeGetCurrentPresentationContextID(association));
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));

            AppendableList<Object> ids = new AppendableList<>();
            AppendableList<Object> abstracts = new AppendableList<>();
            AppendableList<Object> transfers = new AppendableList<>();
            PDU_ServiceProxy.NativeGetUsablePresentationContexts(association, ids, abstracts, transfers);
            assertEquals(List.of(1, 3), ids);
            assertEquals(List.of(CT_IMAGE, MR_IMAGE), abstracts);
            assertEquals(List.of(EXPLICIT_LE, IMPLICIT_LE), transfers);

            assertEquals(1, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, CT_IMAGE, EXPLICIT_LE));
            // An uncompressed file syntax may go on any uncompressed context of the class.
            assertEquals(3, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, MR_IMAGE, EXPLICIT_LE));
            assertEquals(0, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, null, null));
            assertTrue(PDU_ServiceProxy.NativeSetCurrentPresentationContextID(association, 3));
            assertEquals(3, PDU_ServiceProxy.NativeGetCurrentPresentationContextID(association));
            assertFalse(PDU_ServiceProxy.NativeSetCurrentPresentationContextID(association, 5));

            long storage = StandardStorageProxy.nativeCreateInstance(CT_IMAGE);
            long object = newDataObject();
            try {
                assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, PYDICOM_FILES.resolve("CT_small.dcm").toString()));
                assertEquals(1, StandardStorageProxy.nativeWrite(storage, association, object));
                // A command object is no data set.
                long command = DICOMCommandObjectProxy.nativeCreateInstance(1);
                assertEquals(0, StandardStorageProxy.nativeWrite(storage, association, command));
                DICOMObjectProxy.nativeFreeInstance(command, null);
            } finally {
                DICOMObjectProxy.nativeFreeInstance(object, null);
                assertTrue(StandardStorageProxy.nativeFreeInstance(storage));
                assertTrue(StandardStorageProxy.nativeFreeInstance(0));
            }
            assertEquals(dcmdumpDataSet(PYDICOM_FILES.resolve("CT_small.dcm")), dcmdumpDataSet(peer.files().get(0)));

            assertTrue(PDU_ServiceProxy.nativeClose(association));
            assertEquals(0, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, CT_IMAGE, EXPLICIT_LE));
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));
            assertEquals(1, PDU_ServiceProxy.NativeGetBestPresentationContextID(association, CT_IMAGE, EXPLICIT_LE));
            PDU_ServiceProxy.NativeClearProposedPresentationContexts(association);
            assertEquals(0, PDU_ServiceProxy.NativeGetProposedPresentationContextCount(association));
            assertTrue(PDU_ServiceProxy.nativeClose(association));
            assertTrue(PDU_ServiceProxy.nativeClose(association));
        }
    }

    /** Context IDs above 127 come back as they are, and can be set again from what came back. */
    @Test
    void highContextIDsStayPositive() throws Exception {
        try (StoragePeer peer = new StoragePeer("many-contexts", "--ignore")) {
            for (int i = 0; i < 66; ++i) {
                assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, EXPLICIT_LE));
            }
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));
            AppendableList<Object> ids = new AppendableList<>();
            PDU_ServiceProxy.NativeGetUsablePresentationContexts(association, ids, new AppendableList<>(),
                new AppendableList<>());
            assertEquals(66, ids.size());
            assertEquals(131, ids.get(65));
            assertTrue(PDU_ServiceProxy.NativeSetCurrentPresentationContextID(association, 131));
            int current = PDU_ServiceProxy.NativeGetCurrentPresentationContextID(association);
            assertEquals(131, current);
            assertTrue(PDU_ServiceProxy.NativeSetCurrentPresentationContextID(association, current));
            PDU_ServiceProxy.nativeClose(association);
        }
    }

    @Test
    void listsWithoutAppendAreRefused() throws Exception {
        try (StoragePeer peer = new StoragePeer("lists")) {
            PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, EXPLICIT_LE);
            assertTrue(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", peer.portText()));
            RuntimeException thrown = assertThrows(RuntimeException.class,
                () -> PDU_ServiceProxy.NativeGetUsablePresentationContexts(association, new ArrayList<>(),
                    new ArrayList<>(), new ArrayList<>()));
            assertEquals("PDU_ServiceProxy::NativeGetUsablePresentationContexts: can't find ArrayList.append(Object) method",
                thrown.getMessage());
            thrown = assertThrows(RuntimeException.class,
                () -> PDU_ServiceProxy.NativeGetUsablePresentationContexts(association, null, null, null));
            assertEquals("PDU_ServiceProxy::NativeGetUsablePresentationContexts: can't find class for ArrayList",
                thrown.getMessage());
            // Lists of another class than the first are left alone.
            AppendableList<Object> ids = new AppendableList<>();
            List<Object> other = new ArrayList<>();
            PDU_ServiceProxy.NativeGetUsablePresentationContexts(association, ids, other, null);
            assertEquals(List.of(1), ids);
            assertEquals(List.of(), other);
            PDU_ServiceProxy.nativeClose(association);
        }
    }

    @Test
    void connectingToAClosedPortFails() throws Exception {
        PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, EXPLICIT_LE);
        assertFalse(PDU_ServiceProxy.nativeConnect(association, "127.0.0.1", Integer.toString(StoragePeer.freePort())));
        assertEquals(0, PDU_ServiceProxy.NativeGetCurrentPresentationContextID(association));
        assertTrue(PDU_ServiceProxy.nativeClose(association));
    }
}
