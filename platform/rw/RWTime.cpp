/*
 * Converts between the stored second count and broken-down fields or text, leaving calendar work
 * to the RWZone given. Readers test isValid() first, so an invalid time yields zeros or an empty
 * string.
 */
#include "platform/rw/RWTime.h"

#include <cstring>
#include <ostream>

RWTime::RWTime() : itsSeconds(static_cast<std::int64_t>(std::time(nullptr))) {}

// The count starts as kInvalid and is replaced only when combine() succeeds.
RWTime::RWTime(const struct tm* t, const RWZone& zone) : itsSeconds(kInvalid) {
    std::time_t s;
    if (zone.combine(t, &s))
        itsSeconds = static_cast<std::int64_t>(s);
}

void RWTime::extract(struct tm* out, const RWZone& zone) const {
    if (!out)
        return;
    // hour() and minute() read their struct without a check, so they rely on this zeroing.
    if (!isValid() || !zone.breakDown(seconds(), out))
        std::memset(out, 0, sizeof *out);
}

unsigned RWTime::hour(const RWZone& zone) const {
    struct tm t;
    extract(&t, zone);
    return static_cast<unsigned>(t.tm_hour);
}

unsigned RWTime::minute(const RWZone& zone) const {
    struct tm t;
    extract(&t, zone);
    return static_cast<unsigned>(t.tm_min);
}

unsigned RWTime::second() const {
    if (!isValid())
        return 0;
    // The remainder takes the sign of the count: -1 % 60 is -1, and adding 60 gives 59.
    std::int64_t s = itsSeconds % 60;
    return static_cast<unsigned>(s < 0 ? s + 60 : s);
}

RWCString RWTime::asString(const char* format, const RWZone& zone, const RWLocale& locale) const {
    struct tm t;
    if (!isValid() || !zone.breakDown(seconds(), &t))
        return RWCString();
    return locale.asString(&t, format ? format : "%Y-%m-%d %H:%M:%S");
}

RWCString RWTime::asString(char format, const RWZone& zone, const RWLocale& locale) const {
    const char pattern[3] = {'%', format, '\0'};
    return asString(pattern, zone, locale);
}

std::ostream& operator<<(std::ostream& out, const RWTime& t) { return out << t.asString(); }
