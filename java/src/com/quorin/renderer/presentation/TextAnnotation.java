package com.quorin.renderer.presentation;

import java.awt.Rectangle;

/** A free text in a box. */
public class TextAnnotation {
    public Rectangle labelBoundingBox;
    public boolean highlight;
    public String text;

    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public boolean isHighlight() { return highlight; }
    public String getText() { return text; }
}
