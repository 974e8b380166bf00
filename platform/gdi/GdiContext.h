#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFaults.h"
#include "platform/gdi/HandleTable.h"

#include <memory>

namespace gdi {

// Shared steps of the drawing calls: finding a device context by handle (setting the last error when
// there is none) and turning colours into the inks of its bitmap.
class GdiContext {
public:
    static std::shared_ptr<DeviceContext> find(HDC hdc);
    // True, with the last error of a system out of resources, when the test seam fails this call.
    static bool faulted(GdiFault fault);
    // Sets a drawing-state value and answers the one it replaces, or `failed` for a bad handle.
    template <typename T> static T exchange(HDC hdc, T DeviceContext::*field, T value, T failed) {
        auto dc = find(hdc);
        if (!dc)
            return failed;
        const T previous = (*dc).*field;
        (*dc).*field = value;
        return previous;
    }
    template <typename T> static T read(HDC hdc, T DeviceContext::*field, T failed) {
        auto dc = find(hdc);
        return dc ? (*dc).*field : failed;
    }
    // Largest box coordinate the curve calls accept (their exact arithmetic needs the headroom).
    static constexpr long long maxCurveCoordinate = 1LL << 30;
};

} // namespace gdi
