package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** A measurement with one label: its box, the anchor line to it, its highlight and its text. */
public abstract class LabelledMeasurement extends Measurement {
    public Rectangle labelBoundingBox;
    public boolean labelAnchor;
    public Point anchorPoint;
    public boolean labelHighlight;
    public String label;

    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public boolean isLabelAnchor() { return labelAnchor; }
    public Point getAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(anchorPoint, overlay); }
    public boolean isLabelHighlight() { return labelHighlight; }
    public String getLabel() { return label; }
}
