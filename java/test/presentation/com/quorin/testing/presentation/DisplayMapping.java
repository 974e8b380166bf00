package com.quorin.testing.presentation;

import com.quorin.renderer.presentation.IPSOverlayInterface;
import java.awt.Point;
import java.awt.Rectangle;

/** A display that shows the image moved by (dx, dy), fractions of graphic data kept. */
public class DisplayMapping implements IPSOverlayInterface {
    private final int dx;
    private final int dy;

    public DisplayMapping(int dx, int dy) {
        this.dx = dx;
        this.dy = dy;
    }

    @Override
    public Point toDisplay(Point imagePoint) { return new Point(imagePoint.x + dx, imagePoint.y + dy); }

    @Override
    public Rectangle toDisplay(Rectangle imageBounds) {
        return new Rectangle(imageBounds.x + dx, imageBounds.y + dy, imageBounds.width, imageBounds.height);
    }

    @Override
    public float[] toDisplay(float[] imageCoordinates) {
        float[] display = imageCoordinates.clone();
        for (int i = 0; i + 1 < display.length; i += 2) {
            display[i] += dx;
            display[i + 1] += dy;
        }
        return display;
    }
}
