package com.quorin.renderer.presentation;

import java.awt.Point;

/** A measured line with its label. */
public class LineAnnotation extends LabelledMeasurement {
    public Point startPoint;
    public Point endPoint;
    public boolean multiLineLabel;
    public boolean warningLabel;
    public boolean startPointHighlight;
    public boolean endPointHighlight;

    public Point getStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(startPoint, overlay); }
    public Point getEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(endPoint, overlay); }
    public boolean isMultiLineLabel() { return multiLineLabel; }
    public boolean isWarningLabel() { return warningLabel; }
    public boolean isStartPointHighlight() { return startPointHighlight; }
    public boolean isEndPointHighlight() { return endPointHighlight; }
}
