#pragma once

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

namespace gdi {

// A pen: style, width in pixels and colour. Widths 0 and 1 draw thin (one-pixel) lines with their style;
// wider pens are solid with round ends.
class Pen : public GdiObject {
public:
    Pen(int style, int width, COLORREF color) : GdiObject(ObjectKind::Pen), style(style), width(width), color(color) {}

    bool thin() const { return width <= 1; }
    bool invisible() const { return style == PS_NULL; }

    const int style;
    const int width;
    const COLORREF color;
};

} // namespace gdi
