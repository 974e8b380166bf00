package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.TextObject;
import com.quorin.testing.presentation.DisplayMapping;
import com.quorin.testing.renderer.GreyImages;
import com.quorin.testing.renderer.GspsStates;
import com.quorin.testing.renderer.MammogramFile;
import com.quorin.testing.renderer.Renderables;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The viewer's render road against dcmtk: a synthetic mammogram and a grayscale presentation state made for it by
 * dcmpsmk (its window) and edited with dcmodify (a rotation, a flip and a text), loaded through the bridge into the
 * viewer's Java objects, turned into the display state, rendered at zoom 1 by a buffer renderer and compared with
 * dcmp2pgm -p of the same files: within 1 grey level inside the 1-pixel frame the renderer draws, with the
 * annotations hidden (left out of the state); with the text, the picture differs only inside the text's box.
 * The rotation and the flip together fix the order of the two.
 */
class GspsRoadTest {
    static final int ROWS = 400;
    static final int COLUMNS = 320;

    static void run(String... command) throws Exception {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, process.waitFor(), String.join(" ", command) + "\n" + output);
    }

    /** The renderer's picture as one grey level a pixel (the blue channel of a 24-bit picture). */
    static int[] render(long image, long renderable, GrayscalePresentationState state, int width, int height) {
        long renderer = QuorinNativeRenderer.createBufferRendererWithModel(image, renderable);
        try {
            assertTrue(QuorinNativeRenderer.setPresentationState(renderer, state, new DisplayMapping(0, 0)));
            ByteBuffer pixels = QuorinNativeRenderer.renderInBuffer(renderer, width, height);
            int bytes = pixels.capacity() / (width * height);
            int[] grey = new int[width * height];
            for (int i = 0; i < grey.length; ++i) {
                grey[i] = pixels.get(bytes * i) & 0xFF;
            }
            return grey;
        } finally {
            QuorinNativeRenderer.deleteRenderer(renderer);
        }
    }

    @Test
    void renderedStateEqualsDcmp2pgm() throws Exception {
        RenderFixture.configureToolkit();
        QuorinNativeRenderer.initRenderer();
        Path image = RenderFixture.scratch("gsps-image.dcm");
        MammogramFile.write(image, ROWS, COLUMNS, "1.2.826.0.1.3680043.10.7.1", "1.2.826.0.1.3680043.10.7.2",
                            "1.2.826.0.1.3680043.10.7.3");
        Path gsps = RenderFixture.scratch("gsps.dcm");
        run("dcmpsmk", "+Vw", image.toString(), gsps.toString());
        String item = "(0070,0001)[0].(0070,0008)[0].";
        run("dcmodify", "-nb", "-i", "(0070,0042)=90", "-i", "(0070,0041)=Y",
            "-i", "(0070,0060)[0].(0070,0002)=ROAD", "-i", "(0070,0060)[0].(0070,0062)=1",
            "-i", "(0070,0001)[0].(0070,0002)=ROAD",
            "-i", item + "(0070,0003)=PIXEL", "-i", item + "(0070,0006)=ROAD TEXT",
            "-i", item + "(0070,0010)=20\\30", "-i", item + "(0070,0011)=150\\60",
            "-i", item + "(0070,0012)=LEFT", gsps.toString());
        Path expected = RenderFixture.scratch("gsps-dcmp2pgm.pgm");
        run("dcmp2pgm", "-p", gsps.toString(), image.toString(), expected.toString());
        GreyImages.Grey reference = GreyImages.readPgm(expected);

        long imageObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        long stateObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        long renderable = 0;
        try {
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(imageObject, image.toString()));
            assertTrue(DICOMObjectProxy.nativeLoadFromFile(stateObject, gsps.toString()));
            renderable = Renderables.create(imageObject);
            GrayScalePresentationStateIOD iod = new GrayScalePresentationStateIOD();
            assertTrue(QuorinNativeRenderer.loadGSPSIOD(iod, stateObject));
            GrayscalePresentationState state = GspsStates.fromIOD(iod);
            assertEquals(MammogramFile.WINDOW_CENTER, state.windowCenter);
            assertEquals(MammogramFile.WINDOW_WIDTH, state.windowWidth);
            assertEquals(90, state.rotation);
            assertTrue(state.horizontalFlip);
            assertEquals(1, state.graphicAnnotations.size());
            TextObject text = state.graphicAnnotations.get(0).textObjects.get(0);
            assertEquals("ROAD TEXT", text.unformattedTextValue);

            // A quarter turn: the picture is as wide as the image is high.
            int width = ROWS;
            int height = COLUMNS;
            assertEquals(width, reference.width());
            assertEquals(height, reference.height());

            // The annotations hidden: the viewer leaves them out of the state.
            GrayscalePresentationState plain = GspsStates.fromIOD(iod);
            plain.graphicAnnotations.clear();
            int[] hidden = render(imageObject, renderable, plain, width, height);
            int worst = 0;
            List<String> off = new ArrayList<>();
            for (int y = 1; y + 1 < height; ++y) {
                for (int x = 1; x + 1 < width; ++x) {
                    int difference = Math.abs(hidden[y * width + x] - reference.at(x, y));
                    worst = Math.max(worst, difference);
                    if (difference > 1 && off.size() < 5) {
                        off.add("(" + x + "," + y + ") " + hidden[y * width + x] + " vs " + reference.at(x, y));
                    }
                }
            }
            assertTrue(worst <= 1, "largest difference " + worst + " at " + off);
            System.out.println("GSPS road: largest difference from dcmp2pgm -p " + worst + " grey level(s)");

            // Shown, the text changes the picture only inside its box (in display coordinates).
            int[] shown = render(imageObject, renderable, state, width, height);
            int drawn = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (shown[y * width + x] != hidden[y * width + x]) {
                        ++drawn;
                        assertTrue(x >= 20 && x <= 150 && y >= 30 && y <= 60, "text ink at " + x + "," + y);
                    }
                }
            }
            assertTrue(drawn > 50, "the text is drawn: " + drawn + " pixels");
        } finally {
            Renderables.free(renderable);
            DICOMObjectProxy.nativeFreeInstance(stateObject, null);
            DICOMObjectProxy.nativeFreeInstance(imageObject, null);
        }
    }
}
