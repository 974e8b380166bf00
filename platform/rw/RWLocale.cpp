/*
 * Turns broken-down times and numbers into RWCString text through strftime and snprintf, so a
 * change of the C locale shows in the next call. The class has no fields, and global() hands out
 * one shared instance.
 */
#include "platform/rw/RWLocale.h"

#include <cstdio>
#include <cstring>
#include <vector>

const RWLocale& RWLocale::global() {
    static const RWLocale locale;
    return locale;
}

RWCString RWLocale::asString(const struct tm* t, const char* format) const {
    if (!t || !format || !*format)
        return RWCString();
    // strftime gives 0 both for "buffer too small" and for an empty result: grow a few times, then
    // take the empty result as real.
    size_t size = 64 + 4 * std::strlen(format);
    // For "%Y" the buffer sizes run 72, 288, 1152 and so on, up to 73728 bytes.
    for (int attempt = 0; attempt < 6; ++attempt, size *= 4) {
        std::vector<char> buf(size);
        size_t n = std::strftime(buf.data(), buf.size(), format, t);
        if (n > 0)
            return RWCString(buf.data(), n);
    }
    return RWCString();
}

RWCString RWLocale::asString(const struct tm* t, char format) const {
    const char pattern[3] = {'%', format, '\0'};
    return asString(t, pattern);
}

RWCString RWLocale::asString(long value) const {
    // A 64-bit long takes at most 20 characters plus the terminator.
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%ld", value);
    return RWCString(buf, static_cast<size_t>(n));
}

RWCString RWLocale::asString(unsigned long value) const {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%lu", value);
    return RWCString(buf, static_cast<size_t>(n));
}

RWCString RWLocale::asString(double value, int precision) const {
    if (precision < 0)
        precision = 0;
    if (precision > 60)
        precision = 60;
    // This call only measures: 3.14159 at precision 2 gives 4, and the buffer adds a byte for the
    // terminator.
    int n = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (n <= 0)
        return RWCString();
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), "%.*f", precision, value);
    return RWCString(buf.data(), static_cast<size_t>(n));
}
