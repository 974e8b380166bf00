package com.quorin.renderer.presentation;

import java.awt.Rectangle;

/** The outline of an ultrasound region. */
public class USRegionAnnotation {
    public Rectangle bounds;
    public boolean highlight;

    public Rectangle getBounds(IPSOverlayInterface overlay) { return OverlayMapping.map(bounds, overlay); }
    public boolean isHighlight() { return highlight; }
}
