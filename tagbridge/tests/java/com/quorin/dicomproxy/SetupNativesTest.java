package com.quorin.dicomproxy;

import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

class SetupNativesTest {
    @Test
    void uidsAreNewEachTimeUnderTheRoot() {
        String first = MUIDFactoryProxy.nativeGetUID();
        String second = MUIDFactoryProxy.nativeGetUID();
        assertNotEquals(first, second);
        for (String uid : new String[] {first, second}) {
            assertTrue(uid.startsWith("1.2.840.987654."), uid);
            assertTrue(uid.length() <= 64, uid);
            assertTrue(uid.matches("[0-9.]+"), uid);
        }
    }

    @Test
    void dictionaryLoadersReportFailureByFalse() {
        assertFalse(Tagbridge.nativeSetDefaultPrivateDictionary("/nonexistent/private.dct"));
        assertFalse(Tagbridge.nativeSetDefaultDataDictionary("/nonexistent/datadict.txt"));
        assertFalse(Tagbridge.nativeSetDefaultUIDDictionary("/nonexistent/uiddict.txt"));
        assertFalse(Tagbridge.nativeSetDefaultDataDictionary(null));
    }

    @Test
    void maximumPDUSendLengthIsSet() {
        for (int length : new int[] {0, 13, 14, 32768, -1}) {
            assertTrue(Tagbridge.nativeSetDefaultMaxPDUSendLength(length));
        }
        assertTrue(Tagbridge.nativeSetDefaultMaxPDUSendLength(32768));
    }

    @Test
    void heapDiagnosticsAnswerInTheirFormats() {
        String sizes = Tagbridge.nativeCalculateHeapSizes();
        assertTrue(sizes.matches("DefaultHeapSize=\\d+; DefaultHeapBlockCount=\\d+; CRTHeapSize=\\d+; CRTHeapBlockCount=\\d+"), sizes);
        String handles = Tagbridge.nativeGetHeapHandles();
        assertTrue(handles.matches("DefaultHeap=\\S+; CRTHeap=\\S+"), handles);
        assertTrue(Tagbridge.nativeValidateAllHeaps(true));
        // This system offers no low-fragmentation switch.
        assertFalse(Tagbridge.nativeSetLowFragmentationHeapForCRTHeap(true));
    }
}
