#pragma once

#include <cstdint>

#include "rastro/base/ClampedInt.h"

// Pixel coordinates made from what Java hands over: sums in 64 bits and values beyond the int range stopped
// at its ends, so that no coordinate arithmetic overflows whatever the Java side answers.
class QNCoordinate {
public:
    QNCoordinate() = delete;

    static int clamp(std::int64_t value) { return ClampedInt(value); }
    // value + offset, kept in range.
    static int offset(int value, std::int64_t offset) { return clamp(static_cast<std::int64_t>(value) + offset); }
    // Truncated toward zero and kept in range; a value that is not a number gives 0.
    static int truncate(double value) { return Truncated(value); }
    // from + (to - from) / 2, the division truncating toward zero.
    static int middle(int from, int to) {
        return clamp(from + (static_cast<std::int64_t>(to) - from) / 2);
    }
};
