package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** A text object of a softcopy presentation state: a text in a box, with an optional anchor point. */
public class TextObject {
    public String unformattedTextValue;
    public boolean anchorPointVisibility;
    public Rectangle boundingBox;
    public Point anchorPoint;

    public String getUnformattedTextValue() { return unformattedTextValue; }
    public boolean getAnchorPointVisibility() { return anchorPointVisibility; }
    public Rectangle getBoundingBox(IPSOverlayInterface overlay) { return OverlayMapping.map(boundingBox, overlay); }
    public Point getAnchorPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(anchorPoint, overlay); }
}
