/*
 * Exercises the locks, the semaphore, the condition and the high-resolution timer with real
 * threads and real time. Helper threads store what a call returned, and the main thread reads it
 * after a join or through an atomic. Plain flags shared with a waiter change only while the
 * condition's own lock is held, and getting that lock also tells the main thread that the waiter
 * has reached its wait. Lower time limits sit slightly under the time asked and upper limits far
 * above it, so a loaded machine does not fail a test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tagcore/foundation/Condition.h"
#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"
#include "tagcore/foundation/HighResTimer.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/Semaphore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so 49.9 ms reads as 49, and the lower limits in the tests must leave
// room for that. The steady clock does not jump when the system time is set.
long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits (briefly polling) until pred holds; fails the test after 5 s.
template <class Pred> void WaitUntil(Pred pred) {
    auto start = Clock::now();
    while (!pred()) {
        // A failed ASSERT returns from this helper only, so the calling test carries on once the
        // failure is recorded.
        ASSERT_LT(MillisecondsSince(start), 5000) << "condition not reached";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Follows the number of holds: Lock and TryLock make two, the first Unlock leaves one, the second
// none, and a third Unlock returns 0.
TEST(Mutex, IsReentrantAndRefusesOtherThreadsUntilFullyReleased) {
    Mutex m;
    ASSERT_EQ(m.Lock(), 1);
    EXPECT_EQ(m.TryLock(), 1); // the owner takes it again
    int fromOther = -1;
    // The immediate join makes the other thread's write visible before the check, so a plain int
    // is enough.
    std::thread([&] { fromOther = m.TryLock(); }).join();
    EXPECT_EQ(fromOther, 0);
    EXPECT_EQ(m.Unlock(), 1);
    std::thread([&] { fromOther = m.TryLock(); }).join();
    EXPECT_EQ(fromOther, 0) << "still held once";
    EXPECT_EQ(m.Unlock(), 1);
    EXPECT_EQ(m.Unlock(), 0) << "not held any more";
}

TEST(Mutex, UnlockByAThreadThatDoesNotHoldItFails) {
    Mutex m;
    ASSERT_EQ(m.Lock(), 1);
    int result = -1;
    std::thread([&] { result = m.Unlock(); }).join();
    EXPECT_EQ(result, 0);
    // The refused call from the other thread must have left the owner's hold in place.
    EXPECT_EQ(m.Unlock(), 1);
}

TEST(Mutex, AbandonedByAnEndedOwnerCountsAsTaken) {
    Mutex m;
    std::thread([&] { ASSERT_EQ(m.Lock(), 1); }).join(); // ends holding it
    EXPECT_EQ(m.Lock(), 1);
    EXPECT_EQ(m.Unlock(), 1);
    EXPECT_EQ(m.TryLock(), 1);
    EXPECT_EQ(m.Unlock(), 1);
}

TEST(MutexWhileInScope, HoldsForTheScopeOnly) {
    Mutex m;
    {
        MutexWhileInScope hold(m);
        EXPECT_TRUE(hold.IsHeld());
        int other = -1;
        std::thread([&] { other = m.TryLock(); }).join();
        EXPECT_EQ(other, 0);
    }
    int other = -1;
    std::thread([&] {
        other = m.TryLock();
        // Released in the thread that took it, because a thread that ends while holding the mutex
        // leaves it abandoned.
        m.Unlock();
    }).join();
    EXPECT_EQ(other, 1);
}

TEST(Semaphore, HoldsAtMostOnePermit) {
    Semaphore s;
    // V returns 0 when it refuses a release; P returns 0 when it takes a permit and 1 when none
    // comes in time.
    EXPECT_EQ(s.V(2), 0) << "two permits pass the maximum";
    EXPECT_EQ(s.V(0), 0);
    EXPECT_EQ(s.V(-1), 0);
    EXPECT_EQ(s.P(0), 1) << "failed releases left no permit";
    EXPECT_NE(s.V(1), 0);
    EXPECT_EQ(s.V(1), 0) << "already holds its one permit";
    EXPECT_EQ(s.P(0), 0);
    EXPECT_EQ(s.P(0), 1);
}

TEST(Semaphore, TimedWaitTimesOutAfterAboutTheTimeAsked) {
    Semaphore s;
    auto start = Clock::now();
    EXPECT_EQ(s.P(50), 1);
    long waited = MillisecondsSince(start);
    EXPECT_GE(waited, 45);
    EXPECT_LT(waited, 2000);
}

TEST(Semaphore, WaitEndsWhenAnotherThreadReleases) {
    Semaphore s;
    // P returns 0 or 1, so -2 can only mean that the wait has not ended.
    std::atomic<int> result{-2};
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        started = true;
        result = s.P();
    });
    WaitUntil([&] { return started.load(); });
    // The started flag is set just before P, so this pause gives the waiter time to block. If it
    // is slower than that, the permit simply waits for it and the test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(result.load(), -2) << "no permit yet";
    EXPECT_NE(s.V(1), 0);
    waiter.join();
    EXPECT_EQ(result.load(), 0);

    std::thread timed([&] { result = s.P(5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(s.V(1), 0);
    timed.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Condition, SignalWithNoWaiterIsASuccessAndLeavesNothingBehind) {
    Condition c;
    EXPECT_EQ(c.Init(), 1);
    EXPECT_EQ(c.Signal(), 1);
    EXPECT_EQ(c.Broadcast(), 1);
    ASSERT_EQ(c.Lock(), 1);
    auto start = Clock::now();
    // The limit is 30 ms. Since 1 is the result for a time-out and for a signal alike, only the
    // elapsed time below tells the two apart.
    EXPECT_EQ(c.Wait(0, 30000000), 1) << "a time-out returns 1 with the lock held again";
    EXPECT_GE(MillisecondsSince(start), 25) << "an earlier signal must not wake a later waiter";
    EXPECT_EQ(c.Unlock(), 1);
    EXPECT_EQ(c.Unlock(), 0) << "the lock was held exactly once";
}

TEST(Condition, TimedWaitLimitIsSecondsAndNanosecondsInMilliseconds) {
    Condition c;
    ASSERT_EQ(c.Lock(), 1);
    auto start = Clock::now();
    // 60999999 / 1000000 gives 60 in whole numbers; the remaining 999999 ns are dropped.
    EXPECT_EQ(c.Wait(0, 60999999), 1); // 60 ms: the nanoseconds are divided down
    long waited = MillisecondsSince(start);
    EXPECT_GE(waited, 55);
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(c.Unlock(), 1);
}

TEST(Condition, WaitWithoutLimitEndsOnSignalWithTheLockHeld) {
    Condition c;
    std::atomic<int> result{-1};
    std::atomic<int> unlocks{-1};
    std::atomic<bool> inside{false};
    bool flag = false;
    std::thread waiter([&] {
        c.Lock();
        // Set with the lock held, so the main thread can see it early but cannot take the lock
        // until Wait lets go of it. The signal therefore cannot come before the wait.
        inside = true;
        while (!flag)
            result = c.Wait(0, 0);
        int first = c.Unlock(); // succeeds only when the wait gave the lock back to this thread
        int second = c.Unlock();
        // Packs both results into one number: 10 means held exactly once, 11 would mean held twice
        // and 0 not held at all.
        unlocks = first * 10 + second;
    });
    WaitUntil([&] { return inside.load(); });
    {
        MutexWhileInScope hold(c); // free only once the waiter is inside Wait
        flag = true;
        EXPECT_EQ(c.Signal(), 1);
    }
    waiter.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(unlocks.load(), 10);
}

TEST(Condition, BroadcastWakesEveryWaitingThread) {
    Condition c;
    const int kWaiters = 3;
    std::atomic<int> waiting{0};
    std::atomic<int> woken{0};
    bool go = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i)
        threads.emplace_back([&] {
            MutexWhileInScope hold(c);
            ++waiting;
            // The flag is tested again after each wake-up, with the lock held, so a thread that
            // wakes without cause goes back to waiting.
            while (!go)
                c.Wait();
            ++woken;
        });
    WaitUntil([&] { return waiting.load() == kWaiters; });
    {
        MutexWhileInScope hold(c); // all three are inside Wait once the lock is free to take
        go = true;
        EXPECT_EQ(c.Broadcast(), 1);
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), kWaiters);
}

// Pairs each signal with one ticket, taken under the lock. A thread that wakes and finds no ticket
// waits again, so woken counts the tickets taken.
TEST(Condition, SignalWakesOneWaiterAtATime) {
    Condition c;
    std::atomic<int> waiting{0};
    std::atomic<int> woken{0};
    int tickets = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            MutexWhileInScope hold(c);
            ++waiting;
            while (tickets == 0)
                c.Wait();
            --tickets;
            ++woken;
        });
    WaitUntil([&] { return waiting.load() == 2; });
    {
        MutexWhileInScope hold(c);
        tickets = 1;
        c.Signal();
    }
    WaitUntil([&] { return woken.load() == 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken.load(), 1);
    {
        MutexWhileInScope hold(c);
        tickets = 1;
        c.Signal();
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    CriticalSection cs;
    // SetSpinCount returns the count it replaces: 2000 at the start, then the 100 set here.
    EXPECT_EQ(cs.SetSpinCount(100), 2000u);
    EXPECT_EQ(cs.SetSpinCount(2000), 100u);
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    bool other = true;
    std::thread([&] { other = cs.TryEnter(); }).join();
    EXPECT_FALSE(other);
    cs.Leave();
    cs.Leave();
    std::thread([&] {
        other = cs.TryEnter();
        if (other)
            cs.Leave();
    }).join();
    EXPECT_TRUE(other);
}

// Eight threads add 20000 each, which makes 160000. The counter is a plain long, so the total is
// reached reliably only if the section keeps the increments apart.
TEST(CriticalSection, GuardsACounterAcrossThreads) {
    CriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CriticalSectionWhileInScope hold(cs);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(HighResTimer, MeasuresSecondsWithFraction) {
    double a = HighResTimer::Get();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double b = HighResTimer::Get();
    EXPECT_GT(a, 0.0);
    // The sleep lasts at least 0.020 s; the 1 ms of slack allows for the timer and the sleep using
    // different clocks.
    EXPECT_GE(b - a, 0.019);
    EXPECT_LT(b - a, 2.0);
}

} // namespace
