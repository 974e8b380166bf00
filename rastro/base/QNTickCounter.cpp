/*
 * Times intervals between readings of the steady clock, kept as integer nanosecond counts and
 * turned into seconds at each lap. Both kinds of lap go through lapTo, which ends by making the
 * current reading the previous one, so successive intervals join without gap or overlap.
 */
#include "rastro/base/QNTickCounter.h"

#include <chrono>

namespace {

// Counts of the monotonic clock, in nanoseconds.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t kFrequency = 1000000000;

} // namespace

QNTickCounter::QNTickCounter()
    : itsCurrentCount(Now()), itsPreviousCount(itsCurrentCount), itsFrequency(kFrequency), itsLastInterval(0.0),
      itsTotalSeconds(0.0) {}

QNTickCounter::~QNTickCounter() = default;

void QNTickCounter::restart(double seconds) {
    itsLastInterval = seconds;
    itsTotalSeconds = seconds;
    itsCurrentCount = Now();
    itsPreviousCount = itsCurrentCount;
}

void QNTickCounter::reset() { restart(0.0); }

void QNTickCounter::lapTo(std::int64_t count) {
    itsCurrentCount = count;
    // The counts are subtracted as integers before the division: 2500000000 - 1000000000 over
    // 1000000000 gives 1.5 seconds. A reading older than the previous one, possible through lapAt,
    // gives a negative interval.
    itsLastInterval = static_cast<double>(itsCurrentCount - itsPreviousCount) / static_cast<double>(itsFrequency);
    itsTotalSeconds += itsLastInterval;
    itsPreviousCount = itsCurrentCount;
}

void QNTickCounter::lap() { lapTo(Now()); }

void QNTickCounter::lapAt(const QNTickCounter& other) { lapTo(other.itsCurrentCount); }

double QNTickCounter::getElapsedMilliseconds() {
    lap();
    return itsLastInterval * 1000.0;
}

double QNTickCounter::getTotalSeconds() const { return itsTotalSeconds; }
