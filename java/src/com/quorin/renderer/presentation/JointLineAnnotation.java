package com.quorin.renderer.presentation;

import java.awt.Point;

/** Two lines meeting at a vertex with a T-line, labelled with their angle. */
public class JointLineAnnotation extends LabelledMeasurement {
    public Point firstEndPoint;
    public Point secondEndPoint;
    public Point vertex;
    public Point tLineStartPoint;
    public Point tLineEndPoint;
    public boolean firstEndPointHighlight;
    public boolean secondEndPointHighlight;
    public boolean vertexPointHighlight;
    public boolean tLineStartPointHighlight;
    public boolean tLineEndPointHighlight;

    public Point getFirstEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstEndPoint, overlay); }
    public Point getSecondEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondEndPoint, overlay); }
    public Point getVertex(IPSOverlayInterface overlay) { return OverlayMapping.map(vertex, overlay); }
    public Point getTLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(tLineStartPoint, overlay); }
    public Point getTLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(tLineEndPoint, overlay); }
    public boolean isFirstEndPointHighlight() { return firstEndPointHighlight; }
    public boolean isSecondEndPointHighlight() { return secondEndPointHighlight; }
    public boolean isVertexPointHighlight() { return vertexPointHighlight; }
    public boolean isTLineStartPointHighlight() { return tLineStartPointHighlight; }
    public boolean isTLineEndPointHighlight() { return tLineEndPointHighlight; }
}
