package com.quorin.renderer.presentation;

import java.awt.Point;

/** An icon of 32-bit ARGB pixels laid over the image at a display position, cached by the renderer under its name. */
public class IWOverlayIcon {
    public int width;
    public int height;
    public String name;
    public Point coordinate;
    public int[] pixelData;

    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public String getName() { return name; }
    public Point getCoordinate() { return coordinate == null ? null : new Point(coordinate); }
    public int[] getPixelData() { return pixelData; }
}
