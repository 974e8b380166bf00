package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** Where another image's plane crosses this one, with the other image's label. */
public class CrossReferenceLine {
    public Point startPoint;
    public Point endPoint;
    public Rectangle labelBoundingBox;
    public String label;

    public Point getStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(startPoint, overlay); }
    public Point getEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(endPoint, overlay); }
    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public String getLabel() { return label; }
}
