#pragma once

#include <X11/Xlib.h>

#include "platform/canvas/CanvasSurface.h"

// The drawing surface of a Java canvas on an X11 display, as the AWT native interface hands it out while
// the surface is locked: pictures are converted to the pixel layout of the canvas's visual and put with
// XPutImage. The caller holds the surface's lock (and with it AWT's lock of the display) while it draws.
class X11CanvasSurface : public CanvasSurface {
public:
    X11CanvasSurface(Display* display, Drawable drawable, VisualID visual, int depth, const CanvasBounds& bounds);

    CanvasBounds bounds() const override { return itsBounds; }
    // Cut to the canvas; false when the visual is unknown, not a true-colour or direct-colour one of 16, 24
    // or 32 bits a pixel, or when the image memory cannot be had.
    bool putImage(const CanvasImage& image, int x, int y) override;

private:
    Display* itsDisplay;
    Drawable itsDrawable;
    VisualID itsVisualID;
    int itsDepth;
    CanvasBounds itsBounds;
};
