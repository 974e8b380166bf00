package com.quorin.renderer.presentation;

import java.awt.Point;
import java.awt.Rectangle;

/**
 * Maps the image's coordinates to those of the rendered output. The renderer hands it back to the
 * annotation getters, which answer in display coordinates; a getter given none answers in image
 * coordinates.
 */
public interface IPSOverlayInterface {
    Point toDisplay(Point imagePoint);

    Rectangle toDisplay(Rectangle imageBounds);

    /**
     * Maps x, y pairs of image coordinates (a trailing odd value is copied as it is). By default each pair goes
     * through {@link #toDisplay(Point)} rounded to whole pixels; a mapping that keeps fractions overrides it.
     */
    default float[] toDisplay(float[] imageCoordinates) {
        float[] display = imageCoordinates.clone();
        for (int i = 0; i + 1 < display.length; i += 2) {
            Point mapped = toDisplay(new Point(Math.round(display[i]), Math.round(display[i + 1])));
            display[i] = mapped.x;
            display[i + 1] = mapped.y;
        }
        return display;
    }
}
