#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

// Pixel coordinates made from what Java hands over: sums in 64 bits and values beyond the int range stopped
// at its ends, so that no coordinate arithmetic overflows whatever the Java side answers.
class QNCoordinate {
public:
    QNCoordinate() = delete;

    static int clamp(std::int64_t value) {
        return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    // value + offset, kept in range.
    static int offset(int value, std::int64_t offset) { return clamp(static_cast<std::int64_t>(value) + offset); }
    // Truncated toward zero and kept in range; a value that is not a number gives 0.
    static int truncate(double value) {
        if (!(value == value))
            return 0;
        if (value <= static_cast<double>(INT_MIN))
            return INT_MIN;
        if (value >= static_cast<double>(INT_MAX))
            return INT_MAX;
        return static_cast<int>(std::trunc(value));
    }
    // from + (to - from) / 2, the division truncating toward zero.
    static int middle(int from, int to) {
        return clamp(from + (static_cast<std::int64_t>(to) - from) / 2);
    }
};
