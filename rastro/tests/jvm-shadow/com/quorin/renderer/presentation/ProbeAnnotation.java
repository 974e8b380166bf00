package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** A viewer's probe annotation of another version: it has no hasTextBackground. */
public class ProbeAnnotation {
    public Point getProbePoint() { return new Point(1, 2); }
    public Rectangle getLabelBoundingBox() { return new Rectangle(0, 0, 10, 10); }
    public String getLabel() { return "probe"; }
}
