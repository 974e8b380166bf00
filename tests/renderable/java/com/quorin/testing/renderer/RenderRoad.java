package com.quorin.testing.renderer;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.IPSOverlayInterface;
import com.quorin.renderer.presentation.TextObject;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.ByteBuffer;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.HashMap;
import java.util.Map;
import javax.imageio.ImageIO;

/**
 * The viewer's render road from Java, as the launcher starts it: a mammogram and a grayscale presentation state
 * loaded through the DICOM bridge, the state read into the viewer's Java objects and turned into a display state
 * (window, rotation, flip, text), rendered onto a canvas on screen and into memory for a PNG file; what was checked
 * is reported on standard output. Arguments are name=value: dictionaryFolder, image, state, png (the buffer's
 * picture), canvasWidth and canvasHeight, and optionally reference (dcmtk's dcmp2pgm -p picture of the same files,
 * compared at zoom 1 with the annotations left out). An image flagged lossy (Lossy Image Compression "01") carries
 * the lossy-compression caption whatever the annotation switch says: the comparison leaves the caption's box out
 * and checks that the caption is drawn inside it. Any failed check ends the program with an exception.
 */
public final class RenderRoad {
    /** The image's coordinates are the display's: the road draws at zoom 1 or lets the renderer fit the image. */
    static final IPSOverlayInterface SAME = new IPSOverlayInterface() {
        @Override
        public Point toDisplay(Point imagePoint) {
            return imagePoint;
        }

        @Override
        public Rectangle toDisplay(Rectangle imageBounds) {
            return imageBounds;
        }
    };

    /**
     * The annotation font's cell height: the renderer draws the lossy-compression caption as one line of it (the
     * viewer's caption prefix is empty, so no style changes its size).
     */
    static final int CAPTION_CELL = 16;

    private RenderRoad() {
    }

    /**
     * Where the renderer burns the lossy-compression caption of an image flagged lossy, or null when the image is not
     * flagged: at the top left of the picture, on the first line of the annotation font (after the status text, which
     * the road leaves empty, and a space). The caption reads " N:1" for a ratio N (Lossy Image Compression Ratio,
     * rounded) and "LOSSY COMPRESSION WITH RATIO UNSPECIFIED" without one; no glyph of the font is wider than its
     * cell, so the box is one cell wide for each character, the leading space included.
     */
    static Rectangle lossyCaptionBox(long image, int pictureWidth, int pictureHeight) {
        String flag = DICOMObjectProxy.nativeGetString(image, 0x0028, 0x2110);
        if (flag == null || !flag.trim().equals("01")) {
            return null;
        }
        String ratios = DICOMObjectProxy.nativeGetString(image, 0x0028, 0x2112);
        long ratio = 0;
        if (ratios != null && !ratios.isBlank()) {
            try {
                ratio = Math.round(Double.parseDouble(ratios.split("\\\\")[0].trim()));
            } catch (NumberFormatException ignored) {
                ratio = 0;
            }
        }
        String caption = ratio >= 1 ? " " + ratio + ":1" : "LOSSY COMPRESSION WITH RATIO UNSPECIFIED";
        int width = Math.min(pictureWidth, (caption.length() + 1) * CAPTION_CELL);
        return new Rectangle(0, 0, width, Math.min(pictureHeight, CAPTION_CELL));
    }

    /** The largest difference of a channel of a 0xRRGGBB pixel from a grey level. */
    static int differenceFromGrey(int rgb, int grey) {
        int red = Math.abs((rgb >> 16 & 0xFF) - grey);
        int green = Math.abs((rgb >> 8 & 0xFF) - grey);
        int blue = Math.abs((rgb & 0xFF) - grey);
        return Math.max(red, Math.max(green, blue));
    }

    static void check(boolean passed, String what) {
        if (!passed) {
            throw new IllegalStateException("render road: " + what);
        }
        System.out.println("  checked: " + what);
    }

    /** The 24-bit picture of a buffer as 0xRRGGBB pixels. */
    static int[] rgb(ByteBuffer pixels, int width, int height) {
        int bytes = pixels.capacity() / (width * height);
        int[] out = new int[width * height];
        for (int i = 0; i < out.length; ++i) {
            if (bytes == 3) {
                out[i] = (pixels.get(3 * i + 2) & 0xFF) << 16 | (pixels.get(3 * i + 1) & 0xFF) << 8
                         | (pixels.get(3 * i) & 0xFF);
            } else {
                int grey = pixels.get(i) & 0xFF;
                out[i] = grey << 16 | grey << 8 | grey;
            }
        }
        return out;
    }

    static long millisSince(long start) {
        return (System.nanoTime() - start) / 1_000_000;
    }

    /** Runs the road; the process ends with 0 when every check passed, 1 otherwise (AWT's threads end with it). */
    public static void main(String[] args) {
        int code = 1;
        try {
            run(args);
            code = 0;
        } catch (Throwable failure) {
            failure.printStackTrace();
        }
        System.exit(code);
    }

    static void run(String[] args) throws Exception {
        Map<String, String> named = new HashMap<>();
        for (String arg : args) {
            int equals = arg.indexOf('=');
            if (equals > 0) {
                named.put(arg.substring(0, equals), arg.substring(equals + 1));
            }
        }
        Path dictionaries = Paths.get(named.getOrDefault("dictionaryFolder", "data"));
        String imagePath = named.get("image");
        String statePath = named.get("state");
        Path png = Paths.get(named.getOrDefault("png", "rendered.png"));
        int canvasWidth = Integer.parseInt(named.getOrDefault("canvasWidth", "800"));
        int canvasHeight = Integer.parseInt(named.getOrDefault("canvasHeight", "640"));
        if (imagePath == null || statePath == null) {
            throw new IllegalArgumentException("usage: RenderRoad image=<file> state=<file> [png=<file>] ...");
        }
        System.out.println("Render road on Java " + System.getProperty("java.version"));
        DisplayStates.configure(dictionaries);
        check(true, "the toolkit took the shipped dictionaries");

        long image = DICOMDataObjectProxy.nativeCreateInstance(1);
        long stateObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        long start = System.nanoTime();
        check(DICOMObjectProxy.nativeLoadFromFile(image, imagePath), "the image loaded through the bridge: " + imagePath);
        check(DICOMObjectProxy.nativeLoadFromFile(stateObject, statePath),
              "the presentation state loaded through the bridge: " + statePath);
        int rows = DICOMObjectProxy.nativeGetUINT16(image, 0x0028, 0x0010);
        int columns = DICOMObjectProxy.nativeGetUINT16(image, 0x0028, 0x0011);
        long renderable = Renderables.create(image);
        System.out.println("  loaded " + columns + " x " + rows + " in " + millisSince(start) + " ms");

        GrayScalePresentationStateIOD iod = new GrayScalePresentationStateIOD();
        check(QuorinNativeRenderer.loadGSPSIOD(iod, stateObject), "the state read into GrayScalePresentationStateIOD");
        GrayscalePresentationState state = GspsStates.fromIOD(iod);
        check(state.windowWidth > 1, "the state's window: centre " + state.windowCenter + ", width " + state.windowWidth);
        System.out.println("  rotation " + state.rotation + ", horizontal flip " + state.horizontalFlip);
        int texts = 0;
        for (var annotation : state.graphicAnnotations) {
            for (TextObject text : annotation.textObjects) {
                System.out.println("  text \"" + text.unformattedTextValue + "\" in " + text.boundingBox);
                ++texts;
            }
        }
        check(texts > 0, texts + " text annotation(s) taken from the state");

        boolean quarterTurn = state.rotation == 90 || state.rotation == 270;
        int fullWidth = quarterTurn ? rows : columns;
        int fullHeight = quarterTurn ? columns : rows;
        String reference = named.get("reference");
        if (reference != null) {
            // At zoom 1 with the annotations left out, against dcmtk's rendering of the same files.
            GrayscalePresentationState plain = GspsStates.fromIOD(iod);
            plain.graphicAnnotations.clear();
            long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image, renderable);
            QuorinNativeRenderer.setPresentationState(renderer, plain, SAME);
            start = System.nanoTime();
            ByteBuffer pixels = QuorinNativeRenderer.renderInBuffer(renderer, fullWidth, fullHeight);
            long took = millisSince(start);
            int[] ours = rgb(pixels, fullWidth, fullHeight);
            QuorinNativeRenderer.deleteRenderer(renderer);
            GreyImages.Grey theirs = GreyImages.readPgm(Paths.get(reference));
            check(theirs.width() == fullWidth && theirs.height() == fullHeight,
                  "dcmp2pgm's picture is " + fullWidth + " x " + fullHeight + " as ours");
            // A lossy image carries its caption in the picture: its box is left out of the comparison, and the
            // caption must be drawn inside it (pixels that are not dcmtk's grey).
            Rectangle caption = lossyCaptionBox(image, fullWidth, fullHeight);
            int worst = 0;
            int ink = 0;
            for (int y = 1; y + 1 < fullHeight; ++y) {
                for (int x = 1; x + 1 < fullWidth; ++x) {
                    int difference = differenceFromGrey(ours[y * fullWidth + x], theirs.at(x, y));
                    if (caption != null && caption.contains(x, y)) {
                        ink += difference > 1 ? 1 : 0;
                    } else {
                        worst = Math.max(worst, difference);
                    }
                }
            }
            if (caption != null) {
                check(ink > 0, "the image is flagged lossy: its caption is drawn inside its box " + caption.x + ","
                               + caption.y + " " + caption.width + " x " + caption.height + " (" + ink + " pixels)");
            }
            check(worst <= 1, "zoom 1 (rendered in " + took + " ms) equals dcmp2pgm -p within " + worst
                              + " grey level(s) inside the frame" + (caption != null ? ", the caption's box left out" : ""));
        }

        // The canvas: the state fitted into it, painted, read back from the screen.
        state.zoomFactor = 0.0;
        long canvasRenderer = QuorinNativeRenderer.createCanvasRendererWithModel(image, renderable);
        long bufferRenderer = QuorinNativeRenderer.createBufferRendererWithModel(image, renderable);
        Frame[] frame = new Frame[1];
        RendererCanvas canvas = new RendererCanvas();
        try {
            EventQueue.invokeAndWait(() -> {
                frame[0] = new Frame("render road");
                frame[0].setUndecorated(true);
                frame[0].setLayout(null);
                canvas.setBounds(0, 0, canvasWidth, canvasHeight);
                frame[0].add(canvas);
                frame[0].setBounds(0, 0, canvasWidth, canvasHeight);
                frame[0].setVisible(true);
            });
            Robot robot = new Robot();
            while (!canvas.isShowing()) {
                Thread.sleep(20);
            }
            robot.waitForIdle();
            check(QuorinNativeRenderer.setPresentationState(canvasRenderer, state, SAME),
                  "the canvas renderer took the state");
            start = System.nanoTime();
            QuorinNativeRenderer.renderInOffScreen(canvasRenderer, canvasWidth, canvasHeight,
                                                   QuorinNativeRenderer.EVENT_TRANSFORM);
            long offScreen = millisSince(start);
            canvas.renderer = canvasRenderer;
            start = System.nanoTime();
            EventQueue.invokeAndWait(() -> QuorinNativeRenderer.renderInCanvas(canvasRenderer, canvas, 0));
            long painted = millisSince(start);
            Toolkit.getDefaultToolkit().sync();
            robot.waitForIdle();
            Point corner = canvas.getLocationOnScreen();
            BufferedImage shot = robot.createScreenCapture(new Rectangle(corner.x, corner.y, canvasWidth, canvasHeight));
            System.out.println("  off-screen render " + offScreen + " ms, paint " + painted + " ms");

            check(QuorinNativeRenderer.setPresentationState(bufferRenderer, state, SAME),
                  "the buffer renderer took the same state");
            ByteBuffer pixels = QuorinNativeRenderer.renderInBuffer(bufferRenderer, canvasWidth, canvasHeight);
            int[] expected = rgb(pixels, canvasWidth, canvasHeight);
            int differing = 0;
            for (int y = 0; y < canvasHeight; ++y) {
                for (int x = 0; x < canvasWidth; ++x) {
                    if ((shot.getRGB(x, y) & 0xFFFFFF) != expected[y * canvasWidth + x]) {
                        ++differing;
                    }
                }
            }
            check(differing == 0, "the canvas on screen equals renderInBuffer pixel for pixel (" + canvasWidth + " x "
                                  + canvasHeight + ", " + differing + " differing)");
            BufferedImage picture = new BufferedImage(canvasWidth, canvasHeight, BufferedImage.TYPE_INT_RGB);
            picture.setRGB(0, 0, canvasWidth, canvasHeight, expected, 0, canvasWidth);
            check(ImageIO.write(picture, "png", new File(png.toString())), "the picture written to " + png);
        } finally {
            canvas.renderer = 0;
            if (frame[0] != null) {
                EventQueue.invokeAndWait(() -> frame[0].dispose());
            }
            QuorinNativeRenderer.deleteRenderer(canvasRenderer);
            QuorinNativeRenderer.deleteRenderer(bufferRenderer);
            Renderables.free(renderable);
            DICOMObjectProxy.nativeFreeInstance(stateObject, null);
            DICOMObjectProxy.nativeFreeInstance(image, null);
        }
        System.out.println("Render road: OK");
    }
}
