package com.quorin.renderer.presentation;

import java.awt.Point;

/** A plumb line: one unlabelled line. */
public class PlumbLineAnnotation extends Measurement {
    public Point startPoint;
    public Point endPoint;

    public Point getStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(startPoint, overlay); }
    public Point getEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(endPoint, overlay); }
}
