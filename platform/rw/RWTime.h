#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWLocale.h"
#include "platform/rw/RWZone.h"

#include <cstdint>
#include <ctime>
#include <iosfwd>

// A moment to the second, held as seconds since 1970-01-01 00:00:00 UTC. Broken-down times and texts
// are given in a zone (local unless told otherwise). A time built from an impossible calendar time
// is invalid: it formats as the empty string and compares below every valid time.
class RWTime {
public:
    // The current time.
    RWTime();
    explicit RWTime(std::time_t secondsSince1970) : itsSeconds(static_cast<std::int64_t>(secondsSince1970)) {}
    // The moment a broken-down time names in the zone (fields out of range are normalised).
    RWTime(const struct tm* t, const RWZone& zone = RWZone::local());

    static RWTime now() { return RWTime(); }
    static RWTime currentTime() { return RWTime(); }

    bool isValid() const { return itsSeconds != kInvalid; }
    // Seconds since 1970 (UTC).
    std::time_t seconds() const { return static_cast<std::time_t>(itsSeconds); }

    // The broken-down time in the zone; all fields 0 for an invalid time.
    void extract(struct tm* out, const RWZone& zone = RWZone::local()) const;
    unsigned hour(const RWZone& zone = RWZone::local()) const;
    unsigned minute(const RWZone& zone = RWZone::local()) const;
    unsigned second() const;
    unsigned hourGMT() const { return hour(RWZone::utc()); }
    unsigned minuteGMT() const { return minute(RWZone::utc()); }

    // Text of the time in the zone with a strftime pattern; with no pattern "%Y-%m-%d %H:%M:%S"
    // (the form the inserter writes).
    RWCString asString(const char* format = nullptr, const RWZone& zone = RWZone::local(),
                       const RWLocale& locale = RWLocale::global()) const;
    // Text of one strftime conversion ('Y', 'm', 'H', ...).
    RWCString asString(char format, const RWZone& zone = RWZone::local(),
                       const RWLocale& locale = RWLocale::global()) const;

    unsigned hash() const { return static_cast<unsigned>(itsSeconds ^ (itsSeconds >> 32)); }
    static unsigned hash(const RWTime& t) { return t.hash(); }

    // Moving an invalid time, or past the representable range, gives an invalid time.
    RWTime& operator+=(long s) {
        if (isValid() && __builtin_add_overflow(itsSeconds, static_cast<std::int64_t>(s), &itsSeconds))
            itsSeconds = kInvalid;
        return *this;
    }
    RWTime& operator-=(long s) {
        if (isValid() && __builtin_sub_overflow(itsSeconds, static_cast<std::int64_t>(s), &itsSeconds))
            itsSeconds = kInvalid;
        return *this;
    }
    RWTime& operator++() { return *this += 1; }
    RWTime& operator--() { return *this -= 1; }

    friend bool operator==(const RWTime& a, const RWTime& b) { return a.itsSeconds == b.itsSeconds; }
    friend bool operator!=(const RWTime& a, const RWTime& b) { return a.itsSeconds != b.itsSeconds; }
    friend bool operator<(const RWTime& a, const RWTime& b) { return a.itsSeconds < b.itsSeconds; }
    friend bool operator>(const RWTime& a, const RWTime& b) { return a.itsSeconds > b.itsSeconds; }
    friend bool operator<=(const RWTime& a, const RWTime& b) { return a.itsSeconds <= b.itsSeconds; }
    friend bool operator>=(const RWTime& a, const RWTime& b) { return a.itsSeconds >= b.itsSeconds; }
    friend RWTime operator+(RWTime t, long s) { return t += s; }
    friend RWTime operator-(RWTime t, long s) { return t -= s; }

private:
    static constexpr std::int64_t kInvalid = INT64_MIN;

    std::int64_t itsSeconds;
};

// Writes the local time as asString() gives it.
std::ostream& operator<<(std::ostream& out, const RWTime& t);
