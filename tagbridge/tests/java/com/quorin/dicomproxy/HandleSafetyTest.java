package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static org.junit.jupiter.api.Assertions.*;

import com.quorin.util.AppendableList;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * Handles that name no live object of their kind given to every native that takes one: 0, -1, made-up
 * addresses, freed objects and objects of another kind. Each is refused with a DICOMProxyException and nothing
 * is read; the objects that are alive stay as they were. And objects freed by one thread while others still use
 * them: the others get the natives' exception, never freed memory.
 */
class HandleSafetyTest {
    /** Addresses no native made: -1, 1, the smallest long, a 32-bit and a 64-bit one. */
    static final long[] MADE_UP = {-1, 1, Long.MIN_VALUE, 0xDEADBEEFL, 0x7F0000001000L};
    static final String CT_IMAGE = "1.2.840.10008.5.1.4.1.1.2";

    @BeforeAll
    static void toolkit() {
        configureToolkit();
    }

    record Call(String name, Executable call) {
    }

    /** Each call with the bad handle throws DICOMProxyException with the text, which names the handle's kind. */
    static void assertRefused(String text, long handle, List<Call> calls) {
        for (Call call : calls) {
            String what = call.name() + "(" + Long.toHexString(handle) + ")";
            DICOMProxyException thrown = assertThrows(DICOMProxyException.class, call.call(), what);
            assertEquals(text, thrown.getMessage(), what);
        }
    }

    /** Each call with the 0 handle gives its answer for "none" or the natives' exception; none crashes. */
    static void assertNoneAnswered(List<Call> calls) {
        for (Call call : calls) {
            try {
                call.call().execute();
            } catch (DICOMProxyException expected) {
                assertTrue(expected.getMessage().endsWith(" handle is 0") || expected.getMessage().contains("missing"),
                           call.name() + ": " + expected.getMessage());
            } catch (Throwable other) {
                fail(call.name() + " with handle 0", other);
            }
        }
    }

    static long[] with(long[] handles, long... more) {
        long[] all = Arrays.copyOf(handles, handles.length + more.length);
        System.arraycopy(more, 0, all, handles.length, more.length);
        return all;
    }

    /** Every native that takes an element handle, the element named by the handle. */
    static List<Call> elementCalls(long object, long element) {
        VRProxy proxy = new VRProxy(element);
        return List.of(new Call("VRProxy.nativeFreeInstance", () -> VRProxy.nativeFreeInstance(element)),
                       new Call("nativeSetGroup", () -> VRProxy.nativeSetGroup(element, 0x0010)),
                       new Call("nativeSetElement", () -> VRProxy.nativeSetElement(element, 0x0010)),
                       new Call("nativeGetGroup", () -> VRProxy.nativeGetGroup(element)),
                       new Call("nativeGetElement", () -> VRProxy.nativeGetElement(element)),
                       new Call("nativeGetTypeCode", () -> VRProxy.nativeGetTypeCode(element)),
                       new Call("nativeGetEndian", () -> VRProxy.nativeGetEndian(element)),
                       new Call("nativeGetPrintableString", () -> VRProxy.nativeGetPrintableString(element)),
                       new Call("nativeSetData", () -> proxy.nativeSetData(new byte[] {1, 2}, 0, 2)),
                       new Call("nativeGetData", proxy::nativeGetData),
                       new Call("nativeDirectSetData", () -> proxy.nativeDirectSetData(ByteBuffer.allocateDirect(2), 0, 2)),
                       new Call("nativeGetDirectByteBuffer", proxy::nativeGetDirectByteBuffer),
                       new Call("nativeReplaceVR", () -> DICOMObjectProxy.nativeReplaceVR(object, element)),
                       new Call("nativeRemoveVR", () -> DICOMObjectProxy.nativeRemoveVR(object, element)),
                       new Call("nativeRemovePrivateVR", () -> DICOMObjectProxy.nativeRemovePrivateVR(object, element, QUORIN)),
                       new Call("nativeReplacePrivateVR", () -> DICOMObjectProxy.nativeReplacePrivateVR(object, element, QUORIN)),
                       new Call("nativeGetVRGroup", () -> DICOMObjectProxy.nativeGetVRGroup(object, element)),
                       new Call("nativeGetVRType", () -> DICOMObjectProxy.nativeGetVRType(object, element)));
    }

    @Test
    void elementHandlesOfNoLiveElementAreRefused() {
        long object = newDataObject();
        long freedObject = newDataObject();
        long association = PDU_ServiceProxy.nativeCreateInstance();
        try {
            set(object, 0x0010, 0x0010, "Doe^John");
            set(freedObject, 0x0010, 0x0010, "Roe^Jane");
            // Lent by an object that is freed afterwards: it went with its object.
            long orphan = DICOMObjectProxy.nativeGetVR(freedObject, 0x0010, 0x0010);
            assertEquals(0x0010, VRProxy.nativeGetGroup(orphan));
            assertTrue(DICOMObjectProxy.nativeFreeInstance(freedObject, null));
            long freed = VRProxy.nativeCreateInstance(1);
            assertTrue(VRProxy.nativeFreeInstance(freed));
            // Freed twice, used after its object went, made up, or of another kind: refused without being read.
            for (long handle : with(MADE_UP, freed, orphan, object, freedObject, association, object + 8)) {
                assertRefused("VR handle is invalid", handle, elementCalls(object, handle));
            }
            assertNoneAnswered(elementCalls(object, 0));
            // The object is as it was.
            assertEquals("Doe^John", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
        } finally {
            PDU_ServiceProxy.nativeFreeInstance(association);
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    @Test
    void anElementBelongsToOneOwnerAtATime() {
        long object = newDataObject();
        long other = newDataObject();
        try {
            set(object, 0x0010, 0x0010, "Doe^John");
            long lent = DICOMObjectProxy.nativeGetVR(object, 0x0010, 0x0010);
            // Java frees only what it owns: an element lent by its object stays the object's.
            assertEquals("VR handle is invalid",
                         assertThrows(DICOMProxyException.class, () -> VRProxy.nativeFreeInstance(lent)).getMessage());
            // Another object cannot take it, in any block.
            for (Executable call : List.<Executable>of(() -> DICOMObjectProxy.nativeReplaceVR(other, lent),
                                                       () -> DICOMObjectProxy.nativeReplacePrivateVR(other, lent, QUORIN),
                                                       () -> DICOMObjectProxy.nativeReplacePrivateVR(object, lent, QUORIN))) {
                assertEquals("VR belongs to a DICOM object already",
                             assertThrows(DICOMProxyException.class, call).getMessage());
            }
            assertNull(DICOMObjectProxy.nativeGetString(other, 0x0010, 0x0010));
            assertEquals("Doe^John", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));

            // An element Java made is the object's once put in, and Java's again once taken out.
            long made = VRProxy.nativeCreateInstance(1);
            VRProxy.nativeSetGroup(made, 0x0010);
            VRProxy.nativeSetElement(made, 0x0020);
            new VRProxy(made).nativeSetData("ID7".getBytes(), 0, 3);
            DICOMObjectProxy.nativeReplaceVR(object, made);
            assertThrows(DICOMProxyException.class, () -> VRProxy.nativeFreeInstance(made));
            assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeReplaceVR(other, made));
            assertEquals("ID7", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0020).trim());
            DICOMObjectProxy.nativeRemoveVR(object, made);
            assertEquals(0x0020, VRProxy.nativeGetElement(made));
            assertTrue(VRProxy.nativeFreeInstance(made));
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
            DICOMObjectProxy.nativeFreeInstance(other, null);
        }
    }

    /** The element natives of the object look at the object's handle too, not only at the element's. */
    @Test
    void elementNativesOfTheObjectRefuseABadObjectHandle() {
        long object = newDataObject();
        long freed = newDataObject();
        assertTrue(DICOMObjectProxy.nativeFreeInstance(freed, null));
        long element = VRProxy.nativeCreateInstance(1);
        try {
            set(object, 0x0010, 0x0010, "Doe^John");
            long lent = DICOMObjectProxy.nativeGetVR(object, 0x0010, 0x0010);
            for (long handle : with(MADE_UP, freed, element, lent)) {
                assertRefused("DICOMObject handle is invalid", handle,
                              List.of(new Call("nativeGetVRGroup", () -> DICOMObjectProxy.nativeGetVRGroup(handle, lent)),
                                      new Call("nativeGetVRType", () -> DICOMObjectProxy.nativeGetVRType(handle, lent)),
                                      new Call("nativeReplaceVR", () -> DICOMObjectProxy.nativeReplaceVR(handle, element)),
                                      new Call("nativeRemoveVR", () -> DICOMObjectProxy.nativeRemoveVR(handle, lent)),
                                      new Call("nativeRemovePrivateVR",
                                               () -> DICOMObjectProxy.nativeRemovePrivateVR(handle, lent, QUORIN)),
                                      new Call("nativeReplacePrivateVR",
                                               () -> DICOMObjectProxy.nativeReplacePrivateVR(handle, element, QUORIN))));
            }
            assertEquals(0x0010, DICOMObjectProxy.nativeGetVRGroup(object, lent));
            assertEquals("PN", DICOMObjectProxy.nativeGetVRType(object, lent));
        } finally {
            VRProxy.nativeFreeInstance(element);
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    @Test
    void associationAndStorageHandlesOfNoLiveObjectAreRefused() {
        long association = PDU_ServiceProxy.nativeCreateInstance();
        long storage = StandardStorageProxy.nativeCreateInstance(CT_IMAGE);
        long freedAssociation = PDU_ServiceProxy.nativeCreateInstance();
        assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(freedAssociation, CT_IMAGE, "1.2.840.10008.1.2"));
        assertTrue(PDU_ServiceProxy.nativeFreeInstance(freedAssociation));
        long freedStorage = StandardStorageProxy.nativeCreateInstance(CT_IMAGE);
        assertTrue(StandardStorageProxy.nativeFreeInstance(freedStorage));
        long object = newDataObject();
        try {
            for (long handle : with(MADE_UP, freedAssociation, storage, object)) {
                assertRefused("PDU_Service handle is invalid", handle, List.of(
                    new Call("nativeFreeInstance", () -> PDU_ServiceProxy.nativeFreeInstance(handle)),
                    new Call("nativeAddPresentationContextProposal",
                             () -> PDU_ServiceProxy.nativeAddPresentationContextProposal(handle, CT_IMAGE, "1.2.840.10008.1.2")),
                    new Call("nativeSetLocalAddress", () -> PDU_ServiceProxy.nativeSetLocalAddress(handle, "LOCAL")),
                    new Call("nativeSetRemoteAddress", () -> PDU_ServiceProxy.nativeSetRemoteAddress(handle, "REMOTE")),
                    new Call("nativeConnect", () -> PDU_ServiceProxy.nativeConnect(handle, "127.0.0.1", "1")),
                    new Call("nativeClose", () -> PDU_ServiceProxy.nativeClose(handle)),
                    new Call("NativeSetCurrentPresentationContextID",
                             () -> PDU_ServiceProxy.NativeSetCurrentPresentationContextID(handle, 1)),
                    new Call("NativeGetCurrentPresentationContextID",
                             () -> PDU_ServiceProxy.NativeGetCurrentPresentationContextID(handle)),
                    new Call("NativeGetBestPresentationContextID",
                             () -> PDU_ServiceProxy.NativeGetBestPresentationContextID(handle, CT_IMAGE, null)),
                    new Call("NativeGetProposedPresentationContextCount",
                             () -> PDU_ServiceProxy.NativeGetProposedPresentationContextCount(handle)),
                    new Call("NativeClearProposedPresentationContexts",
                             () -> PDU_ServiceProxy.NativeClearProposedPresentationContexts(handle)),
                    new Call("NativeGetUsablePresentationContexts",
                             () -> PDU_ServiceProxy.NativeGetUsablePresentationContexts(handle, new AppendableList<>(),
                                                                                         new AppendableList<>(),
                                                                                         new AppendableList<>())),
                    new Call("nativeWrite", () -> StandardStorageProxy.nativeWrite(storage, handle, object))));
            }
            for (long handle : with(MADE_UP, freedStorage, association, object)) {
                assertRefused("StandardStorage handle is invalid", handle, List.of(
                    new Call("nativeFreeInstance", () -> StandardStorageProxy.nativeFreeInstance(handle)),
                    new Call("nativeWrite", () -> StandardStorageProxy.nativeWrite(handle, association, object))));
            }
            for (long handle : with(MADE_UP, association, storage)) {
                assertRefused("DICOMObject handle is invalid", handle, List.of(
                    new Call("nativeWrite", () -> StandardStorageProxy.nativeWrite(storage, association, handle))));
            }
            // The live ones still work.
            assertTrue(PDU_ServiceProxy.nativeAddPresentationContextProposal(association, CT_IMAGE, "1.2.840.10008.1.2"));
            assertEquals(1, PDU_ServiceProxy.NativeGetProposedPresentationContextCount(association));
        } finally {
            assertTrue(PDU_ServiceProxy.nativeFreeInstance(association));
            assertTrue(StandardStorageProxy.nativeFreeInstance(storage));
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    long[] loadPending(long object) {
        long[] pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(
            object, PYDICOM_FILES.resolve("CT_small.dcm").toString());
        assertNotNull(pending);
        assertNotEquals(0, pending[2]);
        return pending;
    }

    @Test
    void pendingPixelStreamHandlesOfNoLiveStreamAreRefused() throws Exception {
        long association = PDU_ServiceProxy.nativeCreateInstance();
        long object = newDataObject();
        long first = newDataObject();
        long second = newDataObject();
        long[] one = loadPending(first);
        long[] two = loadPending(second);
        try {
            // Freeing an object with its stream clears the array: neither is freed twice.
            long[] freedCopy = one.clone();
            assertTrue(DICOMObjectProxy.nativeFreeInstance(first, one));
            assertArrayEquals(new long[] {0, 0, 0, 0}, one);
            assertEquals("DICOMObject handle is invalid",
                         assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeFreeInstance(first, one))
                             .getMessage());

            long element = DICOMObjectProxy.nativeGetVR(second, 0x0010, 0x0010);
            List<long[]> bad = new ArrayList<>(List.of(
                freedCopy, new long[] {freedCopy[0], two[1], two[2], 0}, new long[] {two[0], freedCopy[1], two[2], 0},
                new long[] {two[0], two[1], freedCopy[2], 0}, new long[] {two[0], two[1], element, 0},
                new long[] {two[1], two[0], two[2], 0}, new long[] {object, association, element, 0}));
            for (long made : MADE_UP) {
                bad.add(new long[] {made, made, made, 0});
                bad.add(new long[] {two[0], two[1], made, 0});
            }
            for (long[] handles : bad) {
                String what = Arrays.toString(handles);
                Path target = scratch("refused.dcm");
                for (Executable call : List.<Executable>of(
                         () -> DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(object, handles, target.toString()),
                         () -> DICOMObjectProxy.nativeCStoreDICOMObject(association, "127.0.0.1", "1", 0, 0, object,
                                                                        handles[0], handles[1], handles[2], null),
                         () -> DICOMObjectProxy.nativeFreeInstance(object, handles))) {
                    assertEquals("The pending pixel stream is invalid",
                                 assertThrows(DICOMProxyException.class, call, what).getMessage(), what);
                }
                assertFalse(Files.exists(target), what);
            }
            // The object was not freed by the refusals, and the second stream saves whole.
            assertEquals(1, DICOMObjectProxy.nativeGetEndian(object));
            Path saved = scratch("pending-saved.dcm");
            assertTrue(DICOMObjectProxy.nativeSaveToFileWithPendingPixelStream(second, two, saved.toString()));
            assertArrayEquals(new long[] {0, 0, 0, 0}, two);
            assertTrue(run("dcmdump", saved.toString()).contains("(7fe0,0010)"));
        } finally {
            PDU_ServiceProxy.nativeFreeInstance(association);
            DICOMObjectProxy.nativeFreeInstance(object, null);
            DICOMObjectProxy.nativeFreeInstance(second, two);
        }
    }

    /**
     * A data object freed while seven threads read it, its elements and its sequence items: each thread gets whole
     * answers until the natives refuse the handles, and nothing freed is read (the last reader frees the object).
     */
    @Test
    void anObjectFreedWhileInUseRefusesTheCallsAfter() throws Exception {
        for (int round = 0; round < 20; ++round) {
            long object = newDataObject();
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, PYDICOM_FILES.resolve("rtplan.dcm").toString()));
            String name = DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010);
            assertNotNull(name);
            long element = DICOMObjectProxy.nativeGetVR(object, 0x0010, 0x0010);
            DICOMDataObjectProxy[] items = DICOMObjectProxy.nativeGetSequenceAttribute(object, "BeamSequence");
            assertNotNull(items);
            long item = items[0].getNativeHandle();
            // Seven readers; the freeing starts once all of them run. A reader ends at its first refusal.
            CountDownLatch running = new CountDownLatch(7);
            List<Throwable> failures = Collections.synchronizedList(new ArrayList<>());
            List<Thread> readers = new ArrayList<>();
            for (int t = 0; t < 7; ++t) {
                int kind = t % 4;
                Thread reader = new Thread(() -> {
                    running.countDown();
                    try {
                        while (true) {
                            switch (kind) {
                                case 0 -> assertEquals(name, DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
                                case 1 -> assertNotNull(DICOMObjectProxy.nativeGetAllDICOMElements(object));
                                case 2 -> assertTrue(VRProxy.nativeGetPrintableString(element).contains(name.trim()));
                                default -> assertNotNull(DICOMObjectProxy.nativeGetAllDICOMElements(item));
                            }
                        }
                    } catch (DICOMProxyException refused) {
                        if (!refused.getMessage().endsWith(" handle is invalid"))
                            failures.add(refused);
                    } catch (Throwable failure) {
                        failures.add(failure);
                    }
                });
                reader.start();
                readers.add(reader);
            }
            running.await();
            assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
            for (Thread reader : readers) {
                reader.join();
            }
            assertEquals(List.of(), failures);
            assertEquals("DICOMObject handle is invalid",
                         assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010))
                             .getMessage());
        }
    }
}
