package com.quorin.renderer.presentation;

import java.awt.Point;

/** The 3D cursor: a cross hair of four lines, or an icon of 32-bit ARGB pixels at a location. */
public class ThreeDCursorIcon {
    public boolean crossHair;
    public Point topLineStartPoint;
    public Point topLineEndPoint;
    public Point bottomLineStartPoint;
    public Point bottomLineEndPoint;
    public Point leftLineStartPoint;
    public Point leftLineEndPoint;
    public Point rightLineStartPoint;
    public Point rightLineEndPoint;
    public int width;
    public int height;
    public String iconName;
    public int[] pixelData;
    public Point location;

    public boolean isCrossHair() { return crossHair; }
    public Point getTopLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(topLineStartPoint, overlay); }
    public Point getTopLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(topLineEndPoint, overlay); }
    public Point getBottomLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(bottomLineStartPoint, overlay); }
    public Point getBottomLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(bottomLineEndPoint, overlay); }
    public Point getLeftLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(leftLineStartPoint, overlay); }
    public Point getLeftLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(leftLineEndPoint, overlay); }
    public Point getRightLineStartPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(rightLineStartPoint, overlay); }
    public Point getRightLineEndPoint(IPSOverlayInterface overlay) { return OverlayMapping.map(rightLineEndPoint, overlay); }
    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public String getIconName() { return iconName; }
    public int[] getPixelData() { return pixelData; }
    public Point getThreeDCursorLocation(IPSOverlayInterface overlay) { return OverlayMapping.map(location, overlay); }
}
