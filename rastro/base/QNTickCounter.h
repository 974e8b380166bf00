#pragma once

#include <cstdint>

// A stopwatch over the monotonic clock. lap() measures the time since the previous reading and adds it to
// a running total; restart() and reset() set both to a given value. One counter belongs to one thread.
class QNTickCounter {
public:
    QNTickCounter();
    virtual ~QNTickCounter();

    void restart(double seconds);
    void reset();
    void lap();
    // As lap(), with the other counter's latest reading taken as the current one.
    void lapAt(const QNTickCounter& other);
    // lap(), then the last interval in milliseconds.
    double getElapsedMilliseconds();
    double getTotalSeconds() const;

private:
    void lapTo(std::int64_t count);

    std::int64_t itsCurrentCount;
    std::int64_t itsPreviousCount;
    std::int64_t itsFrequency;
    double itsLastInterval;
    double itsTotalSeconds;
};
