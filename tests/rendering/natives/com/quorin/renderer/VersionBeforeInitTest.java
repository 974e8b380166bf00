package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/** A Java VM of its own: the edge detector's version is answered before the renderer is initialised. */
class VersionBeforeInitTest {
    @Test
    void versionIsEightBeforeInitRenderer() {
        assertEquals(8, QuorinNativeRenderer.getBodyPartEdgeDetectorVersion());
        QuorinNativeRenderer.initRenderer();
        assertEquals(8, QuorinNativeRenderer.getBodyPartEdgeDetectorVersion());
    }
}
