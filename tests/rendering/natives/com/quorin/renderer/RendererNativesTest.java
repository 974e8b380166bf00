package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.nativelogger.NativeLogger;
import com.quorin.renderer.presentation.ColorPresentationState;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.PresentationState;
import com.quorin.renderer.presentation.PseudoColorPresentationState;
import com.quorin.renderer.presentation.TextAnnotation;
import com.quorin.testing.presentation.DisplayMapping;
import com.quorin.testing.renderer.DisplayStates;
import com.quorin.testing.renderer.MammogramFile;
import com.quorin.testing.renderer.Renderables;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The renderer's natives on the real Java VM (-Xcheck:jni): handles checked against the live renderers, failures
 * as RendererException with the renderer's texts, neutral answers, rendering, pixel and window queries of a
 * synthetic mammogram loaded through the DICOM bridge.
 */
class RendererNativesTest {
    static final int ROWS = 160;
    static final int COLUMNS = 128;
    static RenderFixture image;

    /** A state of none of the three classes the renderer knows. */
    static final class OtherState extends PresentationState {
    }

    @BeforeAll
    static void load() throws Exception {
        image = new RenderFixture(ROWS, COLUMNS);
        QuorinNativeRenderer.initRenderer();
    }

    @AfterAll
    static void free() {
        image.close();
    }

    @BeforeEach
    void forgetLines() {
        NativeLogger.take();
    }

    static void assertRendererException(String message, Executable call) {
        RendererException thrown = assertThrows(RendererException.class, call);
        assertEquals(message, thrown.getMessage());
    }

    static GrayscalePresentationState window(double center, double width) {
        return DisplayStates.window(center, width);
    }

    static byte[] bytes(ByteBuffer buffer) {
        byte[] copy = new byte[buffer.remaining()];
        buffer.duplicate().get(copy);
        return copy;
    }

    @Test
    void handlesOfNoLiveRendererAreRefusedWithoutBeingRead() {
        assertRendererException("Rastro::getBufferRenderer Renderer Instance is null.",
                                () -> QuorinNativeRenderer.deleteRenderer(0));
        long deleted = QuorinNativeRenderer.createBufferRenderer();
        QuorinNativeRenderer.deleteRenderer(deleted);
        long sequence = QuorinNativeRenderer.getSequenceVR(image.dataObject, "ReferencedImageSequence");
        long[] foreign = {deleted, 1, -1, Long.MIN_VALUE, Long.MAX_VALUE, 0xDEADBEEFCAFEF00DL, 0x7F00_0000_1000L,
                          image.dataObject, image.renderable, sequence, deleted + 8};
        String invalid = "Rastro::getBufferRenderer Invalid Renderer Instance.";
        for (long handle : foreign) {
            String what = Long.toHexString(handle);
            assertRendererException(invalid, () -> QuorinNativeRenderer.deleteRenderer(handle));
            assertRendererException(invalid, () -> QuorinNativeRenderer.getPixelValue(handle, 1, 1));
            assertRendererException(invalid, () -> QuorinNativeRenderer.renderInBuffer(handle, 10, 10));
            assertRendererException(invalid,
                                    () -> QuorinNativeRenderer.setImageModel(handle, image.dataObject, image.renderable));
            assertRendererException(invalid, () -> QuorinNativeRenderer.setPresentationState(handle, window(1, 1), null));
            assertRendererException(invalid, () -> QuorinNativeRenderer.getMinMaxPixelValue(handle, new int[2]));
            assertRendererException(invalid, () -> QuorinNativeRenderer.detectBodyPartEdgesUsingZephyrix(handle));
            assertRendererException("Rastro::QuorinNativeRenderer_renderInCanvas Invalid CanvasRenderer Instance.",
                                    () -> QuorinNativeRenderer.renderInCanvas(handle, null, 0));
            assertRendererException("Rastro::QuorinNativeRenderer_renderInOffScreen Invalid CanvasRenderer Instance.",
                                    () -> QuorinNativeRenderer.renderInOffScreen(handle, 10, 10, 1));
            assertRendererException(
                "Rastro::QuorinNativeRenderer_getRenderedPixelData Invalid ThumbnailRenderer Instance.",
                () -> QuorinNativeRenderer.getRenderedPixelData(handle, 8, 8, new byte[64]), what);
        }
        // The three natives of one class answer a 0 handle at once.
        QuorinNativeRenderer.renderInCanvas(0, null, 0);
        QuorinNativeRenderer.renderInOffScreen(0, 10, 10, 1);
        assertFalse(QuorinNativeRenderer.getRenderedPixelData(0, 8, 8, new byte[64]));
        assertTrue(NativeLogger.take().isEmpty());
    }

    static void assertRendererException(String message, Executable call, String what) {
        RendererException thrown = assertThrows(RendererException.class, call, what);
        assertEquals(message, thrown.getMessage(), what);
    }

    @Test
    void eachNativeTakesOnlyItsOwnClass() {
        long buffer = QuorinNativeRenderer.createBufferRenderer();
        long canvas = QuorinNativeRenderer.createCanvasRenderer();
        long file = QuorinNativeRenderer.createFileRenderer();
        long thumbnail = QuorinNativeRenderer.createThumbnailRendererWithModel(image.dataObject, image.renderable);
        try {
            for (long handle : new long[] {buffer, file, thumbnail}) {
                assertRendererException("Rastro::QuorinNativeRenderer_renderInCanvas Invalid CanvasRenderer Instance.",
                                        () -> QuorinNativeRenderer.renderInCanvas(handle, null, 0));
                assertRendererException(
                    "Rastro::QuorinNativeRenderer_renderInOffScreen Invalid CanvasRenderer Instance.",
                    () -> QuorinNativeRenderer.renderInOffScreen(handle, 10, 10, 1));
            }
            for (long handle : new long[] {buffer, canvas, file}) {
                assertRendererException(
                    "Rastro::QuorinNativeRenderer_getRenderedPixelData Invalid ThumbnailRenderer Instance.",
                    () -> QuorinNativeRenderer.getRenderedPixelData(handle, 8, 8, new byte[64]));
            }
            // Every kind passes the common check; one without an image answers neutrally.
            for (long handle : new long[] {buffer, canvas, file}) {
                assertEquals(0, QuorinNativeRenderer.getPixelValue(handle, 3, 3));
            }
            assertEquals(MammogramFile.pixels(ROWS, COLUMNS)[3 * COLUMNS + 3],
                         QuorinNativeRenderer.getPixelValue(thumbnail, 3, 3));
            assertNull(QuorinNativeRenderer.renderInBuffer(buffer, 10, 10));
            assertFalse(QuorinNativeRenderer.getMinMaxPixelValue(buffer, new int[2]));
            assertNull(QuorinNativeRenderer.getPixelStatistics(buffer, 0, 0, 4, 4));
            // A canvas renderer without a canvas to paint on: the surface is refused and logged.
            QuorinNativeRenderer.renderInCanvas(canvas, null, 0);
            List<NativeLogger.Line> lines = NativeLogger.take();
            assertEquals("QNCanvasRenderer::renderInCanvas : Failed to get the drawing surface information",
                         lines.get(lines.size() - 1).text());
            byte[] thumb = new byte[32 * 40];
            assertTrue(QuorinNativeRenderer.getRenderedPixelData(thumbnail, 32, 40, thumb));
        } finally {
            for (long handle : new long[] {buffer, canvas, file, thumbnail}) {
                QuorinNativeRenderer.deleteRenderer(handle);
            }
        }
    }

    @Test
    void modelsAreCheckedAndAFailedModelFreesItsRenderer() {
        assertRendererException("Rastro::setBufferRendererModel Invalid Argument aDDO == NULL.",
                                () -> QuorinNativeRenderer.createCanvasRendererWithModel(0, image.renderable));
        assertRendererException("Rastro::setBufferRendererModel Invalid Argument aRenderable == NULL.",
                                () -> QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, 0));
        NativeLogger.Line logged = NativeLogger.take().get(0);
        assertEquals("error", logged.level());
        assertEquals("QuorinNativeRenderer::setBufferRendererModel : Caught exception "
                     + "Rastro::setBufferRendererModel Invalid Argument aDDO == NULL..", logged.text());
        // A record that claims more rows than its pixels hold: the model cannot be set.
        long lying = Renderables.createClaimingRows(image.dataObject, ROWS + 1);
        try {
            assertRendererException("Rastro::QuorinNativeRenderer_createCanvasRendererWithModel Unable to set the image model.",
                                    () -> QuorinNativeRenderer.createCanvasRendererWithModel(image.dataObject, lying));
            long renderer = QuorinNativeRenderer.createBufferRenderer();
            assertFalse(QuorinNativeRenderer.setImageModel(renderer, image.dataObject, lying));
            assertTrue(QuorinNativeRenderer.setImageModel(renderer, image.dataObject, image.renderable));
            QuorinNativeRenderer.deleteRenderer(renderer);
        } finally {
            Renderables.free(lying);
        }
    }

    @Test
    void presentationStatesOfTheImagesKindOnly() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        try {
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            byte[] before = bytes(QuorinNativeRenderer.renderInBuffer(renderer, 64, 80));
            ColorPresentationState color = new ColorPresentationState();
            color.windowCenter = 100;
            color.windowWidth = 50;
            assertRendererException("Rastro::QuorinNativeRenderer_setPresentationState Mismatch in the presentation state.",
                                    () -> QuorinNativeRenderer.setPresentationState(renderer, color, null));
            assertFalse(QuorinNativeRenderer.setPresentationState(renderer, new OtherState(), null));
            assertFalse(QuorinNativeRenderer.setPresentationState(renderer, "no state", null));
            assertFalse(QuorinNativeRenderer.setPresentationState(renderer, null, null));
            // The state before the refusals still rules.
            assertArrayEquals(before, bytes(QuorinNativeRenderer.renderInBuffer(renderer, 64, 80)));
            // A pseudo-colour state is taken without an image test.
            PseudoColorPresentationState pseudo = new PseudoColorPresentationState();
            pseudo.windowCenter = 7000;
            pseudo.windowWidth = 9000;
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, pseudo, null));
            // A state whose conversion throws: its Java error reaches Java, nothing is kept.
            com.quorin.testing.presentation.TamperedState broken = com.quorin.testing.presentation.PresentationStates.plain();
            broken.fail();
            assertThrows(RuntimeException.class, () -> QuorinNativeRenderer.setPresentationState(renderer, broken, null));
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void renderingAndQueriesOfTheMammogram() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        try {
            short[] stored = MammogramFile.pixels(ROWS, COLUMNS);
            int min = Integer.MAX_VALUE;
            int max = Integer.MIN_VALUE;
            for (short value : stored) {
                min = Math.min(min, value);
                max = Math.max(max, value);
            }
            int[] range = new int[2];
            assertTrue(QuorinNativeRenderer.getMinMaxPixelValue(renderer, range));
            assertArrayEquals(new int[] {min, max}, range);
            int[] window = new int[2];
            assertTrue(QuorinNativeRenderer.getSystemGeneratedWindowLevel(renderer, window));
            assertArrayEquals(new int[] {MammogramFile.WINDOW_WIDTH, MammogramFile.WINDOW_CENTER}, window);
            assertTrue(QuorinNativeRenderer.getAutoGeneratedWindowLevel(renderer, window));
            assertTrue(QuorinNativeRenderer.getROIWindowLevel(renderer, window, 10, 10, 40, 40));
            assertTrue(QuorinNativeRenderer.getMinMaxWindowLevel(renderer, new int[4]));
            int[] tooShort = new int[1];
            assertThrows(ArrayIndexOutOfBoundsException.class,
                         () -> QuorinNativeRenderer.getMinMaxPixelValue(renderer, tooShort));
            assertThrows(RendererException.class, () -> QuorinNativeRenderer.getMinMaxPixelValue(renderer, null));

            // Pixel values: stored values inside, 0 outside without an exception.
            assertEquals(stored[20 * COLUMNS + 30], QuorinNativeRenderer.getPixelValue(renderer, 30, 20));
            assertEquals(stored[(ROWS - 1) * COLUMNS + COLUMNS - 1],
                         QuorinNativeRenderer.getScaledPixelValue(renderer, COLUMNS - 1, ROWS - 1));
            for (int[] outside : new int[][] {{-1, 0}, {0, -1}, {COLUMNS, 0}, {0, ROWS}, {Integer.MIN_VALUE, 5},
                                              {5, Integer.MAX_VALUE}}) {
                assertEquals(0, QuorinNativeRenderer.getPixelValue(renderer, outside[0], outside[1]));
            }
            int[] statistics = QuorinNativeRenderer.getPixelStatistics(renderer, 0, 0, 1, 1);
            assertArrayEquals(new int[] {stored[0], stored[0], stored[0], 0}, statistics);
            assertNull(QuorinNativeRenderer.getPixelStatistics(renderer, -50, -50, 10, 10));

            // Rendering: 8 bits a pixel with the annotation shadow, 24 (the annotations in colour) without it.
            GrayscalePresentationState state = window(7000, 9000);
            state.annotationShadow = true;
            TextAnnotation text = new TextAnnotation();
            text.text = "L CC";
            text.labelBoundingBox = new java.awt.Rectangle(4, 4, 60, 20);
            state.texts.add(text);
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, state, new DisplayMapping(0, 0)));
            ByteBuffer grey = QuorinNativeRenderer.renderInBuffer(renderer, 100, 120);
            assertTrue(grey.isDirect());
            assertEquals(100 * 120, grey.capacity());
            state.annotationShadow = false;
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, state, new DisplayMapping(0, 0)));
            ByteBuffer color = QuorinNativeRenderer.renderInBuffer(renderer, 100, 120);
            assertEquals(3 * 100 * 120, color.capacity());
            // The text is drawn in yellow: some pixels are not grey.
            byte[] pixels = bytes(color);
            boolean yellow = false;
            for (int i = 0; i < pixels.length; i += 3) {
                yellow |= pixels[i] != pixels[i + 2];
            }
            assertTrue(yellow);
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void badSizesGiveTheRenderersExceptionOrNothing() {
        long buffer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        long canvas = QuorinNativeRenderer.createCanvasRendererWithModel(image.dataObject, image.renderable);
        try {
            for (long renderer : new long[] {buffer, canvas}) {
                assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            }
            assertNotNull(QuorinNativeRenderer.renderInBuffer(buffer, 50, 60));
            QuorinNativeRenderer.renderInOffScreen(canvas, 50, 60, 1);
            int[][] sizes = {{0, 60}, {50, 0}, {-1, 60}, {50, -1}, {0, 0}, {-1, -1}, {100000, 100000}, {100000, 0},
                             {Integer.MIN_VALUE, Integer.MAX_VALUE}};
            for (int[] size : sizes) {
                String what = size[0] + " x " + size[1];
                for (Executable call : List.<Executable>of(
                         () -> QuorinNativeRenderer.renderInBuffer(buffer, size[0], size[1]),
                         () -> QuorinNativeRenderer.renderInOffScreen(canvas, size[0], size[1], 1))) {
                    try {
                        call.execute();
                    } catch (RendererException expected) {
                        String message = expected.getMessage();
                        assertTrue(message.startsWith("The image window ") || message.contains("ippiMalloc")
                                       || message.startsWith("QNBufferRenderer::renderInBuffer Unable to render a picture of "),
                                   what + ": " + message);
                    } catch (Throwable other) {
                        fail(what + ": " + other);
                    }
                }
            }
            assertEquals("The image window width must be greater than zero.",
                         assertThrows(RendererException.class,
                                      () -> QuorinNativeRenderer.renderInBuffer(buffer, 0, 60)).getMessage());
            // The renderers still render afterwards (24 bits a pixel: the annotation shadow is off).
            assertEquals(3 * 40 * 30, QuorinNativeRenderer.renderInBuffer(buffer, 40, 30).capacity());
            QuorinNativeRenderer.renderInOffScreen(canvas, 40, 30, 1);
        } finally {
            QuorinNativeRenderer.deleteRenderer(buffer);
            QuorinNativeRenderer.deleteRenderer(canvas);
        }
    }

    @Test
    void sequencesAndSourceImageItems() {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            assertEquals(0, QuorinNativeRenderer.getSequenceVR(0, "SourceImageSequence"));
            assertRendererException("MVRFactory<VRType>::GetSequenceVR(NoSuchSequence)",
                                    () -> QuorinNativeRenderer.getSequenceVR(object, "NoSuchSequence"));
            long sequence = QuorinNativeRenderer.getSequenceVR(object, "SourceImageSequence");
            assertNotEquals(0, sequence);
            QuorinNativeRenderer.addSourceImageSequenceItem(sequence, "1.2.840.10008.5.1.4.1.1.1.2", "1.2.3.4");
            QuorinNativeRenderer.addSourceImageSequenceItem(sequence, "1.2.840.10008.5.1.4.1.1.1.2", "1.2.3.45");
            QuorinNativeRenderer.addSourceImageSequenceItem(0, "1.2", "1.3");
            DICOMDataObjectProxy[] items = DICOMObjectProxy.nativeGetSequenceAttribute(object, "SourceImageSequence");
            assertEquals(2, items.length);
            assertEquals("1.2.840.10008.5.1.4.1.1.1.2",
                         DICOMObjectProxy.nativeGetString(items[0].getNativeHandle(), 0x0008, 0x1150));
            assertEquals("1.2.3.4", DICOMObjectProxy.nativeGetString(items[0].getNativeHandle(), 0x0008, 0x1155));
            assertEquals("1.2.3.45", DICOMObjectProxy.nativeGetString(items[1].getNativeHandle(), 0x0008, 0x1155));
            assertEquals("UI", DICOMObjectProxy.nativeGetVRType(items[1].getNativeHandle(),
                                                                DICOMObjectProxy.nativeGetVR(items[1].getNativeHandle(), 0x0008, 0x1155)));
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    @Test
    void libraryServicesAnswerAsFixed() {
        assertEquals(8, QuorinNativeRenderer.getBodyPartEdgeDetectorVersion());
        assertEquals("To get the rendering engine performance information rebuild and replace the Rastro.dll by "
                     + "updating the macro QNR_MEASURE_EXECUTION_TIME to 1.<br><br>Note: The macro "
                     + "QNR_MEASURE_EXECUTION_TIME is present in the QNCommon file.",
                     QuorinNativeRenderer.getPerformanceInfo());
        QuorinNativeRenderer.resetPerformanceInfo();
        assertFalse(QuorinNativeRenderer.exitWindowsEx(1, 0));
        assertEquals(0, QuorinNativeRenderer.unRegisterMouseHook());
        // The window-level tables of a removed study go; renderers still render.
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        try {
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            byte[] first = bytes(QuorinNativeRenderer.renderInBuffer(renderer, 32, 40));
            QuorinNativeRenderer.studyRemoved(0);
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7001, 9000), null));
            QuorinNativeRenderer.renderInBuffer(renderer, 32, 40);
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            assertArrayEquals(first, bytes(QuorinNativeRenderer.renderInBuffer(renderer, 32, 40)));
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void rendererHandlesKeepAll64Bits() {
        long[] handles = new long[8];
        for (int i = 0; i < handles.length; ++i) {
            handles[i] = QuorinNativeRenderer.createBufferRenderer();
        }
        assertEquals(handles.length, Arrays.stream(handles).distinct().count());
        for (long handle : handles) {
            // The low half alone names no renderer when the address lies above 4 GiB.
            if ((handle >>> 32) != 0) {
                long low = handle & 0xFFFFFFFFL;
                assertRendererException("Rastro::getBufferRenderer Invalid Renderer Instance.",
                                        () -> QuorinNativeRenderer.getPixelValue(low, 0, 0));
            }
            QuorinNativeRenderer.deleteRenderer(handle);
        }
    }
}
