#pragma once

#include <ctime>

// A time zone: the process's local zone (as TZ sets it) or UTC.
class RWZone {
public:
    static const RWZone& local();
    static const RWZone& utc();

    bool isUtc() const { return itsUtc; }

    // Broken-down time of `seconds` since 1970 in this zone; false when it cannot be represented.
    bool breakDown(std::time_t seconds, struct tm* out) const;
    // Seconds since 1970 of a broken-down time in this zone (fields out of range are normalised);
    // false when it cannot be represented.
    bool combine(const struct tm* in, std::time_t* seconds) const;
    // Seconds west of UTC at the given moment (0 for UTC).
    long timeZoneOffset(std::time_t at) const;

private:
    explicit RWZone(bool utc) : itsUtc(utc) {}

    bool itsUtc;
};
