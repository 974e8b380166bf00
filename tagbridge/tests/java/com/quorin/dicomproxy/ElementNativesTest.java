package com.quorin.dicomproxy;

import static org.junit.jupiter.api.Assertions.*;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class ElementNativesTest {
    private long handle;
    private VRProxy element;

    @BeforeAll
    static void toolkit() {
        BridgeTestSupport.configureToolkit();
    }

    @BeforeEach
    void create() {
        handle = VRProxy.nativeCreateInstance(0);
        element = new VRProxy(handle);
    }

    @AfterEach
    void free() {
        if (handle != 0) {
            assertTrue(VRProxy.nativeFreeInstance(handle));
        }
    }

    @Test
    void aNewElementIsEmptyInTheNativeByteOrder() {
        assertEquals(1, VRProxy.nativeGetEndian(handle));
        assertEquals(0, VRProxy.nativeGetGroup(handle));
        assertEquals(0, VRProxy.nativeGetElement(handle));
        assertEquals("", VRProxy.nativeGetTypeCode(handle));
        assertArrayEquals(new byte[0], element.nativeGetData());
        assertNull(element.nativeGetDirectByteBuffer());
        long big = VRProxy.nativeCreateInstance(2);
        assertEquals(2, VRProxy.nativeGetEndian(big));
        assertTrue(VRProxy.nativeFreeInstance(big));
        assertFalse(VRProxy.nativeFreeInstance(0));
    }

    @Test
    void theTagKeepsSixteenBitsOfEachPart() {
        assertTrue(VRProxy.nativeSetElement(handle, 0x0010));
        assertTrue(VRProxy.nativeSetGroup(handle, 0x12345));
        assertEquals(0x2345, VRProxy.nativeGetGroup(handle));
        assertEquals(0x0010, VRProxy.nativeGetElement(handle));
        assertFalse(VRProxy.nativeSetGroup(0, 1));
        assertFalse(VRProxy.nativeSetElement(0, 1));
    }

    @Test
    void valuesArePaddedToEvenLength() {
        element.nativeSetData("xABCx".getBytes(StandardCharsets.US_ASCII), 1, 3);
        assertArrayEquals("ABC ".getBytes(StandardCharsets.US_ASCII), element.nativeGetData());
    }

    @Test
    void aDirectBufferSetsAndAliasesTheValue() {
        ByteBuffer source = ByteBuffer.allocateDirect(8);
        source.put(new byte[] {9, 1, 2, 3, 4, 9, 9, 9});
        element.nativeDirectSetData(source, 1, 5);
        assertArrayEquals(new byte[] {1, 2, 3, 4}, element.nativeGetData());
        ByteBuffer alias = element.nativeGetDirectByteBuffer();
        assertEquals(4, alias.capacity());
        alias.put(0, (byte) 7);
        assertArrayEquals(new byte[] {7, 2, 3, 4}, element.nativeGetData());

        DICOMProxyException e = assertThrows(DICOMProxyException.class,
                                             () -> element.nativeDirectSetData(ByteBuffer.allocate(4), 0, 4));
        assertEquals("no direct buffer found", e.getMessage());
    }

    /** Offsets and lengths that leave the Java array or buffer: a Java exception, the value unchanged. */
    @ParameterizedTest
    @CsvSource({"-1, 2", "0, 9", "7, 2", "2, -1", "2147483647, 2", "4, 2147483647"})
    void rangesOutsideTheSourceAreRefused(int offset, int length) {
        element.nativeSetData(new byte[] {1, 2}, 0, 2);
        DICOMProxyException e = assertThrows(DICOMProxyException.class, () -> element.nativeSetData(new byte[8], offset, length));
        assertTrue(e.getMessage().contains("outside the array of 8 bytes"), e.getMessage());
        ByteBuffer direct = ByteBuffer.allocateDirect(8);
        int end = (int) Math.min((long) offset + length, Integer.MAX_VALUE);
        if (offset >= 0 && end >= offset && end <= 8) {
            return;
        }
        assertThrows(DICOMProxyException.class, () -> element.nativeDirectSetData(direct, offset, end));
        assertArrayEquals(new byte[] {1, 2}, element.nativeGetData());
        assertThrows(NullPointerException.class, () -> element.nativeSetData(null, 0, 0));
    }

    @Test
    void aNullHandleIsAJavaException() {
        assertThrows(DICOMProxyException.class, () -> VRProxy.nativeGetGroup(0));
        assertThrows(DICOMProxyException.class, () -> VRProxy.nativeGetTypeCode(0));
        assertNull(VRProxy.nativeGetPrintableString(0));
        // The instance natives of an element without a handle do nothing.
        VRProxy none = new VRProxy(0);
        assertNull(none.nativeGetData());
        none.nativeSetData(new byte[2], 0, 2);
    }

    @Test
    void printableStringsAreTheDumpsValueTexts() {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            DICOMObjectProxy.nativeApplyModifications(object, new DICOMAttributeModification[] {
                new DICOMAttributeModification(0x0028, 0x0010, 1, "512"),
                new DICOMAttributeModification(0x0010, 0x0010, 1, "Doe^John")});
            long rows = DICOMObjectProxy.nativeGetVR(object, 0x0028, 0x0010);
            assertEquals("US", VRProxy.nativeGetTypeCode(rows));
            assertEquals("US", DICOMObjectProxy.nativeGetVRType(object, rows));
            assertEquals(0x0028, DICOMObjectProxy.nativeGetVRGroup(object, rows));
            assertTrue(VRProxy.nativeGetPrintableString(rows).startsWith("512"), VRProxy.nativeGetPrintableString(rows));
            String name = VRProxy.nativeGetPrintableString(DICOMObjectProxy.nativeGetVR(object, 0x0010, 0x0010));
            assertTrue(name.contains("Doe^John"), name);
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    @Test
    void anElementPutIntoAnObjectBelongsToIt() {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        VRProxy.nativeSetGroup(handle, 0x0010);
        VRProxy.nativeSetElement(handle, 0x0020);
        element.nativeSetData("ID7".getBytes(StandardCharsets.US_ASCII), 0, 3);
        DICOMObjectProxy.nativeReplaceVR(object, handle);
        // Putting in the lent element again changes nothing.
        DICOMObjectProxy.nativeReplaceVR(object, DICOMObjectProxy.nativeGetVR(object, 0x0010, 0x0020));
        assertEquals("ID7", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0020).trim());
        // nativeRemoveVR hands the element back to Java.
        DICOMObjectProxy.nativeRemoveVR(object, handle);
        assertNull(DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0020));
        assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
    }
}
