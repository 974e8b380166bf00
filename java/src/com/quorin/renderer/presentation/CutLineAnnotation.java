package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** One cut line, labelled while it is selected or under the mouse. */
public class CutLineAnnotation {
    public Point startPoint;
    public Point endPoint;
    public Rectangle labelBoundingBox;
    public String label;
    public boolean selectedOnMouseOver;
    public boolean selected;

    public Point getStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(startPoint, overlay); }
    public Point getEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(endPoint, overlay); }
    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public String getLabel() { return label; }
    public boolean isSelectedOnMouseOver() { return selectedOnMouseOver; }
    public boolean isSelected() { return selected; }
}
