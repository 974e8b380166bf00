#include "platform/rw/RWZone.h"

const RWZone& RWZone::local() {
    static const RWZone zone(false);
    return zone;
}

const RWZone& RWZone::utc() {
    static const RWZone zone(true);
    return zone;
}

bool RWZone::breakDown(std::time_t seconds, struct tm* out) const {
    if (!out)
        return false;
    return (itsUtc ? gmtime_r(&seconds, out) : localtime_r(&seconds, out)) != nullptr;
}

bool RWZone::combine(const struct tm* in, std::time_t* seconds) const {
    if (!in || !seconds)
        return false;
    struct tm t = *in;
    if (itsUtc) {
        t.tm_isdst = 0;
    }
    std::time_t r = itsUtc ? timegm(&t) : mktime(&t);
    // The conversion normalised t. It failed when the result does not break down to the same
    // calendar time (out of range, or -1 for an error that is not 1969-12-31 23:59:59 UTC).
    struct tm check;
    if (!breakDown(r, &check) || check.tm_year != t.tm_year || check.tm_mon != t.tm_mon ||
        check.tm_mday != t.tm_mday || check.tm_hour != t.tm_hour || check.tm_min != t.tm_min ||
        check.tm_sec != t.tm_sec)
        return false;
    *seconds = r;
    return true;
}

long RWZone::timeZoneOffset(std::time_t at) const {
    if (itsUtc)
        return 0;
    struct tm t;
    if (!localtime_r(&at, &t))
        return 0;
    return -t.tm_gmtoff;
}
