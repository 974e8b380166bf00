#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/HandleTable.h"

#include <memory>

namespace gdi {

// Shared steps of the drawing calls: finding a device context by handle (setting the last error when
// there is none) and turning colours into the inks of its bitmap.
class GdiContext {
public:
    static std::shared_ptr<DeviceContext> find(HDC hdc);
    // Largest box coordinate the curve calls accept (their exact arithmetic needs the headroom).
    static constexpr long long maxCurveCoordinate = 1LL << 30;
};

} // namespace gdi
