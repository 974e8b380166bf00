#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Pen.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

// The drawing state of a device context and the objects selected into it. A memory device context
// draws into its selected bitmap; the screen context is a 24-bit device without pixels, on which drawing
// succeeds and changes nothing.
class DeviceContext : public GdiObject {
public:
    template <typename T> struct Selected {
        void* handle = nullptr;
        std::shared_ptr<T> object;
    };
    // Pixels recorded by text drawn while a path is open.
    struct PathRun {
        std::int64_t y, left, right;
    };
    enum class PathState { None, Open, Closed };

    explicit DeviceContext(bool screen) : GdiObject(ObjectKind::DeviceContext), screen(screen) {}

    // The bitmap to draw into, or null (screen, or the read-only default bitmap).
    Bitmap* target() const { return bitmap.object && !bitmap.object->readOnly ? bitmap.object.get() : nullptr; }

    const bool screen;
    Selected<Bitmap> bitmap;
    Selected<Pen> pen;
    Selected<Brush> brush;
    Selected<Font> font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    int mix = R2_COPYPEN;
    std::int64_t x = 0, y = 0; // current position
    std::int64_t stylePhase = 0;
    PathState pathState = PathState::None;
    std::vector<PathRun> path;
};

} // namespace gdi
