#pragma once

#include "platform/canvas/CanvasImage.h"

// The place of a Java canvas in its parent: x, y, width, height.
struct CanvasBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A canvas's drawing surface while it is locked for drawing: the renderer composes what it paints into
// one picture and puts it at a position of the canvas, which converts it to the display's pixel layout.
// Coordinates are the canvas's own ((0, 0) is its top-left corner); what falls outside the canvas is cut.
class CanvasSurface {
public:
    virtual ~CanvasSurface() = default;

    virtual CanvasBounds bounds() const = 0;
    // Puts the picture with its top-left corner at (x, y); false when the display refused it.
    virtual bool putImage(const CanvasImage& image, int x, int y) = 0;
};
