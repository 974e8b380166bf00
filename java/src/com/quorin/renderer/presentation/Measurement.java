package com.quorin.renderer.presentation;

/** A measured element's line width: the highlight width while it is highlighted, else its own. */
public abstract class Measurement {
    public boolean highlight;
    public int highlightThickness = 2;
    public int thickness = 1;

    public boolean isHighlight() { return highlight; }
    public int getHighlightThickness() { return highlightThickness; }
    public int getThickness() { return thickness; }
}
