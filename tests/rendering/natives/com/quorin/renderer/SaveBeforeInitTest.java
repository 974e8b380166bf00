package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.testing.presentation.PresentationStateIODs;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/**
 * A Java VM of its own: the saving natives called before initRenderer fail with the renderer's error and write
 * nothing, where they would otherwise write every displayed-area corner as (0, 0); after initRenderer they save.
 */
class SaveBeforeInitTest {
    @Test
    void savingBeforeInitRendererFails() throws Exception {
        GrayScalePresentationStateIOD grey = PresentationStateIODs.fullGrayscale();
        Path file = RenderFixture.scratch("before-init.dcm");
        Files.deleteIfExists(file);
        String text = " Java IDs are not set up: initRenderer has not been called";
        assertEquals("Rastro::QuorinNativeRenderer_savePresentationStateIOD" + text,
                     assertThrows(RendererException.class,
                                  () -> QuorinNativeRenderer.savePresentationStateIOD(grey, file.toString()))
                         .getMessage());
        assertFalse(Files.exists(file));
        assertEquals("Rastro::QuorinNativeRenderer_savePresentationStateToMemory" + text,
                     assertThrows(RendererException.class,
                                  () -> QuorinNativeRenderer.savePresentationStateToMemory(grey, 1)).getMessage());
        RenderFixture.configureToolkit(); // the toolkit's dictionaries, and initRenderer
        assertTrue(QuorinNativeRenderer.savePresentationStateIOD(grey, file.toString()));
        assertTrue(Files.size(file) > 0);
    }
}
