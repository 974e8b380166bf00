package com.quorin.renderer.presentation;

import java.awt.Rectangle;

/** The label of an intervertebral disk in a spine labelling. */
public class DiskLabelAnnotation {
    public Rectangle labelBoundingBox;
    public boolean highlight;
    public String text;

    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public boolean isHighlight() { return highlight; }
    public String getText() { return text; }
}
