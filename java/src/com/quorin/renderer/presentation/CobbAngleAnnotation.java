package com.quorin.renderer.presentation;

import java.awt.Point;

/** A Cobb angle: two reference lines, labelled with the angle between them. */
public class CobbAngleAnnotation extends LabelledMeasurement {
    public Point startPointFirstRef;
    public Point endPointFirstRef;
    public Point startPointSecondRef;
    public Point endPointSecondRef;
    public boolean startPointFirstRefHighlight;
    public boolean endPointFirstRefHighlight;
    public boolean startPointSecondRefHighlight;
    public boolean endPointSecondRefHighlight;

    public Point getStartPointFirstRef(IPSOverlayInterface overlay) { return OverlayMapping.map(startPointFirstRef, overlay); }
    public Point getEndPointFirstRef(IPSOverlayInterface overlay) { return OverlayMapping.map(endPointFirstRef, overlay); }
    public Point getStartPointSecondRef(IPSOverlayInterface overlay) { return OverlayMapping.map(startPointSecondRef, overlay); }
    public Point getEndPointSecondRef(IPSOverlayInterface overlay) { return OverlayMapping.map(endPointSecondRef, overlay); }
    public boolean isStartPointFirstRefHighlight() { return startPointFirstRefHighlight; }
    public boolean isEndPointFirstRefHighlight() { return endPointFirstRefHighlight; }
    public boolean isStartPointSecondRefHighlight() { return startPointSecondRefHighlight; }
    public boolean isEndPointSecondRefHighlight() { return endPointSecondRefHighlight; }
}
