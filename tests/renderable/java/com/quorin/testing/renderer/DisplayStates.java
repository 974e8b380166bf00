package com.quorin.testing.renderer;

import com.quorin.dicomproxy.Tagbridge;
import com.quorin.renderer.QuorinNativeRenderer;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import java.nio.file.Path;

/** The set-up the renderer's Java roads share: the toolkit's dictionaries, and plain display states. */
public final class DisplayStates {
    private DisplayStates() {
    }

    /** Loads the shipped data, UID and private dictionaries of the folder, then initialises the renderer. */
    public static void configure(Path dataFolder) {
        if (!Tagbridge.nativeSetDefaultDataDictionary(dataFolder.resolve("datadict.txt").toString())
            || !Tagbridge.nativeSetDefaultUIDDictionary(dataFolder.resolve("uiddict.txt").toString())
            || !Tagbridge.nativeSetDefaultPrivateDictionary(dataFolder.resolve("QUORIN0.dct").toString())) {
            throw new IllegalStateException("the dictionaries of " + dataFolder + " did not load");
        }
        QuorinNativeRenderer.initRenderer();
    }

    /** A grey state showing the window (as a plain window, not the image's VOI tables) at zoom 1. */
    public static GrayscalePresentationState window(double center, double width) {
        GrayscalePresentationState state = new GrayscalePresentationState();
        state.windowCenter = center;
        state.windowWidth = width;
        state.windowLevelInsteadOfVOILUT = true;
        state.overlayPlanesBurntIn = false;
        state.zoomFactor = 1.0;
        return state;
    }
}
