#pragma once

#include "platform/rw/RWCString.h"

#include <ctime>

// Formatting of times and numbers in the process's C locale.
class RWLocale {
public:
    static const RWLocale& global();

    // The broken-down time formatted with a strftime pattern ("%Y%m%d", "%H:%M:%S", ...).
    RWCString asString(const struct tm* t, const char* format) const;
    // The broken-down time formatted with the single strftime conversion `format` ('Y', 'H', ...).
    RWCString asString(const struct tm* t, char format) const;
    RWCString asString(long value) const;
    RWCString asString(unsigned long value) const;
    // Fixed notation with the given number of digits after the point.
    RWCString asString(double value, int precision = 6) const;

private:
    RWLocale() = default;
};
