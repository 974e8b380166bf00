#pragma once

#include <cstdint>

namespace tergum {

// A straight stretch of a skin line: its end points and its length rounded as trunc(length + 0.5).
struct StraightSegment {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    std::int32_t length = 0;
};

} // namespace tergum
