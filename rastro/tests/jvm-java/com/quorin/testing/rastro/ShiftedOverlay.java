package com.quorin.testing.rastro;

import com.quorin.renderer.presentation.IPSOverlayInterface;
import java.awt.Point;
import java.awt.Rectangle;

/** An overlay interface whose display is the image moved by (dx, dy) and scaled by a whole factor. */
public class ShiftedOverlay implements IPSOverlayInterface {
    private final int dx;
    private final int dy;
    private final int scale;

    public ShiftedOverlay(int dx, int dy, int scale) {
        this.dx = dx;
        this.dy = dy;
        this.scale = scale;
    }

    @Override
    public Point toDisplay(Point imagePoint) {
        return new Point(imagePoint.x * scale + dx, imagePoint.y * scale + dy);
    }

    @Override
    public Rectangle toDisplay(Rectangle imageBounds) {
        return new Rectangle(imageBounds.x * scale + dx, imageBounds.y * scale + dy, imageBounds.width * scale,
                             imageBounds.height * scale);
    }
}
