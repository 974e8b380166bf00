package com.quorin.pixthaw;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.DICOMProxyException;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.RendererException;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The viewer frees the data object, the record, or both, while a renderer still shows them: before the renderer is
 * made (the record keeps the data object whose pixels it borrows), before its first render, or after it. The
 * renderer goes on as if nothing had been freed: its window values, pictures and thumbnails equal those of a
 * renderer whose objects were never freed, pixel for pixel, for the buffer, canvas and thumbnail renderers; and
 * Java's own calls on a freed handle are refused at once. (The refusals are asked while the renderer holds the
 * freed objects, so no new object can have been given their addresses.)
 */
class FreedWhileShownTest {
    static final int THUMBNAIL = 48;

    enum Kind { BUFFER, CANVAS, THUMBNAIL }

    enum Freed { OBJECT, RECORD, BOTH }

    /**
     * When the viewer frees: before the renderer is made (the record is given beside a live copy of its object),
     * before the renderer's first render, or after it.
     */
    enum When { BEFORE_THE_MODEL, BEFORE_THE_FIRST_RENDER, AFTER_THE_FIRST_RENDER }

    /** What a renderer shows: its window values before and after the first render, the pictures, the thumbnail. */
    record Shown(List<int[]> windows, List<byte[]> pictures) {
        void assertSameAs(Shown control, String what) {
            assertEquals(control.windows.size(), windows.size(), what);
            for (int i = 0; i < windows.size(); ++i) {
                assertArrayEquals(control.windows.get(i), windows.get(i), what + ": window values " + i);
            }
            assertEquals(control.pictures.size(), pictures.size(), what);
            for (int i = 0; i < pictures.size(); ++i) {
                assertArrayEquals(control.pictures.get(i), pictures.get(i), what + ": picture " + i);
            }
        }
    }

    @BeforeAll
    static void configure() {
        PixthawShowsTest.configure();
    }

    static long load(String file) {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        String path = PixthawShowsTest.PYDICOM.resolve(file).toString();
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, path), file);
        return object;
    }

    static long create(Kind kind, long object, long record) {
        long renderer = switch (kind) {
            case BUFFER -> QuorinNativeRenderer.createBufferRendererWithModel(object, record);
            case CANVAS -> QuorinNativeRenderer.createCanvasRendererWithModel(object, record);
            case THUMBNAIL -> QuorinNativeRenderer.createThumbnailRendererWithModel(object, record);
        };
        assertNotEquals(0, renderer);
        return renderer;
    }

    /** The window query: the system window and the window range. */
    static int[] windowValues(long renderer) {
        int[] window = new int[2];
        int[] range = new int[4];
        assertTrue(QuorinNativeRenderer.getSystemGeneratedWindowLevel(renderer, window));
        assertTrue(QuorinNativeRenderer.getMinMaxWindowLevel(renderer, range));
        return new int[] {window[0], window[1], range[0], range[1], range[2], range[3]};
    }

    /** A render at the image's size, with its system window (a canvas renderer renders off screen first). */
    static byte[] render(long renderer, Kind kind, int columns, int rows) {
        assertTrue(QuorinNativeRenderer.setPresentationState(renderer, PixthawShowsTest.systemWindow(renderer), null));
        if (kind == Kind.CANVAS) {
            QuorinNativeRenderer.renderInOffScreen(renderer, columns, rows, 1);
        }
        return PixthawShowsTest.bytes(QuorinNativeRenderer.renderInBuffer(renderer, columns, rows));
    }

    /** A thumbnail: the thumbnail renderer's own, a small render for the others. */
    static byte[] thumbnail(long renderer, Kind kind) {
        if (kind != Kind.THUMBNAIL) {
            return PixthawShowsTest.bytes(QuorinNativeRenderer.renderInBuffer(renderer, THUMBNAIL, THUMBNAIL));
        }
        byte[] pixels = new byte[THUMBNAIL * THUMBNAIL];
        assertTrue(QuorinNativeRenderer.getRenderedPixelData(renderer, THUMBNAIL, THUMBNAIL, pixels));
        return pixels;
    }

    /**
     * Shows the file's first frame through a renderer of the kind: a window query and a render, then (after the
     * free, when one is asked) a window query, a render and a thumbnail, then the delete. With no moment given
     * nothing is freed: the control.
     */
    static Shown show(String file, Kind kind, Freed freed, When when) throws PixthawException {
        long object = load(file);
        long record = Pixthaw.decodeFrame(object, 1);
        long copy = 0;
        int columns = DICOMObjectProxy.nativeGetUINT16(object, 0x0028, 0x0011);
        int rows = DICOMObjectProxy.nativeGetUINT16(object, 0x0028, 0x0010);
        boolean objectFreed = false;
        boolean recordFreed = false;
        long renderer = 0;
        try {
            if (when == When.BEFORE_THE_MODEL) {
                // The record was decoded from an object freed since; the renderer gets a live copy beside it.
                assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
                objectFreed = true;
                copy = load(file);
                renderer = create(kind, copy, record);
            } else {
                renderer = create(kind, object, record);
            }
            Runnable free = () -> {
                if (freed != Freed.RECORD) {
                    assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
                }
                if (freed != Freed.OBJECT) {
                    assertTrue(Pixthaw.free(record));
                }
            };
            if (when == When.BEFORE_THE_FIRST_RENDER) {
                free.run();
                objectFreed = freed != Freed.RECORD;
                recordFreed = freed != Freed.OBJECT;
            }
            List<int[]> windows = new ArrayList<>();
            List<byte[]> pictures = new ArrayList<>();
            windows.add(windowValues(renderer));
            pictures.add(render(renderer, kind, columns, rows));
            if (when == When.AFTER_THE_FIRST_RENDER) {
                free.run();
                objectFreed = freed != Freed.RECORD;
                recordFreed = freed != Freed.OBJECT;
            }
            // Java's calls on what it freed are refused at once, though the renderer still holds it.
            if (objectFreed) {
                DICOMProxyException refused = assertThrows(DICOMProxyException.class,
                    () -> DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010));
                assertEquals("DICOMObject handle is invalid", refused.getMessage());
                assertThrows(IllegalArgumentException.class, () -> Pixthaw.getFrameCount(object));
            }
            if (recordFreed) {
                assertFalse(Pixthaw.free(record));
                long live = objectFreed ? load(file) : object;
                RendererException refused = assertThrows(RendererException.class,
                    () -> QuorinNativeRenderer.createBufferRendererWithModel(live, record));
                if (live != object) {
                    assertTrue(DICOMObjectProxy.nativeFreeInstance(live, null));
                }
                assertTrue(refused.getMessage().endsWith(" Instance."), refused.getMessage());
            }
            windows.add(windowValues(renderer));
            pictures.add(render(renderer, kind, columns, rows));
            pictures.add(thumbnail(renderer, kind));
            return new Shown(windows, pictures);
        } finally {
            if (renderer != 0) {
                QuorinNativeRenderer.deleteRenderer(renderer);
            }
            if (!recordFreed) {
                assertTrue(Pixthaw.free(record));
            }
            if (!objectFreed) {
                assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
            }
            if (copy != 0) {
                assertTrue(DICOMObjectProxy.nativeFreeInstance(copy, null));
            }
        }
    }

    /**
     * A native frame (the record borrows the data object's pixels: CT_small, 16-bit signed) and a compressed one
     * (the record's own pixels: MR_small_RLE), for every kind of renderer, every freeing and every moment.
     */
    @Test
    void aRendererShowsWhatItWasGivenThoughJavaFreesIt() throws PixthawException {
        for (String file : new String[] {"CT_small.dcm", "MR_small_RLE.dcm"}) {
            for (Kind kind : Kind.values()) {
                Shown control = show(file, kind, Freed.OBJECT, null);
                for (When when : When.values()) {
                    for (Freed freed : Freed.values()) {
                        if (when == When.BEFORE_THE_MODEL && freed != Freed.OBJECT) {
                            continue; // a freed record is no record for a new renderer
                        }
                        String what = file + " " + kind + " " + freed + " " + when;
                        show(file, kind, freed, when).assertSameAs(control, what);
                    }
                }
            }
        }
    }
}
