package com.quorin.renderer.presentation;

import java.awt.Rectangle;

/** The binocular glass: an area whose border the renderer draws. */
public class Binocular {
    /** 0 elliptic, any other value rectangular. */
    public int maskShapeValue = 1;
    /** In image coordinates. */
    public Rectangle maskArea;

    public int getMaskShapeValue() { return maskShapeValue; }
    public Rectangle getMaskArea(IPSOverlayInterface overlay) { return OverlayMapping.map(maskArea, overlay); }
}
