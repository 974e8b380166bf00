package com.quorin.renderer.presentation;

import java.awt.Rectangle;

/** The hot-light glass: the area under it shown with its own window and level. */
public class HotLight {
    /** 0 elliptic, any other value rectangular. */
    public int maskShapeValue = 1;
    /** In image coordinates: asked without an overlay it is answered as it is, with one mapped for the display. */
    public Rectangle maskArea;
    public int maskWindow;
    public int maskLevel;

    public int getMaskShapeValue() { return maskShapeValue; }
    public Rectangle getMaskArea(IPSOverlayInterface overlay) { return OverlayMapping.map(maskArea, overlay); }
    public int getMaskWindow() { return maskWindow; }
    public int getMaskLevel() { return maskLevel; }
}
