package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** A base line with two lines across it, each of the three with its own label. */
public class TransicialLineAnnotation extends Measurement {
    /** One of the three lines with its label. */
    public static final class Part {
        public Point startPoint;
        public Point endPoint;
        public Rectangle labelBoundingBox;
        public boolean labelAnchor;
        public Point anchorPoint;
        public boolean labelHighlight;
        public String label;
        public Point axisPoint;
        public boolean startPointHighlight;
        public boolean endPointHighlight;
    }

    public final Part baseLine = new Part();
    public final Part firstLine = new Part();
    public final Part secondLine = new Part();
    public boolean multiLineLabel;
    public boolean warningLabel;

    public Point getBaseLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(baseLine.startPoint, overlay); }
    public Point getBaseLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(baseLine.endPoint, overlay); }
    public Rectangle getBaseLineLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(baseLine.labelBoundingBox, overlay); }
    public boolean isBaseLineLabelAnchor() { return baseLine.labelAnchor; }
    public Point getBaseLineAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(baseLine.anchorPoint, overlay); }
    public boolean isBaseLineLabelHighlight() { return baseLine.labelHighlight; }
    public String getBaseLineLabel() { return baseLine.label; }

    public Point getFirstLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstLine.startPoint, overlay); }
    public Point getFirstLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstLine.endPoint, overlay); }
    public Rectangle getFirstLineLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(firstLine.labelBoundingBox, overlay); }
    public boolean isFirstLineLabelAnchor() { return firstLine.labelAnchor; }
    public Point getFirstLineAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstLine.anchorPoint, overlay); }
    public boolean isFirstLineLabelHighlight() { return firstLine.labelHighlight; }
    public String getFirstLineLabel() { return firstLine.label; }
    public Point getFirstLineAxisPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(firstLine.axisPoint, overlay); }

    public Point getSecondLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondLine.startPoint, overlay); }
    public Point getSecondLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondLine.endPoint, overlay); }
    public Rectangle getSecondLineLabelBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(secondLine.labelBoundingBox, overlay); }
    public boolean isSecondLineLabelAnchor() { return secondLine.labelAnchor; }
    public Point getSecondLineAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondLine.anchorPoint, overlay); }
    public boolean isSecondLineLabelHighlight() { return secondLine.labelHighlight; }
    public String getSecondLineLabel() { return secondLine.label; }
    public Point getSecondLineAxisPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(secondLine.axisPoint, overlay); }

    public boolean isMultiLineLabel() { return multiLineLabel; }
    public boolean isWarningLabel() { return warningLabel; }
    public boolean isFirstLineStartPointHighlight() { return firstLine.startPointHighlight; }
    public boolean isFirstLineEndPointHighlight() { return firstLine.endPointHighlight; }
    public boolean isSecondLineStartPointHighlight() { return secondLine.startPointHighlight; }
    public boolean isSecondLineEndPointHighlight() { return secondLine.endPointHighlight; }
}
