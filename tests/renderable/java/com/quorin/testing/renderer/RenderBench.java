package com.quorin.testing.renderer;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Toolkit;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;

/**
 * The renderer's Java road timed by bench/render_java_bench: a canvas renderer of a large mammogram on a canvas on
 * screen, window changes as the viewer makes them (setPresentationState, renderInOffScreen with event type 1,
 * renderInCanvas on the event thread), and the load and full-resolution render of an image with its presentation
 * state. Times are in nanoseconds. Its main is the road's full-resolution render as a program of its own, timed
 * whole against dcmtk's dcmp2pgm: dictionaryFolder image state output.pgm.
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
     * viewer's objects (its window centre moved by the step, so that no render finds its table already built),
     * rendered at zoom 1 into memory. Answers the time.
     */
    public static long renderRoad(String imagePath, String statePath, int step) {
        long start = System.nanoTime();
        render(imagePath, statePath, step, null);
        return System.nanoTime() - start;
    }

    /** Renders the image with its state at zoom 1 and, when a path is given, writes the picture as an 8-bit PGM. */
    static void render(String imagePath, String statePath, int step, String pgm) {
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
            state.windowCenter += step;
            int rows = DICOMObjectProxy.nativeGetUINT16(road, 0x0028, 0x0010);
            int columns = DICOMObjectProxy.nativeGetUINT16(road, 0x0028, 0x0011);
            boolean quarterTurn = state.rotation == 90 || state.rotation == 270;
            int width = quarterTurn ? rows : columns;
            int height = quarterTurn ? columns : rows;
            buffer = QuorinNativeRenderer.createBufferRendererWithModel(road, record);
            QuorinNativeRenderer.setPresentationState(buffer, state, RenderRoad.SAME);
            ByteBuffer pixels = QuorinNativeRenderer.renderInBuffer(buffer, width, height);
            if (pixels == null) {
                throw new IllegalStateException("nothing rendered");
            }
            if (pgm != null) {
                writePgm(Paths.get(pgm), pixels, width, height);
            }
        } finally {
            if (buffer != 0) {
                QuorinNativeRenderer.deleteRenderer(buffer);
            }
            Renderables.free(record);
            DICOMObjectProxy.nativeFreeInstance(stateObject, null);
            DICOMObjectProxy.nativeFreeInstance(road, null);
        }
    }

    /** The picture of a buffer (1 byte a pixel, or blue, green, red) as an 8-bit PGM: colour as its luminance. */
    static void writePgm(Path path, ByteBuffer pixels, int width, int height) {
        int bytes = pixels.capacity() / (width * height);
        try (FileChannel out = FileChannel.open(path, StandardOpenOption.CREATE, StandardOpenOption.WRITE,
                                                StandardOpenOption.TRUNCATE_EXISTING)) {
            out.write(ByteBuffer.wrap(("P5\n" + width + " " + height + "\n255\n").getBytes(StandardCharsets.US_ASCII)));
            if (bytes == 1) {
                ByteBuffer all = pixels.duplicate();
                all.clear();
                while (all.hasRemaining()) {
                    out.write(all);
                }
                return;
            }
            ByteBuffer row = ByteBuffer.allocate(width);
            for (int y = 0; y < height; ++y) {
                row.clear();
                int at = y * width * bytes;
                for (int x = 0; x < width; ++x, at += bytes) {
                    int blue = pixels.get(at) & 0xFF;
                    int green = pixels.get(at + 1) & 0xFF;
                    int red = pixels.get(at + 2) & 0xFF;
                    row.put((byte) ((299 * red + 587 * green + 114 * blue + 500) / 1000));
                }
                row.flip();
                while (row.hasRemaining()) {
                    out.write(row);
                }
            }
        } catch (IOException failure) {
            throw new UncheckedIOException(failure);
        }
    }

    /** dictionaryFolder image state output.pgm: the full-resolution render as a program; exit 0 on success. */
    public static void main(String[] args) {
        if (args.length != 4) {
            System.err.println("usage: RenderBench dictionaryFolder image state output.pgm");
            System.exit(2);
        }
        int code = 1;
        try {
            configure(args[0]);
            render(args[1], args[2], 0, args[3]);
            code = 0;
        } catch (RuntimeException failure) {
            failure.printStackTrace();
        }
        System.exit(code);
    }
}
