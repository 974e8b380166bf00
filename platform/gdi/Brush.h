#pragma once

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

namespace gdi {

// A solid brush, or the hollow brush that paints nothing.
class Brush : public GdiObject {
public:
    Brush(bool hollow, COLORREF color) : GdiObject(ObjectKind::Brush), hollow(hollow), color(color) {}

    const bool hollow;
    const COLORREF color;
};

} // namespace gdi
