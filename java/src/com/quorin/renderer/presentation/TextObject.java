package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;
import java.awt.geom.Point2D;
import java.awt.geom.Rectangle2D;

/**
 * A text object of a softcopy presentation state: a text in a box, with an optional anchor point. The renderer
 * draws it from the integer box and point; a presentation-state file keeps the float ones with their units.
 */
public class TextObject {
    public String unformattedTextValue;
    public boolean anchorPointVisibility;
    public Rectangle boundingBox;
    public Point anchorPoint;
    public Rectangle2D.Float boundingBoxCoordinates;
    public Point2D.Float anchorPointCoordinates;
    /** "PIXEL" or "DISPLAY". */
    public String boundingBoxAnnotationUnits;
    public String anchorPointAnnotationUnits;
    /** "LEFT", "RIGHT" or "CENTER". */
    public String boundingBoxTextHorizontalJustification;

    public String getUnformattedTextValue() { return unformattedTextValue; }
    public boolean getAnchorPointVisibility() { return anchorPointVisibility; }
    public Rectangle getBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(boundingBox, overlay); }
    public Point getAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(anchorPoint, overlay); }

    public String getBoundingBoxAnnotationUnitsInString() { return boundingBoxAnnotationUnits; }
    public String getAnchorPointAnnotationUnitsInString() { return anchorPointAnnotationUnits; }
    public String getBoundingBoxTextHorizontalJustificationInString() { return boundingBoxTextHorizontalJustification; }
    public Point2D.Float getAnchorPoint() {
        if (anchorPointCoordinates != null) {
            return new Point2D.Float(anchorPointCoordinates.x, anchorPointCoordinates.y);
        }
        return anchorPoint == null ? null : new Point2D.Float(anchorPoint.x, anchorPoint.y);
    }
    public Rectangle2D.Float getBoundingBoxCoordinates() {
        if (boundingBoxCoordinates != null) {
            return new Rectangle2D.Float(boundingBoxCoordinates.x, boundingBoxCoordinates.y,
                                         boundingBoxCoordinates.width, boundingBoxCoordinates.height);
        }
        return boundingBox == null ? null
                                   : new Rectangle2D.Float(boundingBox.x, boundingBox.y, boundingBox.width,
                                                           boundingBox.height);
    }

    public void setUnformattedTextValue(String text) { unformattedTextValue = text; }
    public void setAnchorPointVisibility(boolean visible) { anchorPointVisibility = visible; }
    public void setAnchorPointAnnotationUnits(String units) { anchorPointAnnotationUnits = units; }
    public void setBoundingBoxAnnotationUnits(String units) { boundingBoxAnnotationUnits = units; }
    public void setBoundingBoxTextHorizontalJustification(String justification) {
        boundingBoxTextHorizontalJustification = justification;
    }
    public void setAnchorPoint(float x, float y) {
        anchorPointCoordinates = new Point2D.Float(x, y);
        anchorPoint = new Point(Math.round(x), Math.round(y));
    }
    public void setBoundingBoxCoordinates(float x, float y, float width, float height) {
        boundingBoxCoordinates = new Rectangle2D.Float(x, y, width, height);
        boundingBox = new Rectangle(Math.round(x), Math.round(y), Math.round(width), Math.round(height));
    }

    @Override
    public String toString() {
        return "text \"" + unformattedTextValue + "\" " + getBoundingBoxCoordinates() + " " + boundingBoxAnnotationUnits
            + " " + boundingBoxTextHorizontalJustification + " " + getAnchorPoint() + " " + anchorPointAnnotationUnits
            + " " + anchorPointVisibility;
    }
}
