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
}
