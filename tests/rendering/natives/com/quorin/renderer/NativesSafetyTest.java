package com.quorin.renderer;

import static com.quorin.renderer.RendererNativesTest.bytes;
import static com.quorin.renderer.RendererNativesTest.window;
import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.DICOMCommandObjectProxy;
import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.DICOMProxyException;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.testing.renderer.Renderables;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * What a viewer's threads and its mistakes do to the natives: one renderer used from several threads at once, a
 * renderer deleted while in use, null strings and arrays, handles of data objects that are freed or of another kind,
 * and failures that would otherwise reach Java as a bare null. None may crash the VM; each is answered with
 * RendererException (or the bridge's DICOMProxyException) and a message.
 */
class NativesSafetyTest {
    static final int ROWS = 96;
    static final int COLUMNS = 80;
    static final int THREADS = 8;
    static RenderFixture image;

    @BeforeAll
    static void load() throws Exception {
        image = RenderFixture.initialised(ROWS, COLUMNS);
    }

    @AfterAll
    static void free() {
        image.close();
    }

    /** Runs the body on each of the threads at once; the first failure of any thread fails the test. */
    static void onThreads(int count, ThreadBody body) throws InterruptedException {
        List<Throwable> failures = Collections.synchronizedList(new ArrayList<>());
        CountDownLatch start = new CountDownLatch(1);
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < count; ++t) {
            int index = t;
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    body.run(index);
                } catch (Throwable failure) {
                    failures.add(failure);
                }
            });
            thread.start();
            threads.add(thread);
        }
        start.countDown();
        for (Thread thread : threads) {
            thread.join();
        }
        if (!failures.isEmpty()) {
            throw new AssertionError(failures.size() + " threads failed", failures.get(0));
        }
    }

    interface ThreadBody {
        void run(int index) throws Exception;
    }

    @Test
    void oneRendererFromEightThreadsGivesTheSingleThreadPictures() throws Exception {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        try {
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            byte[] reference = bytes(QuorinNativeRenderer.renderInBuffer(renderer, 64, 72));
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(3000, 2000), null));
            byte[] other = bytes(QuorinNativeRenderer.renderInBuffer(renderer, 64, 72));
            assertFalse(java.util.Arrays.equals(reference, other));
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));

            int pixel = QuorinNativeRenderer.getPixelValue(renderer, 5, 7);
            // Renders and pixel queries alone: every picture is the reference.
            onThreads(THREADS, index -> {
                for (int i = 0; i < 60; ++i) {
                    ByteBuffer picture = QuorinNativeRenderer.renderInBuffer(renderer, 64, 72);
                    assertNotNull(picture);
                    assertArrayEquals(reference, bytes(picture));
                    assertEquals(pixel, QuorinNativeRenderer.getPixelValue(renderer, 5, 7));
                }
            });
            // States set beside renders and queries: no crash, every render answers a whole picture.
            onThreads(THREADS, index -> {
                for (int i = 0; i < 40; ++i) {
                    if (index % 2 == 0) {
                        assertTrue(QuorinNativeRenderer.setPresentationState(
                            renderer, i % 2 == 0 ? window(7000, 9000) : window(3000, 2000), null));
                    } else {
                        ByteBuffer picture = QuorinNativeRenderer.renderInBuffer(renderer, 64, 72);
                        assertNotNull(picture);
                        assertEquals(reference.length, picture.capacity());
                        assertNotNull(QuorinNativeRenderer.getPixelStatistics(renderer, 2, 2, 20, 20));
                    }
                }
            });
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            assertArrayEquals(reference, bytes(QuorinNativeRenderer.renderInBuffer(renderer, 64, 72)));
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void aRendererDeletedWhileInUseRefusesTheCallsAfter() throws Exception {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
        AtomicBoolean deleted = new AtomicBoolean();
        CountDownLatch running = new CountDownLatch(4);
        Thread deleter = new Thread(() -> {
            try {
                running.await();
                QuorinNativeRenderer.deleteRenderer(renderer);
                deleted.set(true);
            } catch (InterruptedException ignored) {
                Thread.currentThread().interrupt();
            }
        });
        deleter.start();
        onThreads(4, index -> {
            running.countDown();
            for (int i = 0; ; ++i) {
                try {
                    assertNotNull(QuorinNativeRenderer.renderInBuffer(renderer, 40 + index, 50));
                } catch (RendererException refused) {
                    assertEquals("Rastro::getBufferRenderer Invalid Renderer Instance.", refused.getMessage());
                    assertTrue(deleted.get() || i > 0);
                    return;
                }
            }
        });
        deleter.join();
        assertTrue(deleted.get());
        assertEquals("Rastro::getBufferRenderer Invalid Renderer Instance.",
                     assertThrows(RendererException.class, () -> QuorinNativeRenderer.deleteRenderer(renderer))
                         .getMessage());
    }

    record Refusal(String message, Executable call) {
    }

    static void assertRefusals(List<Refusal> refusals) {
        for (Refusal refusal : refusals) {
            RendererException thrown = assertThrows(RendererException.class, refusal.call(), refusal.message());
            assertEquals(refusal.message(), thrown.getMessage());
        }
    }

    @Test
    void nullStringsAndArraysRaiseTheNativesException() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        long thumbnail = QuorinNativeRenderer.createThumbnailRendererWithModel(image.dataObject, image.renderable);
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            long sequence = QuorinNativeRenderer.getSequenceVR(object, "SourceImageSequence");
            String invalid = "Rastro::QuorinNativeRenderer_";
            GrayScalePresentationStateIOD iod = new GrayScalePresentationStateIOD();
            assertRefusals(List.of(
                new Refusal(invalid + "detectBodyPartRegionAndPersistToFile Invalid Argument theFileName == NULL.",
                            () -> QuorinNativeRenderer.detectBodyPartRegionAndPersistToFile(renderer, null)),
                new Refusal(invalid + "savePresentationStateIOD Invalid Argument theFileName == NULL.",
                            () -> QuorinNativeRenderer.savePresentationStateIOD(iod, null)),
                new Refusal(invalid + "importPresentationStateIOD Invalid Argument theImageUID == NULL.",
                            () -> QuorinNativeRenderer.importPresentationStateIOD(iod, null, 0, "/nonexistent")),
                new Refusal(invalid + "importPresentationStateIOD Invalid Argument thePath == NULL.",
                            () -> QuorinNativeRenderer.importPresentationStateIOD(iod, "1.2.3", 0, null)),
                new Refusal(invalid + "getPresentationStateIODInformation Invalid Argument theInformation == NULL.",
                            () -> QuorinNativeRenderer.getPresentationStateIODInformation(null, "/nonexistent")),
                new Refusal(invalid + "getPresentationStateIODInformation Invalid Argument theFileName == NULL.",
                            () -> QuorinNativeRenderer.getPresentationStateIODInformation(
                                new com.quorin.renderer.presentation.PresentationStateIODInformation(), null)),
                new Refusal(invalid + "getSequenceVR Invalid Argument theKeyword == NULL.",
                            () -> QuorinNativeRenderer.getSequenceVR(object, null)),
                new Refusal(invalid + "addSourceImageSequenceItem Invalid Argument theSOPClassUID == NULL.",
                            () -> QuorinNativeRenderer.addSourceImageSequenceItem(sequence, null, "1.2")),
                new Refusal(invalid + "addSourceImageSequenceItem Invalid Argument theSOPInstanceUID == NULL.",
                            () -> QuorinNativeRenderer.addSourceImageSequenceItem(sequence, "1.2", null)),
                new Refusal(invalid + "getRenderedPixelData Invalid Argument thePixels == NULL.",
                            () -> QuorinNativeRenderer.getRenderedPixelData(thumbnail, 8, 8, null)),
                new Refusal("Rastro::getIconImageSequencePixelData Invalid Argument thePixels == NULL.",
                            () -> QuorinNativeRenderer.getIconImageSequencePixelData(image.dataObject, 8, 8, null)),
                new Refusal(invalid + "getSystemGeneratedWindowLevel Invalid Argument theArray == NULL.",
                            () -> QuorinNativeRenderer.getSystemGeneratedWindowLevel(renderer, null)),
                new Refusal(invalid + "getAutoGeneratedWindowLevel Invalid Argument theArray == NULL.",
                            () -> QuorinNativeRenderer.getAutoGeneratedWindowLevel(renderer, null)),
                new Refusal(invalid + "getROIWindowLevel Invalid Argument theArray == NULL.",
                            () -> QuorinNativeRenderer.getROIWindowLevel(renderer, null, 0, 0, 10, 10)),
                new Refusal(invalid + "getMinMaxWindowLevel Invalid Argument theArray == NULL.",
                            () -> QuorinNativeRenderer.getMinMaxWindowLevel(renderer, null)),
                new Refusal(invalid + "getMinMaxPixelValue Invalid Argument theArray == NULL.",
                            () -> QuorinNativeRenderer.getMinMaxPixelValue(renderer, null))));
            // Nothing was added to the sequence.
            DICOMDataObjectProxy[] items = DICOMObjectProxy.nativeGetSequenceAttribute(object, "SourceImageSequence");
            assertTrue(items == null || items.length == 0);
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
            QuorinNativeRenderer.deleteRenderer(thumbnail);
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    @Test
    void handlesOfNoLiveDataObjectAreRefusedWithoutBeingRead() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        long freed = DICOMDataObjectProxy.nativeCreateInstance(1);
        long freedSequence = QuorinNativeRenderer.getSequenceVR(freed, "SourceImageSequence");
        DICOMObjectProxy.nativeFreeInstance(freed, null);
        long command = DICOMCommandObjectProxy.nativeCreateInstance(1);
        long holder = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            long sequence = QuorinNativeRenderer.getSequenceVR(holder, "SourceImageSequence");
            QuorinNativeRenderer.addSourceImageSequenceItem(sequence, "1.2.840.10008.5.1.4.1.1.1.2", "1.2.3.4");
            long item = DICOMObjectProxy.nativeGetSequenceAttribute(holder, "SourceImageSequence")[0].getNativeHandle();
            // An item is a data set the renderer takes, but only its sequence frees it.
            assertNotEquals(0, QuorinNativeRenderer.getSequenceVR(item, "ReferencedImageSequence"));
            assertEquals("DICOMObject handle is invalid",
                         assertThrows(DICOMProxyException.class, () -> DICOMObjectProxy.nativeFreeInstance(item, null))
                             .getMessage());

            String model = "Rastro::setBufferRendererModel Invalid DICOMDataObject Instance.";
            GrayScalePresentationStateIOD iod = new GrayScalePresentationStateIOD();
            for (long handle : new long[] {freed, command, renderer, image.renderable, sequence, 1, -1,
                                           0xDEADBEEFCAFEF00DL, image.dataObject + 8}) {
                assertRefusals(List.of(
                    new Refusal(model, () -> QuorinNativeRenderer.createBufferRendererWithModel(handle, image.renderable)),
                    new Refusal(model, () -> QuorinNativeRenderer.createThumbnailRendererWithModel(handle, image.renderable)),
                    new Refusal(model, () -> QuorinNativeRenderer.setImageModel(renderer, handle, image.renderable)),
                    new Refusal("Rastro::getIconImageSequencePixelData Invalid DICOMDataObject Instance.",
                                () -> QuorinNativeRenderer.getIconImageSequencePixelData(handle, 8, 8, new byte[64])),
                    new Refusal("Rastro::QuorinNativeRenderer_initializePresentationState Invalid DICOMDataObject Instance.",
                                () -> QuorinNativeRenderer.initializePresentationState(renderer, handle, image.renderable,
                                                                                       window(1, 1))),
                    new Refusal("Rastro::QuorinNativeRenderer_savePresentationStateToMemory Invalid DICOMDataObject Instance.",
                                () -> QuorinNativeRenderer.savePresentationStateToMemory(iod, handle)),
                    new Refusal("Rastro::QuorinNativeRenderer_loadGSPSIOD Invalid DICOMDataObject Instance.",
                                () -> QuorinNativeRenderer.loadGSPSIOD(iod, handle)),
                    new Refusal("Rastro::QuorinNativeRenderer_getSequenceVR Invalid DICOMDataObject Instance.",
                                () -> QuorinNativeRenderer.getSequenceVR(handle, "SourceImageSequence"))));
                if (handle != sequence) {
                    assertRefusals(List.of(new Refusal(
                        "Rastro::QuorinNativeRenderer_addSourceImageSequenceItem Invalid SequenceVR Instance.",
                        () -> QuorinNativeRenderer.addSourceImageSequenceItem(handle, "1.2", "1.3"))));
                }
            }
            // The sequence of a freed object went with it.
            assertRefusals(List.of(new Refusal(
                "Rastro::QuorinNativeRenderer_addSourceImageSequenceItem Invalid SequenceVR Instance.",
                () -> QuorinNativeRenderer.addSourceImageSequenceItem(freedSequence, "1.2", "1.3"))));
            // The live ones still work: the renderer still renders its own model.
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            assertNotNull(QuorinNativeRenderer.renderInBuffer(renderer, 16, 16));
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
            DICOMObjectProxy.nativeFreeInstance(command, null);
            DICOMObjectProxy.nativeFreeInstance(holder, null);
        }
    }

    /**
     * Decoded-pixel record handles that name no live record (made up, freed, of another kind) given to every native
     * that takes one: refused with the natives' exception, nothing read, no renderer left behind.
     */
    @Test
    void recordHandlesOfNoLiveRecordAreRefusedWithoutBeingRead() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        long freed = Renderables.create(image.dataObject);
        Renderables.free(freed);
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            String model = "Rastro::setBufferRendererModel Invalid Renderable Instance.";
            for (long handle : new long[] {-1, 1, Integer.MIN_VALUE, Long.MIN_VALUE, 0xDEADBEEFL, 0x7F0000001000L,
                                           freed, image.dataObject, object, renderer, image.renderable + 8}) {
                assertRefusals(List.of(
                    new Refusal(model, () -> QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, handle)),
                    new Refusal(model, () -> QuorinNativeRenderer.createCanvasRendererWithModel(image.dataObject, handle)),
                    new Refusal(model, () -> QuorinNativeRenderer.createFileRendererWithModel(image.dataObject, handle)),
                    new Refusal(model,
                                () -> QuorinNativeRenderer.createThumbnailRendererWithModel(image.dataObject, handle)),
                    new Refusal(model, () -> QuorinNativeRenderer.setImageModel(renderer, image.dataObject, handle)),
                    new Refusal("Rastro::QuorinNativeRenderer_initializePresentationState Invalid Renderable Instance.",
                                () -> QuorinNativeRenderer.initializePresentationState(renderer, image.dataObject, handle,
                                                                                       window(1, 1)))));
            }
            // The renderer still renders its own model.
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            assertNotNull(QuorinNativeRenderer.renderInBuffer(renderer, 16, 16));
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
    }

    @Test
    void picturesTooLargeToMakeRaiseTheNativesException() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        try {
            // Without a presentation state there is nothing to render: null, as before.
            assertNull(QuorinNativeRenderer.renderInBuffer(renderer, 32, 32));
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, window(7000, 9000), null));
            int[][] sizes = {{65536, 65536}, {Integer.MAX_VALUE, 2}, {1, Integer.MAX_VALUE}, {46341, 46341},
                             {Integer.MAX_VALUE, Integer.MAX_VALUE}};
            for (int[] size : sizes) {
                String what = size[0] + " x " + size[1];
                RendererException thrown = assertThrows(RendererException.class,
                                                        () -> QuorinNativeRenderer.renderInBuffer(renderer, size[0], size[1]),
                                                        what);
                // The zoom that cannot be made fails the render with its reason.
                assertTrue(thrown.getMessage().startsWith("QNProcessor::Create Error while doing IPP operation(ippiMalloc("),
                           what + ": " + thrown.getMessage());
            }
            // The renderer still renders afterwards.
            assertNotNull(QuorinNativeRenderer.renderInBuffer(renderer, 32, 32));
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }
}
