package com.quorin.bench;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.testing.renderer.DisplayStates;
import com.quorin.testing.renderer.MammogramFile;
import com.quorin.testing.renderer.Renderables;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.ByteBuffer;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Renders per second through the natives from several Java threads, each picture compared with the one a single
 * thread renders: on one renderer shared by every thread, and on one renderer per thread.
 */
public final class RendererThreads {
    private static long dataObject;
    private static long renderable;
    private static byte[] reference;
    private static int width;
    private static int height;

    private RendererThreads() {
    }

    /** Loads a mammogram of the size through the bridge and renders the single-thread reference. */
    public static void open(String dataFolder, String file, int rows, int columns, int outWidth, int outHeight)
        throws Exception {
        DisplayStates.configure(Paths.get(dataFolder));
        QuorinNativeRenderer.initRenderer();
        Path path = Paths.get(file);
        MammogramFile.write(path, rows, columns, "1.2.826.0.1.3680043.10.5.1", "1.2.826.0.1.3680043.10.5.2",
                            "1.2.826.0.1.3680043.10.5.9");
        dataObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        if (!DICOMObjectProxy.nativeLoadFromFile(dataObject, path.toString())) {
            throw new IllegalStateException("the mammogram did not load");
        }
        renderable = Renderables.create(dataObject);
        width = outWidth;
        height = outHeight;
        long renderer = newRenderer();
        reference = copy(QuorinNativeRenderer.renderInBuffer(renderer, width, height));
        QuorinNativeRenderer.deleteRenderer(renderer);
    }

    private static GrayscalePresentationState state() {
        return DisplayStates.window(MammogramFile.WINDOW_CENTER, MammogramFile.WINDOW_WIDTH);
    }

    private static long newRenderer() {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(dataObject, renderable);
        QuorinNativeRenderer.setPresentationState(renderer, state(), null);
        return renderer;
    }

    private static byte[] copy(ByteBuffer buffer) {
        byte[] bytes = new byte[buffer.remaining()];
        buffer.duplicate().get(bytes);
        return bytes;
    }

    /**
     * Renders from the threads for the time, on one shared renderer or on one each; answers renders per second,
     * the number of pictures that were null or differed from the reference, and the threads' processor time per
     * render in microseconds (which a machine busy with other work changes less than the rate) as
     * {renders/s, wrong, cpu us/render}.
     */
    public static double[] run(int threads, boolean shared, double seconds) throws InterruptedException {
        long sharedRenderer = shared ? newRenderer() : 0;
        AtomicLong renders = new AtomicLong();
        AtomicLong wrong = new AtomicLong();
        AtomicLong cpuNanos = new AtomicLong();
        ThreadMXBean bean = ManagementFactory.getThreadMXBean();
        CountDownLatch start = new CountDownLatch(1);
        long[] end = new long[1];
        List<Thread> running = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            Thread thread = new Thread(() -> {
                long renderer = shared ? sharedRenderer : newRenderer();
                try {
                    start.await();
                    long cpu = bean.getCurrentThreadCpuTime();
                    long count = 0;
                    while (System.nanoTime() < end[0]) {
                        ByteBuffer picture = QuorinNativeRenderer.renderInBuffer(renderer, width, height);
                        if (picture == null || !Arrays.equals(reference, copy(picture))) {
                            wrong.incrementAndGet();
                        }
                        ++count;
                    }
                    renders.addAndGet(count);
                    cpuNanos.addAndGet(bean.getCurrentThreadCpuTime() - cpu);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                } finally {
                    if (!shared) {
                        QuorinNativeRenderer.deleteRenderer(renderer);
                    }
                }
            });
            thread.start();
            running.add(thread);
        }
        Thread.sleep(200);
        long begin = System.nanoTime();
        end[0] = begin + (long) (seconds * 1e9);
        start.countDown();
        for (Thread thread : running) {
            thread.join();
        }
        double elapsed = (System.nanoTime() - begin) * 1e-9;
        if (shared) {
            QuorinNativeRenderer.deleteRenderer(sharedRenderer);
        }
        return new double[] {renders.get() / elapsed, wrong.get(), cpuNanos.get() * 1e-3 / Math.max(1, renders.get())};
    }
}
