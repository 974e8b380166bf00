package com.quorin.presentation.SpineLabeling;

import com.quorin.renderer.presentation.IPSOverlayInterface;
import com.quorin.renderer.presentation.OverlayMapping;
import java.awt.Point;
import java.awt.Rectangle;

/** The label of a vertebra in a spine labelling: a cross at its start, an arrow to its end and its name. */
public class VertebraSpineLabelAnnotation {
    public boolean oddVertebra;
    public boolean editState;
    public Point startPoint;
    public Point endPoint;
    public Point arrowEndPoint;
    public int crossHairLength;
    public int highlightThickness = 2;
    public int thickness = 1;
    public String label;
    public Rectangle labelBoundingBox;
    public boolean startPointHighlight;
    public boolean endPointHighlight;
    public boolean labelHighlight;

    public boolean isOddVertebra() { return oddVertebra; }
    public boolean isEditState() { return editState; }
    public Point getStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(startPoint, overlay); }
    public Point getEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(endPoint, overlay); }
    public Point getArrowEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(arrowEndPoint, overlay); }
    public int getCrossHairLength() { return crossHairLength; }
    public int getHighlightThickness() { return highlightThickness; }
    public int getThickness() { return thickness; }
    public String getLabel() { return label; }
    public Rectangle getLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(labelBoundingBox, overlay); }
    public boolean isStartPointHighlight() { return startPointHighlight; }
    public boolean isEndPointHighlight() { return endPointHighlight; }
    public boolean isLabelHighlight() { return labelHighlight; }
}
