/*
 * Checks the conversion between second counts and calendar text or broken-down fields, in UTC and
 * in a local zone pinned by the fixture. The fixture sets TZ before each time test and puts the
 * old state back afterwards, so the expected local strings hold on a machine in any zone. The time
 * tests go both ways, from seconds to text and from fields to seconds, then cover ordering and the
 * end of the range. The locale test runs without the fixture because its results depend on no
 * zone.
 */
#include "platform/rw/RWLocale.h"
#include "platform/rw/RWTime.h"
#include "platform/rw/RWZone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

namespace {

// Runs the test in a fixed local zone, five and a half hours east of UTC, without tz data files.
class RWTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one are different states, so whether it was set is kept apart
        // from its text.
        itsHadTz = tz != nullptr;
        // The text is copied because the setenv below may invalidate the pointer from getenv.
        if (tz)
            itsOldTz = tz;
        // POSIX counts offsets west of UTC as positive, so the minus sign puts this zone to the
        // east.
        setenv("TZ", "XST-05:30", 1);
        tzset();
    }
    void TearDown() override {
        if (itsHadTz)
            setenv("TZ", itsOldTz.c_str(), 1);
        else
            unsetenv("TZ");
        // Without this call the C library could go on using the test zone after the variable is
        // restored.
        tzset();
    }

private:
    bool itsHadTz = false;
    std::string itsOldTz;
};

TEST_F(RWTimeTest, FormatsInLocalAndUtcZones) {
    struct Case {
        std::time_t seconds;
        const char* utc;
        const char* local;
    } cases[] = {
        {0, "1970-01-01 00:00:00", "1970-01-01 05:30:00"},
        {-1, "1969-12-31 23:59:59", "1970-01-01 05:29:59"},
        {951868799, "2000-02-29 23:59:59", "2000-03-01 05:29:59"},
        {1700000000, "2023-11-14 22:13:20", "2023-11-15 03:43:20"},
    };
    for (const auto& c : cases) {
        RWTime t(c.seconds);
        EXPECT_EQ(t.asString(nullptr, RWZone::utc()), c.utc);
        EXPECT_EQ(t.asString(), c.local);
        std::ostringstream out;
        out << t;  // the inserter writes the local form
        EXPECT_EQ(out.str(), c.local);
    }
    RWTime t(1700000000);
    EXPECT_EQ(t.asString("%Y%m%d", RWZone::local()), "20231115");
    EXPECT_EQ(t.asString("%H%M%S", RWZone::utc()), "221320");
    EXPECT_EQ(t.asString('Y'), "2023");
    EXPECT_EQ(t.hour(), 3u);
    EXPECT_EQ(t.minute(), 43u);
    EXPECT_EQ(t.hourGMT(), 22u);
    EXPECT_EQ(t.minuteGMT(), 13u);
    EXPECT_EQ(t.second(), 20u);
    // One second before the epoch is 23:59:59, so the field must wrap to 59 and not come out as
    // -1.
    EXPECT_EQ(RWTime(-1).second(), 59u);
    // The offset counts seconds west of UTC: 5.5 hours times 3600 is 19800, negative for an
    // eastern zone.
    EXPECT_EQ(RWZone::local().timeZoneOffset(0), -19800);
    EXPECT_EQ(RWZone::utc().timeZoneOffset(0), 0);
}

TEST_F(RWTimeTest, BuildsFromBrokenDownTimeInEitherZone) {
    struct tm tm = {};
    tm.tm_year = 2023 - 1900;
    tm.tm_mon = 10;
    tm.tm_mday = 14;
    tm.tm_hour = 22;
    tm.tm_min = 13;
    tm.tm_sec = 20;
    EXPECT_EQ(RWTime(&tm, RWZone::utc()).seconds(), 1700000000);
    // The same fields read as local time name an earlier instant, 16:43:20 UTC.
    EXPECT_EQ(RWTime(&tm, RWZone::local()).seconds(), 1700000000 - 19800);

    // Round trip through extract in both zones.
    RWTime t(1234567890);
    for (const RWZone* z : {&RWZone::utc(), &RWZone::local()}) {
        struct tm back;
        t.extract(&back, *z);
        EXPECT_EQ(RWTime(&back, *z), t);
    }

    // The second before 1970 is a valid time, not a failure.
    struct tm before = {};
    before.tm_year = 69;
    before.tm_mon = 11;
    before.tm_mday = 31;
    before.tm_hour = 23;
    before.tm_min = 59;
    before.tm_sec = 59;
    RWTime m1(&before, RWZone::utc());
    EXPECT_TRUE(m1.isValid());
    EXPECT_EQ(m1.seconds(), -1);

    // A calendar time that cannot be represented gives an invalid time with no text.
    struct tm huge = tm;
    huge.tm_year = INT_MAX;
    huge.tm_mon = 12;  // one month past the last representable year
    RWTime bad(&huge, RWZone::utc());
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(bad.asString(), "");
    EXPECT_LT(bad, m1);
    EXPECT_FALSE(RWTime(nullptr, RWZone::utc()).isValid());
    // Left uninitialised on purpose of the check below: extract has to write the fields even for
    // an invalid time.
    struct tm zero;
    bad.extract(&zero);
    EXPECT_EQ(zero.tm_year, 0);
}

TEST_F(RWTimeTest, ComparesAndMoves) {
    RWTime a(1000), b(1001);
    EXPECT_LT(a, b);
    EXPECT_EQ(a + 1, b);
    EXPECT_EQ(b - 1, a);
    EXPECT_NE(a, b);
    EXPECT_GE(b, a);
    RWTime now;
    std::time_t s = std::time(nullptr);
    EXPECT_LE(now.seconds(), s);
    EXPECT_GE(now.seconds(), s - 2);
    EXPECT_LE(RWTime::currentTime(), RWTime::now());
    // One below LONG_MAX, so adding 10 would overflow a long.
    RWTime edge(static_cast<std::time_t>(LONG_MAX - 1));
    edge += 10;  // past the range: invalid, not undefined
    EXPECT_FALSE(edge.isValid());
}

TEST(RWLocaleTest, FormatsNumbers) {
    const RWLocale& l = RWLocale::global();
    EXPECT_EQ(l.asString(-42L), "-42");
    EXPECT_EQ(l.asString(42UL), "42");
    EXPECT_EQ(l.asString(2.5, 3), "2.500");
    // 1e300 has 301 digits before the point, and zero decimals add nothing.
    EXPECT_EQ(l.asString(1e300, 0).length(), 301u);
    struct tm tm = {};
    // Years count from 1900 and months from 0, so 100 with the month left at 0 is January 2000.
    tm.tm_year = 100;
    tm.tm_mday = 1;
    EXPECT_EQ(l.asString(&tm, "%Y%m%d"), "20000101");
    EXPECT_EQ(l.asString(&tm, ""), "");
    EXPECT_EQ(l.asString(nullptr, "%Y"), "");
}

} // namespace
