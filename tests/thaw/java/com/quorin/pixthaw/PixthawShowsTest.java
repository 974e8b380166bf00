package com.quorin.pixthaw;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.PDU_ServiceProxy;
import com.quorin.dicomproxy.Tagbridge;
import com.quorin.dicomproxy.VRProxy;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.RendererException;
import com.quorin.renderer.presentation.ColorPresentationState;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.PresentationState;
import java.nio.ByteBuffer;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * A Java program with only the product's classes and libraries shows compressed images: each file is loaded
 * through the DICOM bridge, its frame decoded by the decoding library and rendered by the renderer; the lossless
 * copies render exactly as their uncompressed source.
 */
class PixthawShowsTest {
    static final Path SOURCE = Paths.get(System.getProperty("qn.source.dir", "."));
    static final Path PYDICOM = Paths.get("/usr/lib/python3/dist-packages/pydicom/data/test_files");

    @BeforeAll
    static void configure() {
        Path data = SOURCE.resolve("data");
        assertTrue(Tagbridge.nativeSetDefaultDataDictionary(data.resolve("datadict.txt").toString()));
        assertTrue(Tagbridge.nativeSetDefaultUIDDictionary(data.resolve("uiddict.txt").toString()));
        QuorinNativeRenderer.initRenderer();
    }

    /** A grey state at zoom 1 with the renderer's system window, the overlays not burnt in. */
    static GrayscalePresentationState systemWindow(long renderer) {
        int[] window = new int[2];
        assertTrue(QuorinNativeRenderer.getSystemGeneratedWindowLevel(renderer, window));
        GrayscalePresentationState grey = new GrayscalePresentationState();
        grey.windowWidth = window[0];
        grey.windowCenter = window[1];
        grey.windowLevelInsteadOfVOILUT = true;
        grey.overlayPlanesBurntIn = false;
        grey.zoomFactor = 1.0;
        return grey;
    }

    /** The bytes of a rendered picture. */
    static byte[] bytes(ByteBuffer pixels) {
        assertNotNull(pixels);
        byte[] copy = new byte[pixels.remaining()];
        pixels.get(copy);
        return copy;
    }

    /** Loads, decodes and renders the frame at its own size with its system window; the rendered bytes. */
    static byte[] show(String file, int frame) throws PixthawException {
        long dataObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        long record = 0;
        long renderer = 0;
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(dataObject, PYDICOM.resolve(file).toString()), file);
            record = Pixthaw.decodeFrame(dataObject, frame);
            assertNotEquals(0, record);
            renderer = QuorinNativeRenderer.createBufferRendererWithModel(dataObject, record);
            assertNotEquals(0, renderer, file);
            int rows = DICOMObjectProxy.nativeGetUINT16(dataObject, 0x0028, 0x0010);
            int columns = DICOMObjectProxy.nativeGetUINT16(dataObject, 0x0028, 0x0011);
            String photometric = DICOMObjectProxy.nativeGetString(dataObject, 0x0028, 0x0004);
            PresentationState state;
            if (photometric != null && photometric.startsWith("MONOCHROME")) {
                state = systemWindow(renderer);
            } else {
                ColorPresentationState colour = new ColorPresentationState();
                colour.zoomFactor = 1.0;
                state = colour;
            }
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, state, null));
            byte[] bytes = bytes(QuorinNativeRenderer.renderInBuffer(renderer, columns, rows));
            assertTrue(bytes.length >= rows * columns, file);
            return bytes;
        } finally {
            if (renderer != 0) {
                QuorinNativeRenderer.deleteRenderer(renderer);
            }
            if (record != 0) {
                assertTrue(Pixthaw.free(record));
                assertFalse(Pixthaw.free(record), "a record is freed once");
            }
            DICOMObjectProxy.nativeFreeInstance(dataObject, null);
        }
    }

    @Test
    void losslessCopiesRenderAsTheirSource() throws PixthawException {
        byte[] source = show("MR_small.dcm", 1);
        for (String copy : new String[] {"MR_small_RLE.dcm", "MR_small_jpeg_ls_lossless.dcm", "MR_small_jp2klossless.dcm"}) {
            assertArrayEquals(source, show(copy, 1), copy);
        }
    }

    @Test
    void everySyntaxAndColourFormShows() throws PixthawException {
        for (String file : new String[] {"JPEG2000.dcm", "SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_rle_2frame.dcm",
                                         "SC_ybr_full_422_uncompressed.dcm", "GDCMJ2K_TextGBR.dcm", "JPGExtended.dcm",
                                         "SC_rgb_dcmtk_+eb+cy+s2.dcm"}) {
            show(file, 1);
        }
        assertEquals(show("SC_rgb_rle_2frame.dcm", 2).length, show("SC_rgb_rle_2frame.dcm", 1).length);
    }

    @Test
    void badFramesAndHandlesAreRefused() {
        long dataObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(dataObject, PYDICOM.resolve("SC_rgb_rle_2frame.dcm").toString()));
            assertEquals(2, Pixthaw.getFrameCount(dataObject));
            PixthawException past = assertThrows(PixthawException.class, () -> Pixthaw.decodeFrame(dataObject, 3));
            assertEquals("frame 3 is past the end of the image's 2 frames (the first is 1)", past.getMessage());
            for (int notAFrame : new int[] {0, -1, Integer.MIN_VALUE}) {
                PixthawException refused = assertThrows(PixthawException.class, () -> Pixthaw.decodeFrame(dataObject, notAFrame));
                assertTrue(refused.getMessage().contains("not a frame number"), refused.getMessage());
            }
        } finally {
            DICOMObjectProxy.nativeFreeInstance(dataObject, null);
        }
        // A Number of Frames that claims more than the Pixel Data holds: the frame is named as Java counts it.
        String[][] lying = {
            {"CT_small.dcm", "Pixel Data ends before frame 3 (the first is 1)"},
            {"SC_rgb_rle_2frame.dcm", "frame 3 (the first is 1) is past the end of the basic offset table"}};
        for (String[] c : lying) {
            long object = DICOMDataObjectProxy.nativeCreateInstance(1);
            try {
                assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, PYDICOM.resolve(c[0]).toString()));
                long frames = VRProxy.nativeCreateInstance(1);
                VRProxy.nativeSetGroup(frames, 0x0028);
                VRProxy.nativeSetElement(frames, 0x0008);
                new VRProxy(frames).nativeSetData("3 ".getBytes(), 0, 2);
                DICOMObjectProxy.nativeReplaceVR(object, frames);
                assertEquals(3, Pixthaw.getFrameCount(object));
                PixthawException past = assertThrows(PixthawException.class, () -> Pixthaw.decodeFrame(object, 3));
                assertEquals(c[1], past.getMessage());
            } finally {
                DICOMObjectProxy.nativeFreeInstance(object, null);
            }
        }
        assertThrows(IllegalArgumentException.class, () -> Pixthaw.decodeFrame(0, 1));
        assertFalse(Pixthaw.free(12345678L));
    }

    /**
     * Data-object handles that name no live data object (freed, made up, of another kind) and records that are
     * freed or made up: refused with the natives' exception, nothing read.
     */
    @Test
    void handlesOfNoLiveDataObjectOrRecordAreRefused() throws PixthawException {
        long dataObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        long freed = DICOMDataObjectProxy.nativeCreateInstance(1);
        long association = PDU_ServiceProxy.nativeCreateInstance();
        long record = 0;
        long freedRecord = 0;
        try {
            for (long object : new long[] {dataObject, freed}) {
                assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, PYDICOM.resolve("SC_rgb_rle_2frame.dcm").toString()));
            }
            record = Pixthaw.decodeFrame(dataObject, 1);
            freedRecord = Pixthaw.decodeFrame(freed, 2);
            assertTrue(Pixthaw.free(freedRecord));
            assertFalse(Pixthaw.free(freedRecord));
            assertTrue(DICOMObjectProxy.nativeFreeInstance(freed, null));
            long element = DICOMObjectProxy.nativeGetVR(dataObject, 0x0028, 0x0010);
            long renderer = QuorinNativeRenderer.createBufferRenderer();
            long[] bad = {freed, -1, 1, Long.MIN_VALUE, 0xDEADBEEFL, 0x7F0000001000L, association, element, renderer,
                          record, dataObject + 8};
            try {
                for (long handle : bad) {
                    String what = Long.toHexString(handle);
                    assertEquals("data object handle is invalid",
                                 assertThrows(IllegalArgumentException.class, () -> Pixthaw.decodeFrame(handle, 1), what)
                                     .getMessage());
                    assertEquals("data object handle is invalid",
                                 assertThrows(IllegalArgumentException.class, () -> Pixthaw.getFrameCount(handle), what)
                                     .getMessage());
                    if (handle != record) {
                        assertFalse(Pixthaw.free(handle), what);
                    }
                }
                assertEquals("no data object",
                             assertThrows(IllegalArgumentException.class, () -> Pixthaw.getFrameCount(0)).getMessage());
                // A freed record is no record for the renderer either.
                long freedOne = freedRecord;
                RendererException refused = assertThrows(RendererException.class,
                    () -> QuorinNativeRenderer.createBufferRendererWithModel(dataObject, freedOne));
                assertEquals("Rastro::setBufferRendererModel Invalid Renderable Instance.", refused.getMessage());
                // The live ones still work.
                assertEquals(2, Pixthaw.getFrameCount(dataObject));
                long shown = QuorinNativeRenderer.createBufferRendererWithModel(dataObject, record);
                assertNotEquals(0, shown);
                QuorinNativeRenderer.deleteRenderer(shown);
            } finally {
                QuorinNativeRenderer.deleteRenderer(renderer);
            }
        } finally {
            assertTrue(Pixthaw.free(record));
            PDU_ServiceProxy.nativeFreeInstance(association);
            DICOMObjectProxy.nativeFreeInstance(dataObject, null);
        }
    }
}
