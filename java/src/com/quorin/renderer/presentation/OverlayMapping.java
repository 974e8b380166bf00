package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/** The getters' mapping: a copy in display coordinates, or in image coordinates without an overlay; null stays null. */
public final class OverlayMapping {
    private OverlayMapping() {}

    public static Point map(Point imagePoint, IPSOverlayInterface overlay) {
        if (imagePoint == null) {
            return null;
        }
        return overlay == null ? new Point(imagePoint) : overlay.toDisplay(new Point(imagePoint));
    }

    public static Rectangle map(Rectangle imageBounds, IPSOverlayInterface overlay) {
        if (imageBounds == null) {
            return null;
        }
        return overlay == null ? new Rectangle(imageBounds) : overlay.toDisplay(new Rectangle(imageBounds));
    }
}
