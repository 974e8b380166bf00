/*
 * Checks the sequence behind unique timestamps, then the process-wide timestamps and the message
 * identifiers. A timestamp is the time in seconds times 65536 plus a counter for calls within that
 * second, so values stay unique as long as a second is never reused with the same counter. The
 * sequence tests inject a clock and a sleep function that share global variables, which lets them
 * exhaust a second or set the clock back without real waiting. The remaining tests use the real
 * clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/foundation/TimestampSequence.h"
#include "tagcore/foundation/UniqueTimestamp.h"

namespace {

// A clock that the test sets; each sleep moves it on by the time slept when asked to.
uint64_t gNow = 0;
bool gSleepAdvances = true;
unsigned long gSlept = 0;
uint64_t FakeClock() { return gNow; }
// The clock counts whole seconds, so a sleep of 1000 moves it by one and a shorter sleep by none.
void FakeSleep(unsigned long ms) {
    gSlept += ms;
    if (gSleepAdvances)
        gNow += ms / 1000;
}

class TimestampSequenceTest : public ::testing::Test {
protected:
    // The clock state is global and would carry over between tests run in one process, so it is
    // set afresh here.
    void SetUp() override {
        gNow = 1000000;
        gSleepAdvances = true;
        gSlept = 0;
    }
    TimestampSequence seq{&FakeClock, &FakeSleep};
};

TEST_F(TimestampSequenceTest, NumbersCallsWithinASecondAndRestartsInTheNext) {
    const uint64_t t = gNow;
    EXPECT_EQ(seq.Next(), t * 65536);
    EXPECT_EQ(seq.Next(), t * 65536 + 1);
    EXPECT_EQ(seq.Next(), t * 65536 + 2);
    gNow = t + 1;
    EXPECT_EQ(seq.Next(), (t + 1) * 65536);
    gNow = t + 5;
    EXPECT_EQ(seq.Next(), (t + 5) * 65536);
    EXPECT_EQ(gSlept, 0u);
}

TEST_F(TimestampSequenceTest, The65537thCallOfASecondWaitsForTheNextSecond) {
    const uint64_t t = gNow;
    uint64_t last = 0;
    // These calls use up counters 0 to 65535. One more would carry into the seconds part and equal
    // the first value of the next second.
    for (int i = 0; i < 65536; ++i)
        last = seq.Next();
    EXPECT_EQ(last, t * 65536 + 65535);
    EXPECT_EQ(gSlept, 0u);
    EXPECT_EQ(seq.Next(), (t + 1) * 65536);
    EXPECT_EQ(gSlept, 1000u);
}

TEST_F(TimestampSequenceTest, AClockSetBackALittleIsWaitedFor) {
    const uint64_t t = gNow;
    EXPECT_EQ(seq.Next(), t * 65536);
    // The second t has been used already, so the sequence waits until t + 1: from t - 50 that is
    // 51 seconds.
    gNow = t - 50;
    EXPECT_EQ(seq.Next(), (t + 1) * 65536);
    EXPECT_EQ(gSlept, 51u * 1000);
}

TEST_F(TimestampSequenceTest, AClockSetBackFarThrowsOnceThenStartsFromTheNewTime) {
    const uint64_t t = gNow;
    // The two calls leave the counter at 1, the number expected in the exception's message.
    seq.Next();
    seq.Next();
    gNow = t - 101;
    try {
        seq.Next();
        FAIL() << "expected TCRuntimeException";
    } catch (const TCRuntimeException& e) {
        EXPECT_STREQ(e.why(), ("UniqueTimestamp::GetTimeStamp: Clock went backwards. Now = " + std::to_string(t - 101) +
                               " Last Time = " + std::to_string(t) + " Counter = 1")
                                  .c_str());
    }
    // The counter kept its value; the sequence goes on from the new time.
    EXPECT_EQ(seq.Next(), (t - 101) * 65536 + 2);
    gNow = t - 100;
    EXPECT_EQ(seq.Next(), (t - 100) * 65536);
}

TEST(UniqueTimestamp, UniqueAndIncreasingAcrossEightThreads) {
    const int kThreads = 8, kPerThread = 2000; // well below 65536 per second
    // The outer vector has its full size before the threads start, and each thread appends to its
    // own entry, so no lock is needed.
    std::vector<std::vector<uint64_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            seen[i].reserve(kPerThread);
            for (int n = 0; n < kPerThread; ++n)
                seen[i].push_back(UniqueTimestamp::GetTimestamp());
        });
    for (auto& t : threads)
        t.join();
    std::vector<uint64_t> all;
    for (auto& v : seen) {
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end()) << "strictly increasing within a thread";
        all.insert(all.end(), v.begin(), v.end());
    }
    // Sorting the merged values puts equal ones side by side, where adjacent_find can see a
    // duplicate issued to two threads.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no timestamp issued twice";
    uint64_t now = UniqueTimestamp::CurrentTimeSeconds();
    // Shifting by 16 drops the counter and leaves the seconds. No stamp may lie in the future, and
    // 60 seconds leave room for a slow run.
    EXPECT_LE(all.back() >> 16, now);
    EXPECT_GE(all.front() >> 16, now - 60);
}

TEST(UniqueTimestamp, StringIsTheDecimalTimestampAndTimesAgree) {
    uint64_t before = UniqueTimestamp::GetTimestamp();
    RWCString text = UniqueTimestamp::GetTimestampString();
    uint64_t value = std::stoull(text.std());
    EXPECT_EQ(std::to_string(value), text.std());
    EXPECT_GT(value, before);
    uint64_t ms = UniqueTimestamp::CurrentTimeMillis();
    uint64_t s = UniqueTimestamp::CurrentTimeSeconds();
    // The milliseconds are taken first, so their second cannot be later than s; the 2 below allows
    // for a second turning in between.
    EXPECT_LE(ms / 1000, s);
    EXPECT_GE(ms / 1000 + 2, s);
}

TEST(GetNextMessageID, StartsAtOneAndWrapsToZeroOnThe65536thCall) {
    // Each test runs in a process of its own: this is the first identifier of the process.
    EXPECT_EQ(GetNextMessageID(), 1);
    unsigned short id = 1;
    // The identifier has 16 bits: call 65535 returns 65535 and the next one wraps to 0.
    for (int call = 2; call <= 65536; ++call)
        id = GetNextMessageID();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(GetNextMessageID(), 1);
}

} // namespace
