package com.quorin.dicomproxy;

import static com.quorin.dicomproxy.BridgeTestSupport.*;
import static org.junit.jupiter.api.Assertions.*;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

class ObjectNativesTest {
    private long object;

    @BeforeAll
    static void toolkit() {
        configureToolkit();
    }

    @BeforeEach
    void create() {
        object = newDataObject();
    }

    @AfterEach
    void free() {
        assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
    }

    @Test
    void objectsOfEachKindAreCreatedAndFreed() {
        long little = DICOMDataObjectProxy.nativeCreateInstance(0);
        long big = DICOMDataObjectProxy.nativeCreateInstance(2);
        long command = DICOMCommandObjectProxy.nativeCreateInstance(2);
        long cluster = DICOMClusterProxy.nativeCreateInstance();
        assertAll(() -> assertEquals(1, DICOMObjectProxy.nativeGetEndian(little)),
                  () -> assertEquals(2, DICOMObjectProxy.nativeGetEndian(big)),
                  // A command set is always little endian.
                  () -> assertEquals(1, DICOMObjectProxy.nativeGetEndian(command)),
                  () -> assertNotEquals(0, cluster));
        for (long handle : new long[] {little, big, command, cluster}) {
            assertTrue(DICOMObjectProxy.nativeFreeInstance(handle, null));
        }
        // Handle 0 frees nothing, even with a pending pixel stream array.
        assertFalse(DICOMObjectProxy.nativeFreeInstance(0, new long[] {0, 0, 0, 0}));
    }

    @ParameterizedTest
    @ValueSource(ints = {3, -1, 99})
    void badEndianCodesAreRefused(int code) {
        DICOMProxyException data = assertThrows(DICOMProxyException.class, () -> DICOMDataObjectProxy.nativeCreateInstance(code));
        assertEquals("Invalid endian type", data.getMessage());
        DICOMProxyException command =
            assertThrows(DICOMProxyException.class, () -> DICOMCommandObjectProxy.nativeCreateInstance(code));
        assertEquals("Invalid endian type", command.getMessage());
        DICOMProxyException element = assertThrows(DICOMProxyException.class, () -> VRProxy.nativeCreateInstance(code));
        assertEquals("Invalid endian type", element.getMessage());
    }

    @Test
    void aNullObjectHandleIsAJavaException() {
        DICOMProxyException e = assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeGetVR(0, 0x0010, 0x0010));
        assertEquals("DICOMObject handle is 0", e.getMessage());
        assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeGetString(0, 0x0010, 0x0010));
        assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeLoadFromFile(0, "/nonexistent"));
        assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeReplaceVR(object, 0));
        assertThrows(DICOMProxyException.class, () -> DICOMDataObjectProxy.nativeGetMinPixelAndMaxPixel(0, new long[2]));
        // Where a 0 handle has an answer of its own, that is the answer.
        assertEquals(0, DICOMObjectProxy.nativeGetVRByAttributeName(0, "PatientName"));
        assertNull(DICOMObjectProxy.nativeGetVRType(object, 0));
    }

    @Test
    void handlesOfNoLiveObjectAreRefusedWithoutBeingRead() {
        long freed = newDataObject();
        assertTrue(DICOMObjectProxy.nativeFreeInstance(freed, null));
        long element = VRProxy.nativeCreateInstance(1);
        try {
            for (long handle : new long[] {freed, 1, -1, Long.MIN_VALUE, 0xDEADBEEFCAFEF00DL, element, object + 8}) {
                String what = Long.toHexString(handle);
                for (org.junit.jupiter.api.function.Executable call : List.<org.junit.jupiter.api.function.Executable>of(
                         () -> DICOMObjectProxy.nativeGetString(handle, 0x0010, 0x0010),
                         () -> DICOMObjectProxy.nativeGetVR(handle, 0x0010, 0x0010),
                         () -> DICOMObjectProxy.nativeGetVRByAttributeName(handle, "PatientName"),
                         () -> DICOMObjectProxy.nativeLoadFromFile(handle, "/nonexistent"),
                         () -> DICOMDataObjectProxy.nativeGetMinPixelAndMaxPixel(handle, new long[2]),
                         () -> DICOMObjectProxy.nativeFreeInstance(handle, null))) {
                    DICOMProxyException e = assertThrows(DICOMProxyException.class, call, what);
                    assertEquals("DICOMObject handle is invalid", e.getMessage().replace("DICOMDataObject", "DICOMObject"),
                                 what);
                }
            }
            // A command set is no data set.
            long command = DICOMCommandObjectProxy.nativeCreateInstance(1);
            assertThrows(DICOMProxyException.class, () -> DICOMDataObjectProxy.nativeGetMinPixelAndMaxPixel(command, new long[2]));
            assertTrue(DICOMObjectProxy.nativeFreeInstance(command, null));
        } finally {
            VRProxy.nativeFreeInstance(element);
        }
    }

    @Test
    void absentElementsAnswerNullOrZero() {
        assertEquals(0, DICOMObjectProxy.nativeGetUINT16(object, 0x0028, 0x0010));
        assertNull(DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
        assertNull(DICOMObjectProxy.nativeGetUINT16Array(object, 0x0028, 0x0010));
        assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x0010, 0x0010));
        assertFalse(DICOMObjectProxy.nativeGetUINT16Attribute(object, "Rows", new int[1]));
    }

    /**
     * A binary element read as text gives its value bytes as characters (trailing spaces and zero bytes dropped
     * as padding), never its number: Rows 4664 (0x1238) is "8\u0012"; the typed getter gives the number.
     */
    @Test
    void aBinaryElementAsTextIsItsValueBytes() {
        int[] rows = {4664, 2, 0x2020};
        String[] texts = {"8\u0012", "\u0002", ""};
        for (int i = 0; i < rows.length; ++i) {
            put(object, 0x0028, 0x0010, le16(rows[i]));
            assertEquals(texts[i], DICOMObjectProxy.nativeGetString(object, 0x0028, 0x0010), "Rows " + rows[i]);
            assertEquals(rows[i], DICOMObjectProxy.nativeGetUINT16(object, 0x0028, 0x0010));
        }
    }

    /** Typed getters: the value bytes (little endian) of a keyword's element and what each family gives. */
    @ParameterizedTest
    @CsvSource({
        "Rows,                                 ffff,             UINT16, 65535",
        "PixelPaddingValue,                    ffff,             INT16,  -1",
        "PixelPaddingValue,                    0080,             INT16,  -32768",
        "PixelPaddingValue,                    ff7f,             UINT16, 32767",
        "LengthToEnd,                          ffffffff,         UINT32, 4294967295",
        "ReferencePixelX0,                     ffffffff,         INT32,  -1",
        "ReferencePixelX0,                     00000080,         INT32,  -2147483648",
        "ExaminedBodyThickness,                0000c03f,         FLOAT,  1.5",
        "EventTimeOffset,                      000000000000f0bf, DOUBLE, -1.0",
    })
    void typedGettersExtendAsTheirTypeSays(String keyword, String hex, String family, String expected) {
        byte[] bytes = hexBytes(hex);
        long element = DICOMObjectProxy.nativeGetVRByAttributeName(object, keyword);
        assertEquals(0, element);
        int[] tag = tagOf(keyword);
        put(object, tag[0], tag[1], bytes);
        switch (family) {
        case "UINT16": {
            int[] out = {-7};
            assertTrue(DICOMObjectProxy.nativeGetUINT16Attribute(object, keyword, out));
            assertEquals(Integer.parseInt(expected), out[0]);
            assertArrayEquals(new int[] {Integer.parseInt(expected)}, DICOMObjectProxy.nativeGetUINT16AttributeArray(object, keyword));
            break;
        }
        case "INT16": {
            int[] out = {-7};
            assertTrue(DICOMObjectProxy.nativeGetINT16Attribute(object, keyword, out));
            assertEquals(Integer.parseInt(expected), out[0]);
            assertArrayEquals(new int[] {Integer.parseInt(expected)}, DICOMObjectProxy.nativeGetINT16AttributeArray(object, keyword));
            break;
        }
        case "UINT32": {
            long[] out = {-7};
            assertTrue(DICOMObjectProxy.nativeGetUINT32Attribute(object, keyword, out));
            assertEquals(Long.parseLong(expected), out[0]);
            assertArrayEquals(new long[] {Long.parseLong(expected)}, DICOMObjectProxy.nativeGetUINT32AttributeArray(object, keyword));
            break;
        }
        case "INT32": {
            long[] out = {-7};
            assertTrue(DICOMObjectProxy.nativeGetINT32Attribute(object, keyword, out));
            assertEquals(Long.parseLong(expected), out[0]);
            assertArrayEquals(new long[] {Long.parseLong(expected)}, DICOMObjectProxy.nativeGetINT32AttributeArray(object, keyword));
            break;
        }
        case "FLOAT": {
            float[] out = {-7};
            assertTrue(DICOMObjectProxy.nativeGetFLOATAttribute(object, keyword, out));
            assertEquals(Float.parseFloat(expected), out[0]);
            assertArrayEquals(new float[] {Float.parseFloat(expected)}, DICOMObjectProxy.nativeGetFLOATAttribute(object, keyword));
            break;
        }
        default: {
            double[] out = {-7};
            assertTrue(DICOMObjectProxy.nativeGetDOUBLEAttribute(object, keyword, out));
            assertEquals(Double.parseDouble(expected), out[0]);
            assertArrayEquals(new double[] {Double.parseDouble(expected)}, DICOMObjectProxy.nativeGetDOUBLEAttributeArray(object, keyword));
            break;
        }
        }
    }

    @Test
    void arrayGettersTakeWholeValuesOnly() {
        // 12 bytes of FD: one whole double.
        put(object, 0x0008, 0x2134, hexBytes("000000000000f03f" + "01020304"));
        assertArrayEquals(new double[] {1.0}, DICOMObjectProxy.nativeGetDOUBLEAttributeArray(object, "EventTimeOffset"));
        put(object, 0x0018, 0x1310, le16(1, 2, 0xffff, 4));
        assertArrayEquals(new int[] {1, 2, 65535, 4}, DICOMObjectProxy.nativeGetUINT16Array(object, 0x0018, 0x1310));
        assertArrayEquals(new int[] {1, 2, 65535, 4}, DICOMObjectProxy.nativeGetUINT16AttributeArray(object, "AcquisitionMatrix"));
        assertEquals(0, DICOMObjectProxy.nativeGetUINT16(object, 0x0018, 0x1310), "only a 2-byte value is one UINT16");
    }

    @Test
    void modificationsFollowTheirPolicy() {
        set(object, 0x0010, 0x0010, "Doe^Jane");
        DICOMAttributeModification[] changes = {
            new DICOMAttributeModification(0x0010, 0x0010, 0, null),        // removed
            new DICOMAttributeModification(0x0010, 0x0020, 0, null),        // absent: nothing to remove
            new DICOMAttributeModification(0x0010, 0x0030, 2, "19700101"), // absent: not added
            new DICOMAttributeModification(0x0010, 0x1010, 1, "042Y"),     // absent: added
            null,
        };
        assertEquals(4, DICOMObjectProxy.nativeApplyModifications(object, changes));
        assertNull(DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
        assertNull(DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0030));
        assertEquals("042Y", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x1010));
        // Policy 2 replaces what is there.
        DICOMObjectProxy.nativeApplyModifications(object, new DICOMAttributeModification[] {
            new DICOMAttributeModification(0x0010, 0x1010, 2, "043Y")});
        assertEquals("043Y", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x1010));
        assertEquals(0, DICOMObjectProxy.nativeApplyModifications(object, null));
        assertEquals(0, DICOMObjectProxy.nativeApplyModifications(object, new DICOMAttributeModification[0]));
    }

    /** Each value kind: tag, new value text, the value bytes stored (little endian object). */
    @ParameterizedTest
    @CsvSource({
        "0028, 0010, 512,          0002",             // US
        "0018, 9219, -2,           feff",             // SS
        "0008, 0001, 4294967295,   ffffffff",         // UL
        "0018, 6020, -3,           fdffffff",         // SL
        "0010, 9431, 1.5,          0000c03f",         // FL
        "0008, 2134, -1,           000000000000f0bf", // FD
        "0010, 0020, ABC,          41424320",         // LO: padded with a space
        "0020, 000d, 1.2.3,        312e322e3300",     // UI: padded with NUL
        "0010, 0010, Doe^J,        446f655e4a20",     // PN
        "0028, 0010, junk,         0000",             // not a number: 0
    })
    void eachValueKindBecomesItsElement(String group, String element, String value, String hex) {
        int g = Integer.parseInt(group, 16);
        int e = Integer.parseInt(element, 16);
        DICOMObjectProxy.nativeApplyModifications(object, new DICOMAttributeModification[] {
            new DICOMAttributeModification(g, e, 1, value)});
        long vr = DICOMObjectProxy.nativeGetVR(object, g, e);
        assertNotEquals(0, vr);
        assertArrayEquals(hexBytes(hex), new VRProxy(vr).nativeGetData());
        // Policy 0 removes each kind again.
        DICOMObjectProxy.nativeApplyModifications(object, new DICOMAttributeModification[] {
            new DICOMAttributeModification(g, e, 0, null)});
        assertEquals(0, DICOMObjectProxy.nativeGetVR(object, g, e));
    }

    @Test
    void binarySequenceAndUnknownAttributesAreNotSettable() {
        put(object, 0x0042, 0x0011, new byte[] {0, 1});
        DICOMAttributeModification[] changes = {
            new DICOMAttributeModification(0x0042, 0x0011, 1, "7"),          // OB
            new DICOMAttributeModification(0x0008, 0x1140, 1, "x"),          // SQ
            new DICOMAttributeModification(0x0009, 0x1001, 1, "x"),          // unknown: UN
        };
        assertEquals(3, DICOMObjectProxy.nativeApplyModifications(object, changes));
        assertArrayEquals(new byte[] {0, 1}, new VRProxy(DICOMObjectProxy.nativeGetVR(object, 0x0042, 0x0011)).nativeGetData());
        assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x0008, 0x1140));
        assertEquals(0, DICOMObjectProxy.nativeGetVR(object, 0x0009, 0x1001));
    }

    @Test
    void aModificationTheDictionaryTypeRefusesIsAJavaException() {
        // (0028,0009) is AT: a 16-bit value does not fit it.
        DICOMProxyException e = assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeApplyModifications(object,
            new DICOMAttributeModification[] {new DICOMAttributeModification(0x0028, 0x0009, 1, "16")}));
        assertNotNull(e.getMessage());
        // An unknown private attribute of a known creator.
        assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeApplyModifications(object,
            new DICOMAttributeModification[] {new DICOMAttributeModification(QUORIN, 0x0023, 0xEE, 1, "1")}));
    }

    /**
     * An element of a command (group 0000) or of the file meta information (group 0002) never enters a data set:
     * the whole array is refused with the tag named, whatever the entry's policy, and nothing changes. A file
     * saved afterwards holds one (0002,0010), its header's, which dcmdump reads without a warning.
     */
    @ParameterizedTest
    @CsvSource({
        "0002, 0010, 1, 1.2.840.10008.1.2.4.50, '(0002, 0010) TransferSyntaxUID is refused: elements of group 0002'",
        "0002, 0010, 0,                       , '(0002, 0010) TransferSyntaxUID is refused: elements of group 0002'",
        "0000, 0901, 1, 16,                     '(0000, 0901) OffendingElement is refused: elements of group 0000'",
    })
    void commandAndFileMetaElementsAreRefusedAndNothingChanges(String group, String element, int policy, String value,
                                                              String words) throws Exception {
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, PYDICOM_FILES.resolve("CT_small.dcm").toString()));
        int g = Integer.parseInt(group, 16);
        int e = Integer.parseInt(element, 16);
        DICOMAttributeModification[] changes = {
            new DICOMAttributeModification(0x0010, 0x0010, 1, "Roe^Richard"),
            new DICOMAttributeModification(g, e, policy, value),
        };
        DICOMProxyException refused = assertThrows(DICOMProxyException.class,
            () -> DICOMObjectProxy.nativeApplyModifications(object, changes));
        assertTrue(refused.getMessage().startsWith("The modification of " + words), refused.getMessage());
        assertTrue(refused.getMessage().endsWith("Nothing was changed."), refused.getMessage());
        assertEquals("CompressedSamples^CT1", DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
        assertEquals(0, DICOMObjectProxy.nativeGetVR(object, g, e));

        Path saved = scratch("no-meta-twice.dcm");
        assertTrue(DICOMObjectProxy.nativeSaveToFile(object, saved.toString(), "DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN", "ME"));
        String dump = run("dcmdump", "+L", saved.toString());
        assertFalse(dump.contains("Invalid Element"), dump);
        assertEquals(1, dump.lines().filter(line -> line.startsWith("(0002,0010)")).count(), dump);
    }

    @Test
    void privateElementOfTheViewerRoundTrips() throws Exception {
        set(object, 0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7");
        set(object, 0x0008, 0x0018, "1.2.3.4.5");
        // An element made in Java and put into the creator's block.
        long vr = VRProxy.nativeCreateInstance(1);
        VRProxy.nativeSetGroup(vr, 0x0023);
        VRProxy.nativeSetElement(vr, 0x0003);
        new VRProxy(vr).nativeSetData(le16(1), 0, 2);
        DICOMObjectProxy.nativeReplacePrivateVR(object, vr, QUORIN);
        // And one set through a modification.
        DICOMObjectProxy.nativeApplyModifications(object, new DICOMAttributeModification[] {
            new DICOMAttributeModification(QUORIN, 0x0023, 0x51, 1, "layout=2x2")});

        assertEquals("QUORIN0", DICOMObjectProxy.nativeGetString(object, 0x0023, 0x0010).trim());
        assertEquals(vr, DICOMObjectProxy.nativeGetPrivateVR(object, QUORIN, 0x03));
        assertEquals(0x1003, VRProxy.nativeGetElement(vr));
        int[] flag = {0};
        assertTrue(DICOMObjectProxy.nativeGetPrivateUINT16Attribute(object, QUORIN, "ReconstImageFlag", flag));
        assertEquals(1, flag[0]);
        assertEquals("layout=2x2", DICOMObjectProxy.nativeGetPrivateString(object, QUORIN, 0x51).trim());

        java.nio.file.Path file = scratch("private.dcm");
        assertTrue(DICOMObjectProxy.nativeSaveToFile(object, file.toString(), "DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN", "BRIDGE"));
        String dump = run("dcmdump", "-q", file.toString());
        assertTrue(dump.contains("(0023,0010) LO [QUORIN0"), dump);
        assertTrue(dump.contains("(0023,1003) US 1"), dump);
        assertTrue(dump.contains("(0023,1051) UT [layout=2x2]"), dump);

        long loaded = newDataObject();
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(loaded, file.toString()));
            int[] again = {0};
            assertTrue(DICOMObjectProxy.nativeGetPrivateUINT16Attribute(loaded, QUORIN, "ReconstImageFlag", again));
            assertEquals(1, again[0]);
            assertEquals("layout=2x2", DICOMObjectProxy.nativeGetPrivateStringAttribute(loaded, QUORIN, "QUORINViewerLayoutInfo").trim());
            // Removal by creator.
            DICOMObjectProxy.nativeApplyModifications(loaded, new DICOMAttributeModification[] {
                new DICOMAttributeModification(QUORIN, 0x0023, 0x51, 0, null)});
            assertNull(DICOMObjectProxy.nativeGetPrivateString(loaded, QUORIN, 0x51));
        } finally {
            DICOMObjectProxy.nativeFreeInstance(loaded, null);
        }
    }

    @Test
    void theElementListFollowsTheNesting() throws Exception {
        java.nio.file.Path dump = scratch("nested.dump");
        java.nio.file.Path file = scratch("nested.dcm");
        java.nio.file.Files.writeString(dump, String.join("\n",
            "(0008,0016) UI =SecondaryCaptureImageStorage",
            "(0008,0018) UI [1.2.3.4]",
            "(0008,1140) SQ (Sequence with explicit length #=2)",
            "  (fffe,e000) na (Item with explicit length #=2)",
            "    (0008,1150) UI [1.2.840.10008.5.1.4.1.1.7]",
            "    (0008,1155) UI [1.2.3.4.1]",
            "  (fffe,e00d) na (ItemDelimitationItem for re-encoding)",
            "  (fffe,e000) na (Item with explicit length #=2)",
            "    (0008,1155) UI [1.2.3.4.2]",
            "    (0040,a730) SQ (Sequence with explicit length #=1)",
            "      (fffe,e000) na (Item with explicit length #=1)",
            "        (0040,a040) CS [TEXT]",
            "      (fffe,e00d) na (ItemDelimitationItem for re-encoding)",
            "    (fffe,e0dd) na (SequenceDelimitationItem for re-encod.)",
            "  (fffe,e00d) na (ItemDelimitationItem for re-encoding)",
            "(fffe,e0dd) na (SequenceDelimitationItem for re-encod.)",
            "(0010,0010) PN [Doe^John]",
            ""), StandardCharsets.US_ASCII);
        run("dump2dcm", "-q", dump.toString(), file.toString());
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, file.toString()));

        List<?> top = (List<?>) DICOMObjectProxy.nativeGetAllDICOMElements(object);
        // The first group's elements, then the sequence element followed by its list of two item lists.
        int at = indexOfTag(top, 0x0008, 0x1140);
        assertTrue(at >= 0);
        DICOMElement sequence = (DICOMElement) top.get(at);
        assertEquals("Referenced Image Sequence", sequence.getDescription());
        List<?> items = (List<?>) top.get(at + 1);
        assertEquals(2, items.size());
        List<?> second = (List<?>) items.get(1);
        int inner = indexOfTag(second, 0x0040, 0xa730);
        List<?> innerItems = (List<?>) second.get(inner + 1);
        assertEquals(1, innerItems.size());
        DICOMElement text = (DICOMElement) ((List<?>) innerItems.get(0)).get(0);
        assertEquals(0xa040, text.getElement());
        assertArrayEquals("TEXT".getBytes(StandardCharsets.US_ASCII), text.getBytes());
        DICOMElement name = (DICOMElement) top.get(indexOfTag(top, 0x0010, 0x0010));
        assertEquals("Patient's Name", name.getDescription());
        assertEquals(1, name.getEndian());

        DICOMDataObjectProxy[] proxies = DICOMObjectProxy.nativeGetSequenceAttribute(object, "ReferencedImageSequence");
        assertEquals(2, proxies.length);
        assertEquals("1.2.3.4.2", DICOMObjectProxy.nativeGetString(proxies[1].getNativeHandle(), 0x0008, 0x1155));
        assertNull(DICOMObjectProxy.nativeGetSequenceAttribute(object, "PatientName"));
        assertNull(DICOMObjectProxy.nativeGetSequenceAttribute(object, "NoSuchKeyword"));
    }

    @Test
    void anUnknownElementIsDescribedAsUnknown() {
        put(object, 0x0009, 0x1001, new byte[] {'x', 'y'});
        List<?> list = (List<?>) DICOMObjectProxy.nativeGetAllDICOMElements(object);
        DICOMElement element = (DICOMElement) list.get(indexOfTag(list, 0x0009, 0x1001));
        assertEquals("??", element.getDescription());
    }

    // ---- Minimum and maximum pixel values ----

    private void image(String modality, int representation, int... pixels) {
        set(object, 0x0008, 0x0060, modality);
        set(object, 0x0028, 0x0004, "MONOCHROME2");
        set(object, 0x0028, 0x0002, "1");
        set(object, 0x0028, 0x0010, "1");
        set(object, 0x0028, 0x0011, Integer.toString(pixels.length));
        set(object, 0x0028, 0x0100, "16");
        set(object, 0x0028, 0x0101, "16");
        set(object, 0x0028, 0x0103, Integer.toString(representation));
        put(object, 0x7fe0, 0x0010, le16(pixels));
    }

    private long[] minMax() {
        long[] out = {-99, -99};
        return DICOMDataObjectProxy.nativeGetMinPixelAndMaxPixel(object, out) ? out : null;
    }

    @Test
    void pixelRangeCases() {
        image("MR", 0, 100, 100, 100, 100);
        assertNull(minMax(), "a flat image has no range");

        image("MR", 0, 0, 100, 4000, 200);
        set(object, 0x0028, 0x0120, "0");
        assertArrayEquals(new long[] {0, 4000}, minMax(), "padding value 0 takes part");
        set(object, 0x0028, 0x0120, "4000");
        assertArrayEquals(new long[] {0, 200}, minMax(), "padding value 4000 is skipped");

        image("MR", 1, 0xffff, 5, 0x8000, 7);
        set(object, 0x0028, 0x0120, "1");
        assertArrayEquals(new long[] {-32768, 7}, minMax(), "signed pixels");

        set(object, 0x0028, 0x0008, "2");
        assertNull(minMax(), "two frames");
    }

    @Test
    void ctValuesOutsideTheHounsfieldRangeAreClamped() {
        image("CT", 0, 0, 5000, 1000);
        set(object, 0x0028, 0x1053, "1");
        set(object, 0x0028, 0x1052, "-1024");
        assertArrayEquals(new long[] {0, 5000}, minMax());
        byte[] pixels = new VRProxy(DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010)).nativeGetData();
        assertArrayEquals(le16(0, 4096, 1000), pixels);

        set(object, 0x0028, 0x1053, "-1");
        assertNull(minMax(), "a negative slope");
        set(object, 0x0028, 0x1053, "0");
        assertArrayEquals(new long[] {0, 4096}, minMax(), "a zero slope is not clamped");

        // Every value after the clamping widens the range, not only the clamped ones: padding values take
        // part, and an unsigned stored value of 32768 or more reads as a negative value.
        image("CT", 0, 1000, 2000, 300);
        set(object, 0x0028, 0x1053, "1");
        set(object, 0x0028, 0x1052, "0");
        set(object, 0x0028, 0x0120, "300");
        assertArrayEquals(new long[] {300, 2000}, minMax(), "the padding value in the Hounsfield range");
        image("CT", 0, 1000, 2000, 65036);
        assertArrayEquals(new long[] {-500, 65036}, minMax(), "65036 is -500 in the Hounsfield range");
        assertArrayEquals(le16(1000, 2000, 65036), new VRProxy(DICOMObjectProxy.nativeGetVR(object, 0x7fe0, 0x0010)).nativeGetData());
    }

    @Test
    void pixelDataShorterThanTheImageHasNoRange() {
        image("MR", 0, 1, 2, 3, 4);
        set(object, 0x0028, 0x0010, "2");
        assertNull(minMax());
    }

    // ---- helpers ----

    static int indexOfTag(List<?> list, int group, int element) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.get(i) instanceof DICOMElement) {
                DICOMElement e = (DICOMElement) list.get(i);
                if (e.getGroup() == group && e.getElement() == element) {
                    return i;
                }
            }
        }
        return -1;
    }

    static byte[] hexBytes(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int i = 0; i < bytes.length; ++i) {
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }

    static int[] tagOf(String keyword) {
        switch (keyword) {
        case "Rows": return new int[] {0x0028, 0x0010};
        case "PixelPaddingValue": return new int[] {0x0028, 0x0120};
        case "LengthToEnd": return new int[] {0x0008, 0x0001};
        case "ReferencePixelX0": return new int[] {0x0018, 0x6020};
        case "ExaminedBodyThickness": return new int[] {0x0010, 0x9431};
        case "EventTimeOffset": return new int[] {0x0008, 0x2134};
        default: throw new IllegalArgumentException(keyword);
        }
    }
}
