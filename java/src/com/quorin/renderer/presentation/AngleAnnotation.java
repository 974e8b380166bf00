package com.quorin.renderer.presentation;

import java.awt.Point;

/** An angle: two lines from a vertex, labelled with the angle. */
public class AngleAnnotation extends LabelledMeasurement {
    public Point firstEndPoint;
    public Point secondEndPoint;
    public Point vertex;
    public boolean firstEndPointHighlight;
    public boolean secondEndPointHighlight;
    public boolean vertexPointHighlight;

    public Point getFirstEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstEndPoint, overlay); }
    public Point getSecondEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondEndPoint, overlay); }
    public Point getVertex(IPSOverlayInterface overlay) { return OverlayMapping.map(vertex, overlay); }
    public boolean isFirstEndPointHighlight() { return firstEndPointHighlight; }
    public boolean isSecondEndPointHighlight() { return secondEndPointHighlight; }
    public boolean isVertexPointHighlight() { return vertexPointHighlight; }
}
