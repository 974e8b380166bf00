package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.quorin.nativelogger.NativeLogger;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * A Java VM of its own: loading the library logs "initInstance", and the edge detector's version is answered
 * before the renderer is initialised.
 */
class VersionBeforeInitTest {
    @Test
    void versionIsEightBeforeInitRenderer() {
        NativeLogger.take();
        assertEquals(8, QuorinNativeRenderer.getBodyPartEdgeDetectorVersion());
        List<NativeLogger.Line> lines = NativeLogger.take();
        assertEquals(1, lines.size(), lines.toString());
        assertEquals("info", lines.get(0).level());
        assertEquals("initInstance", lines.get(0).text());
        QuorinNativeRenderer.initRenderer();
        assertEquals(8, QuorinNativeRenderer.getBodyPartEdgeDetectorVersion());
    }
}
