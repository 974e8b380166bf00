package com.quorin.renderer.presentation;

import java.awt.Rectangle;

/** The magnifier: a zoomed, optionally inverted copy of the area under it. */
public class MagnifyGlass {
    /** 0 circular, 1 rectangular. */
    public int typeValue;
    /** In image coordinates. */
    public Rectangle area;
    public double zoomFactor = 2.0;
    public boolean invertMode;

    public int getTypeValue() { return typeValue; }
    public Rectangle getArea(IPSOverlayInterface overlay) { return OverlayMapping.map(area, overlay); }
    public double getZoomFactor() { return zoomFactor; }
    public boolean getInvertMode() { return invertMode; }
}
