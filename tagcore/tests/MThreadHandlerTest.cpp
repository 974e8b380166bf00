/*
 * Starts real detached threads and checks how they are counted, logged and traced. A body signals
 * its semaphore before its thread has completely ended, so a test first waits for the signal and
 * then polls the thread count until it settles. That count belongs to the whole process and
 * carries over between tests, which therefore have to leave it at one. The log and trace streams
 * are local to a test and have to be detached before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "platform/rw/RWBoundsErr.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/MThreadHandler.h"
#include "tagcore/foundation/Semaphore.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/foundation/TCTrace.h"

namespace {

// Lets a test wait for the count of threads to settle after a started thread ends.
unsigned CurrentCount() {
    // Incrementing returns the new count, so one less is the count before the call. The decrement
    // undoes the change at once; in between the count is one too high.
    unsigned n = MThreadHandler::IncrementThreadCount();
    MThreadHandler::DecrementThreadCount();
    return n - 1;
}

// Detached threads cannot be joined, so the count is polled, for at most 30 seconds. The assertion
// ends only this helper, not the test that called it.
void WaitForCount(unsigned expected) {
    auto start = std::chrono::steady_clock::now();
    while (CurrentCount() != expected) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Lives on the stack of the test while the thread uses it, so the test must wait for the signal
// before it returns.
struct ThreadRun {
    Semaphore done;
    std::atomic<int> value{0};
};

void Body(void* argument) {
    auto* run = static_cast<ThreadRun*>(argument);
    // Stored before the signal, so a test woken by it finds the 7.
    run->value = 7;
    run->done.V(1);
}

TEST(MThreadHandler, StartsADetachedThreadAndCountsIt) {
    unsigned before = CurrentCount();
    EXPECT_EQ(before, 1u) << "the thread that loaded the library counts";
    ThreadRun run;
    // An arbitrary nonzero value, set to prove that a successful start resets errno to 0.
    errno = 99;
    EXPECT_EQ(MThreadHandler::CreateDetachedThread(&Body, &run, 0), 0);
    EXPECT_EQ(errno, 0);
    // The wait has a limit so that a lost signal fails the test instead of hanging it; 0 means the
    // signal came.
    EXPECT_EQ(run.done.P(30000), 0);
    EXPECT_EQ(run.value.load(), 7);
    WaitForCount(before);

    EXPECT_EQ(MThreadHandler::CreateDetachedThread(&Body, &run, 1), 0) << "a tiny stack is raised to the minimum";
    EXPECT_EQ(run.done.P(30000), 0);
    WaitForCount(before);
}

TEST(MThreadHandler, TheCountNeverGoesBelowZeroAndAThreadEndingAtZeroLeavesTheProcess) {
    // The count goes from 1 to 0 here, and the second call leaves it at 0. As it is unsigned,
    // going lower would wrap to a huge number.
    EXPECT_EQ(MThreadHandler::DecrementThreadCount(), 0u);
    EXPECT_EQ(MThreadHandler::DecrementThreadCount(), 0u);
    // The last counted thread ends: only it ends, never the process.
    ThreadRun run;
    ASSERT_EQ(MThreadHandler::CreateDetachedThread(&Body, &run, 0), 0);
    EXPECT_EQ(run.done.P(30000), 0);
    WaitForCount(0);
    // Gives back the count taken away above; later tests wait for a count of 1.
    EXPECT_EQ(MThreadHandler::IncrementThreadCount(), 1u);
}

TEST(MThreadHandler, EndMainThreadDoesNothingOnAnotherThread) {
    bool returned = false;
    std::thread([&] {
        // The call has to return on a thread that is not the main one, or the flag stays false.
        // The flag is read after the join, so it needs no lock.
        MThreadHandler::EndMainThread();
        returned = true;
    }).join();
    EXPECT_TRUE(returned);
}

struct Throwing {
    Semaphore done;
    int kind;
};

void ThrowingBody(void* argument) {
    auto* t = static_cast<Throwing*>(argument);
    // The destructor gives the signal while the exception unwinds the body, which never returns
    // normally. The signal thus comes before the handler has written its report.
    struct Signal {
        Semaphore& s;
        ~Signal() { s.V(1); }
    } signal{t->done};
    switch (t->kind) {
    case 0: throw RWBoundsErr("index 5 \x01\xff");
    case 1: throw BadAllocException(64);
    case 2: throw TCRuntimeException("not named");
    default: throw 3;
    }
}

TEST(MThreadHandler, AnExceptionLeavingTheThreadIsReportedAndEndsOnlyThatThread) {
    std::ostringstream log;
    gTCErrorLog.On(log);
    // Exceptions of the first two types are reported with type name and text; the last two are
    // reported as unknown, even the TCRuntimeException, which carries text. Unprintable bytes
    // appear as octal escapes: \x01 becomes \001 and \xff becomes \377.
    struct Case {
        int kind;
        std::string text;
    } cases[] = {
        {0, "RWBoundsErr: index 5 \\001\\377"},
        {1, std::string("BadAllocException: ") + BadAllocException(64).why()},
        {2, "Unknown exception"},
        {3, "Unknown exception"},
    };
    for (const auto& c : cases) {
        log.str("");
        Throwing t{{}, c.kind};
        ASSERT_EQ(MThreadHandler::CreateDetachedThread(&ThrowingBody, &t, 0), 0);
        ASSERT_EQ(t.done.P(30000), 0);
        // Waits for the thread to be counted out before reading the log, because the report is
        // written after the signal.
        WaitForCount(1);
        std::string text = log.str();
        EXPECT_NE(text.find("MThreadHandler::StartThread() Unhandled exception in thread "), std::string::npos) << text;
        EXPECT_NE(text.find(". Thread terminating...\nException: " + c.text + "\n<"), std::string::npos) << text;
    }
    gTCErrorLog.Off();
}

TEST(MThreadHandler, TracesThreadsUnderTheThreadFlag) {
    std::ostringstream trace;
    gTCTracer.On(trace);
    // Tracing needs both a stream and the flag for threads. Both are withdrawn before the text is
    // read and the local stream goes away.
    gTCTracer.SetTrace(TCTrace::TCTraceThreads);
    ThreadRun run;
    ASSERT_EQ(MThreadHandler::CreateDetachedThread(&Body, &run, 0), 0);
    ASSERT_EQ(run.done.P(30000), 0);
    WaitForCount(1);
    gTCTracer.ClearTrace(TCTrace::TCTraceThreads);
    gTCTracer.Off();
    std::string text = trace.str();
    for (const char* expected : {"MThreadHandler::CreateDetachedThread() Created thread. (ID =  ",
                                 "MThreadHandler::StartThread() Thread starting. (ID =  ",
                                 "MThreadHandler::StartThread() Thread is history. (ID =  ",
                                 "MThreadHandler::EndThread() Ending thread ", " Thread count now 1\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

} // namespace
