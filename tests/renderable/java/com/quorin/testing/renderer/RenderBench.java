package com.quorin.testing.renderer;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Toolkit;
import java.nio.file.Paths;

/**
 * The renderer's Java road timed by bench/render_java_bench: a canvas renderer of a large mammogram on a canvas on
 * screen, window changes as the viewer makes them (setPresentationState, renderInOffScreen with event type 1,
 * renderInCanvas on the event thread), and the load and full-resolution render of an image with its presentation
 * state. Times are in nanoseconds.
 */
public final class RenderBench {
    static long image;
    static long renderable;
    static long renderer;
    static Frame frame;
    static RendererCanvas canvas;
    static int width;
    static int height;
    /** The parts of the last window change: state, off-screen render, paint. */
    static final long[] SPLITS = new long[3];

    private RenderBench() {
    }

    /** Writes the synthetic mammogram (see MammogramFile) to the path. */
    public static void writeMammogram(String path, int rows, int columns) throws Exception {
        MammogramFile.write(Paths.get(path), rows, columns, "1.2.826.0.1.3680043.10.9.1", "1.2.826.0.1.3680043.10.9.2",
                            "1.2.826.0.1.3680043.10.9.3");
    }

    public static void configure(String dictionaryFolder) {
        DisplayStates.configure(Paths.get(dictionaryFolder));
    }

    /** Loads the image, shows a canvas of the size with a canvas renderer of the image and paints it once. */
    public static void open(String imagePath, int canvasWidth, int canvasHeight) throws Exception {
        width = canvasWidth;
        height = canvasHeight;
        image = DICOMDataObjectProxy.nativeCreateInstance(1);
        if (!DICOMObjectProxy.nativeLoadFromFile(image, imagePath)) {
            throw new IllegalStateException("cannot load " + imagePath);
        }
        renderable = Renderables.create(image);
        renderer = QuorinNativeRenderer.createCanvasRendererWithModel(image, renderable);
        canvas = new RendererCanvas();
        EventQueue.invokeAndWait(() -> {
            frame = new Frame("render bench");
            frame.setUndecorated(true);
            frame.setLayout(null);
            canvas.setBounds(0, 0, width, height);
            frame.add(canvas);
            frame.setBounds(0, 0, width, height);
            frame.setVisible(true);
        });
        while (!canvas.isShowing()) {
            Thread.sleep(20);
        }
        canvas.renderer = renderer;
        windowChange(0);
    }

    /** One window change: the viewer's three calls; answers the whole time. */
    public static long windowChange(int step) throws Exception {
        long start = System.nanoTime();
        QuorinNativeRenderer.setPresentationState(renderer, DisplayStates.window(7000 + 10 * (step % 100), 9000), null);
        long stated = System.nanoTime();
        QuorinNativeRenderer.renderInOffScreen(renderer, width, height, QuorinNativeRenderer.EVENT_TRANSFORM);
        long rendered = System.nanoTime();
        EventQueue.invokeAndWait(() -> QuorinNativeRenderer.renderInCanvas(renderer, canvas, 0));
        Toolkit.getDefaultToolkit().sync();
        long painted = System.nanoTime();
        SPLITS[0] = stated - start;
        SPLITS[1] = rendered - stated;
        SPLITS[2] = painted - rendered;
        return painted - start;
    }

    public static long[] splits() {
        return SPLITS.clone();
    }

    public static void close() throws Exception {
        canvas.renderer = 0;
        EventQueue.invokeAndWait(() -> frame.dispose());
        QuorinNativeRenderer.deleteRenderer(renderer);
        Renderables.free(renderable);
        DICOMObjectProxy.nativeFreeInstance(image, null);
    }

    /**
     * The road's full-resolution render: image and state loaded through the bridge, the state read into the
     * viewer's objects, rendered at zoom 1 into memory. Answers the time.
     */
    public static long renderRoad(String imagePath, String statePath) {
        long start = System.nanoTime();
        long road = DICOMDataObjectProxy.nativeCreateInstance(1);
        long stateObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        long record = 0;
        long buffer = 0;
        try {
            if (!DICOMObjectProxy.nativeLoadFromFile(road, imagePath)
                || !DICOMObjectProxy.nativeLoadFromFile(stateObject, statePath)) {
                throw new IllegalStateException("cannot load the road's files");
            }
            record = Renderables.create(road);
            GrayScalePresentationStateIOD iod = new GrayScalePresentationStateIOD();
            QuorinNativeRenderer.loadGSPSIOD(iod, stateObject);
            GrayscalePresentationState state = GspsStates.fromIOD(iod);
            int rows = DICOMObjectProxy.nativeGetUINT16(road, 0x0028, 0x0010);
            int columns = DICOMObjectProxy.nativeGetUINT16(road, 0x0028, 0x0011);
            boolean quarterTurn = state.rotation == 90 || state.rotation == 270;
            buffer = QuorinNativeRenderer.createBufferRendererWithModel(road, record);
            QuorinNativeRenderer.setPresentationState(buffer, state, RenderRoad.SAME);
            if (QuorinNativeRenderer.renderInBuffer(buffer, quarterTurn ? rows : columns,
                                                    quarterTurn ? columns : rows) == null) {
                throw new IllegalStateException("nothing rendered");
            }
            return System.nanoTime() - start;
        } finally {
            if (buffer != 0) {
                QuorinNativeRenderer.deleteRenderer(buffer);
            }
            Renderables.free(record);
            DICOMObjectProxy.nativeFreeInstance(stateObject, null);
            DICOMObjectProxy.nativeFreeInstance(road, null);
        }
    }
}
