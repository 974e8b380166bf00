package com.quorin.testing.renderer;

import com.quorin.renderer.QuorinNativeRenderer;
import java.awt.Canvas;
import java.awt.Graphics;

/** A canvas that AWT paints through the canvas renderer it is given (none: AWT's own background). */
public class RendererCanvas extends Canvas {
    private static final long serialVersionUID = 1L;

    /** The canvas renderer's handle, 0 for none. */
    public volatile long renderer;

    @Override
    public void update(Graphics g) {
        if (renderer != 0) {
            paint(g);
        } else {
            super.update(g);
        }
    }

    @Override
    public void paint(Graphics g) {
        if (renderer != 0) {
            QuorinNativeRenderer.renderInCanvas(renderer, this, 0);
        }
    }
}
