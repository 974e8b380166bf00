package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.nativelogger.NativeLogger;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.TextAnnotation;
import com.quorin.testing.presentation.DisplayMapping;
import com.quorin.testing.renderer.DisplayStates;
import com.quorin.testing.renderer.RendererCanvas;
import java.awt.Canvas;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.nio.ByteBuffer;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The canvas renderer on a real AWT canvas under a virtual X display: what java.awt.Robot reads back from the
 * screen equals, pixel for pixel, what a buffer renderer hands out for the same state; the event types of
 * renderInOffScreen; a black canvas before any image; a canvas that cannot be locked.
 */
class CanvasRenderTest {
    static final int WIDTH = 240;
    static final int HEIGHT = 300;
    static final int TIMEOUT_MS = 10000;

    static RenderFixture image;
    static Frame frame;
    static RendererCanvas canvas;
    static Robot robot;

    @BeforeAll
    static void showCanvas() throws Exception {
        image = new RenderFixture(320, 256);
        QuorinNativeRenderer.initRenderer();
        EventQueue.invokeAndWait(() -> {
            frame = new Frame("renderer");
            frame.setUndecorated(true);
            frame.setLayout(null);
            canvas = new RendererCanvas();
            canvas.setBounds(0, 0, WIDTH, HEIGHT);
            frame.add(canvas);
            frame.setBounds(40, 30, WIDTH, HEIGHT);
            frame.setVisible(true);
        });
        robot = new Robot();
        long deadline = System.currentTimeMillis() + TIMEOUT_MS;
        while (!canvas.isShowing() && System.currentTimeMillis() < deadline) {
            Thread.sleep(20);
        }
        assertTrue(canvas.isShowing(), "the canvas is on screen");
        robot.waitForIdle();
    }

    @AfterAll
    static void closeCanvas() throws Exception {
        EventQueue.invokeAndWait(() -> frame.dispose());
        image.close();
    }

    @BeforeEach
    void forgetLines() {
        NativeLogger.take();
    }

    /** Paints the canvas through the renderer on the event thread and reads the screen back (0xRRGGBB). */
    static int[] paintAndCapture(long renderer) throws Exception {
        canvas.renderer = renderer;
        EventQueue.invokeAndWait(() -> QuorinNativeRenderer.renderInCanvas(renderer, canvas, 0));
        Toolkit.getDefaultToolkit().sync();
        robot.waitForIdle();
        Point corner = canvas.getLocationOnScreen();
        BufferedImage shot = robot.createScreenCapture(new Rectangle(corner.x, corner.y, WIDTH, HEIGHT));
        int[] pixels = shot.getRGB(0, 0, WIDTH, HEIGHT, null, 0, WIDTH);
        for (int i = 0; i < pixels.length; ++i) {
            pixels[i] &= 0xFFFFFF;
        }
        return pixels;
    }

    /** A buffer renderer's picture of the state at the size, as 0xRRGGBB pixels (24 bits a pixel expected). */
    static int[] bufferPicture(GrayscalePresentationState state, int width, int height) {
        long buffer = QuorinNativeRenderer.createBufferRendererWithModel(image.dataObject, image.renderable);
        try {
            assertTrue(QuorinNativeRenderer.setPresentationState(buffer, state, new DisplayMapping(0, 0)));
            ByteBuffer rendered = QuorinNativeRenderer.renderInBuffer(buffer, width, height);
            assertEquals(3 * width * height, rendered.capacity(), "24 bits a pixel");
            int[] pixels = new int[width * height];
            for (int i = 0; i < pixels.length; ++i) {
                int blue = rendered.get(3 * i) & 0xFF;
                int green = rendered.get(3 * i + 1) & 0xFF;
                int red = rendered.get(3 * i + 2) & 0xFF;
                pixels[i] = red << 16 | green << 8 | blue;
            }
            return pixels;
        } finally {
            QuorinNativeRenderer.deleteRenderer(buffer);
        }
    }

    static GrayscalePresentationState state(String text) {
        GrayscalePresentationState state = DisplayStates.window(7000, 9000);
        TextAnnotation annotation = new TextAnnotation();
        annotation.text = text;
        annotation.labelBoundingBox = new Rectangle(8, 8, 150, 24);
        state.texts.add(annotation);
        return state;
    }

    /** A canvas renderer of the image with the state, rendered off screen at the canvas's size. */
    static long renderedCanvasRenderer(GrayscalePresentationState state) {
        long renderer = QuorinNativeRenderer.createCanvasRendererWithModel(image.dataObject, image.renderable);
        assertTrue(QuorinNativeRenderer.setPresentationState(renderer, state, new DisplayMapping(0, 0)));
        QuorinNativeRenderer.renderInOffScreen(renderer, WIDTH, HEIGHT, 1);
        return renderer;
    }

    /** The differing pixels of the region width x height at the top-left of both pictures. */
    static int differences(int[] screen, int[] expected, int width, int height) {
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (screen[y * WIDTH + x] != expected[y * width + x]) {
                    ++differing;
                }
            }
        }
        return differing;
    }

    @Test
    void beforeAnyImageTheCanvasIsBlack() throws Exception {
        long renderer = QuorinNativeRenderer.createCanvasRenderer();
        try {
            int[] screen = paintAndCapture(renderer);
            for (int pixel : screen) {
                assertEquals(0, pixel);
            }
        } finally {
            canvas.renderer = 0;
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void theScreenShowsWhatTheBufferRendererHandsOut() throws Exception {
        GrayscalePresentationState first = state("RIGHT MLO");
        long renderer = renderedCanvasRenderer(first);
        try {
            int[] screen = paintAndCapture(renderer);
            assertEquals(0, differences(screen, bufferPicture(first, WIDTH, HEIGHT), WIDTH, HEIGHT));

            // Type 2: the new text is drawn over the same image.
            GrayscalePresentationState second = state("LEFT CC");
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, second, new DisplayMapping(0, 0)));
            QuorinNativeRenderer.renderInOffScreen(renderer, WIDTH, HEIGHT, 2);
            int[] redrawn = paintAndCapture(renderer);
            assertEquals(0, differences(redrawn, bufferPicture(second, WIDTH, HEIGHT), WIDTH, HEIGHT));
            assertNotEquals(0, differences(redrawn, screen, WIDTH, HEIGHT));

            // Type 2 again with nothing changed redraws the same; type 0 warns and keeps the bitmap.
            QuorinNativeRenderer.renderInOffScreen(renderer, WIDTH, HEIGHT, 0);
            NativeLogger.take();
            QuorinNativeRenderer.renderInOffScreen(renderer, WIDTH, HEIGHT, 0);
            List<NativeLogger.Line> lines = NativeLogger.take();
            assertEquals(1, lines.size(), lines.toString());
            assertEquals("QNCanvasRenderer::renderInOffScreen : Unable to identify the presentation state changed event.",
                         lines.get(0).text());
            assertEquals(0, differences(paintAndCapture(renderer), redrawn, WIDTH, HEIGHT));

            // A new size runs the pipeline whatever the event type; the canvas outside the bitmap keeps its pixels.
            int width = WIDTH - 40;
            int height = HEIGHT - 60;
            QuorinNativeRenderer.renderInOffScreen(renderer, width, height, 0);
            int[] smaller = paintAndCapture(renderer);
            assertEquals(0, differences(smaller, bufferPicture(second, width, height), width, height));
            assertEquals(redrawn[HEIGHT * WIDTH - 1], smaller[HEIGHT * WIDTH - 1]);
        } finally {
            canvas.renderer = 0;
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void aCanvasThatCannotBeLockedIsLeftAlone() throws Exception {
        long renderer = renderedCanvasRenderer(state("X"));
        try {
            Canvas offScreen = new Canvas();
            EventQueue.invokeAndWait(() -> QuorinNativeRenderer.renderInCanvas(renderer, offScreen, 0));
            List<NativeLogger.Line> lines = NativeLogger.take();
            assertEquals(List.of("QNJavaAWT::GetWin32DrawingSurfaceInfo : Failed to lock the drawing surface.",
                                 "QNCanvasRenderer::renderInCanvas : Failed to get the drawing surface information"),
                         lines.stream().map(NativeLogger.Line::text).toList());
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }
}
