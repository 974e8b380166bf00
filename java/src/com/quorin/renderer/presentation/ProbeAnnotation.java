package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** The pixel probe: a cross at the probed point and its value text, both already in display coordinates. */
public class ProbeAnnotation {
    public Point probePoint;
    public Rectangle labelBoundingBox;
    public String label;
    public boolean textBackground;

    public Point getProbePoint() { return probePoint == null ? null : new Point(probePoint); }
    public Rectangle getLabelBoundingBox() { return labelBoundingBox == null ? null : new Rectangle(labelBoundingBox); }
    public String getLabel() { return label; }
    public boolean hasTextBackground() { return textBackground; }
}
