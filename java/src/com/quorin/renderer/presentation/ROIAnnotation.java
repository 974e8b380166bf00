package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** An elliptic region of interest between two bounds points, with its statistics label. */
public class ROIAnnotation {
    public Point firstBoundsPoint;
    public Point secondBoundsPoint;
    public Rectangle labelBoundingBox;
    public Point labelAnchorPoint;
    public String label;
    public boolean highlight;
    public boolean labelAnchor;
    public boolean labelHighlight;
    public boolean pointSelected;
    public boolean multiLineLabel;

    public Point getFirstBoundsPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstBoundsPoint, overlay); }
    public Point getSecondBoundsPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondBoundsPoint, overlay); }
    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public Point getLabelAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(labelAnchorPoint, overlay); }
    public String getLabel() { return label; }
    public boolean isHighlight() { return highlight; }
    public boolean isLabelAnchor() { return labelAnchor; }
    public boolean isLabelHighlight() { return labelHighlight; }
    public boolean isPointSelected() { return pointSelected; }
    public boolean isMultiLineLabel() { return multiLineLabel; }
}
