#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

// Conversions to int that never leave its range: values beyond it stop at its ends, a double that is not
// a number gives 0.
inline int ClampedInt(double value) {
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

inline int ClampedInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Truncation toward zero, kept in range.
inline int Truncated(double value) { return ClampedInt(std::trunc(value)); }
