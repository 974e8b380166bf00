#pragma once

#include "platform/rw/RWCString.h"

// The magnifier as the renderer processes it: the glass area, the origin and width the magnified copy is
// made for, the zoom, the shape (0 circular, 1 rectangular), the interpolation of the zoom (2, linear) and
// whether the copy is inverted.
struct QNMagnifyGlass {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int xOffset = 0;
    int yOffset = 0;
    int size = 0;
    double zoomFactor = 0.0;
    int type = 0;
    int interpolation = 2;
    bool invert = false;

    // The text form of log lines: "XOffset = %d YOffset = %d Size = %d ZoomFactor = %f Type = %d
    // BoundingRect(left = %d, top = %d, right = %d bottom = %d".
    RWCString toString() const;
};
