/*
 * Formats the glass for log lines; interpolation and invert are not part of the text.
 */
#include "rastro/glass/QNMagnifyGlass.h"

#include "rastro/base/QNFormat.h"

RWCString QNMagnifyGlass::toString() const {
    char text[256];
    QNFormat::print(
        text, sizeof text,
        "XOffset = %d YOffset = %d Size = %d ZoomFactor = %f Type = %d BoundingRect(left = %d, top = %d, "
        "right = %d bottom = %d",
        xOffset, yOffset, size, zoomFactor, type, left, top, right, bottom);
    return RWCString(text);
}
