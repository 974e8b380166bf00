package com.quorin.renderer.presentation;

import java.awt.Point;

/** An arrow pointing at its start point, with an optional label. */
public class ArrowAnnotation extends LabelledMeasurement {
    public Point startPoint;
    public Point endPoint;
    public boolean startPointHighlight;
    public boolean endPointHighlight;

    public Point getStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(startPoint, overlay); }
    public Point getEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(endPoint, overlay); }
    public boolean hasLabel() { return label != null && !label.isEmpty(); }
    public boolean isStartPointHighlight() { return startPointHighlight; }
    public boolean isEndPointHighlight() { return endPointHighlight; }
}
