/*
 * Runs a caller's function on a detached thread and keeps a count of threads under one mutex.
 * CreateDetachedThread hands a heap record to ThreadEntry, and StartThread unpacks it, runs the
 * function, logs an exception that escapes it and counts the thread out. A thread may also leave
 * early through EndThread, which counts it out before the exit.
 */
#include "tagcore/foundation/MThreadHandler.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cxxabi.h>
#include <iostream>
#include <new>
#include <pthread.h>
#include <unistd.h>

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWExternalErr.h"
#include "platform/rw/RWFileErr.h"
#include "platform/rw/RWInternalErr.h"
#include "platform/rw/RWStreamErr.h"
#include "platform/rw/RWxalloc.h"
#include "platform/rw/RWxmsg.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"
#include "tagcore/foundation/InvalidUIDTypeException.h"
#include "tagcore/foundation/InvalidValueTypeException.h"
#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/PrintableText.h"
#include "tagcore/foundation/TCTrace.h"

// Carries both values through the single pointer that pthread_create passes on. Once the thread
// has started, StartThread owns and deletes the record; if the start fails, the creator does.
struct ThreadStartRecord {
    void (*function)(void*);
    void* argument;
};

namespace {
unsigned ThreadID() { return static_cast<unsigned>(gettid()); }
} // namespace

unsigned MThreadHandler::IncrementThreadCount() {
    MutexWhileInScope hold(itsMutex);
    return ++itsThreadCounter;
}

unsigned MThreadHandler::DecrementThreadCount() {
    MutexWhileInScope hold(itsMutex);
    // The counter is unsigned, so subtracting from 0 would wrap to a huge count.
    if (itsThreadCounter == 0)
        return 0;
    return --itsThreadCounter;
}

int MThreadHandler::CreateDetachedThread(void (*function)(void*), void* argument, int stackSize) {
    auto* record = new (std::nothrow) ThreadStartRecord{function, argument};
    if (!record) {
        errno = ENOMEM;
        return ENOMEM;
    }
    int result = 0;
    {
        // Held until the new thread is counted. A thread that finishes at once waits for this lock
        // in CountOut, so its decrement cannot come before its increment.
        MutexWhileInScope hold(itsMutex);
        pthread_attr_t attr;
        int rc = pthread_attr_init(&attr);
        pthread_t thread{};
        if (rc == 0) {
            rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
            if (rc == 0 && stackSize > 0) {
                size_t size = static_cast<size_t>(stackSize);
                // pthread_attr_setstacksize rejects a size below the minimum with EINVAL, so a
                // request of 1 byte becomes PTHREAD_STACK_MIN instead of failing.
                if (size < static_cast<size_t>(PTHREAD_STACK_MIN))
                    size = PTHREAD_STACK_MIN;
                rc = pthread_attr_setstacksize(&attr, size);
            }
            if (rc == 0)
                rc = pthread_create(&thread, &attr, &MThreadHandler::ThreadEntry, record);
            pthread_attr_destroy(&attr);
        }
        if (rc != 0) {
            result = rc;
            gTCErrorLog << startentry << "MThreadHandler::CreateDetachedThread() "
                        << "Failed to create thread. (errno = " << result << ")" << std::endl
                        << endentry;
            delete record;
        } else {
            ++itsThreadCounter;
            // The ID traced here is the pthread handle, while the thread's own trace lines show
            // its kernel thread id.
            if (gTCTracer.Trace(TCTrace::TCTraceThreads))
                gTCTracer << startentry << "MThreadHandler::CreateDetachedThread() "
                          << "Created thread. (ID =  " << static_cast<unsigned long>(thread) << ")" << std::endl
                          << endentry;
        }
    }
    // Set last, because the logging and clean-up above may change errno.
    errno = result;
    return result;
}

void* MThreadHandler::ThreadEntry(void* startRecord) {
    StartThread(startRecord);
    return nullptr;
}

void MThreadHandler::StartThread(void* startRecord) {
    unsigned id = ThreadID();
    if (gTCTracer.Trace(TCTrace::TCTraceThreads))
        gTCTracer << startentry << "MThreadHandler::StartThread() "
                  << "Thread starting. (ID =  " << id << ")" << std::endl
                  << endentry;

    auto* record = static_cast<ThreadStartRecord*>(startRecord);
    void (*function)(void*) = record->function;
    void* argument = record->argument;
    // Freed before the function runs, since a function that ends the thread itself never returns
    // here.
    delete record;

    RWCString failure;
    // The first matching handler wins, so a derived class must stand before its base: RWBoundsErr
    // before RWInternalErr, and RWxmsg after the other RW classes.
    try {
        function(argument);
    } catch (abi::__forced_unwind&) {
        // Thread exit and cancellation unwind the stack as this exception, and the C++ runtime
        // aborts the process if a handler swallows it. It must therefore be caught ahead of the
        // catch-all and rethrown. EndThread has counted the thread out by then, so skipping the
        // CountOut below does not lose it.
        throw; // the thread is being cancelled or ended: let the unwinding go on
    } catch (const RWBoundsErr& e) {
        failure = RWCString("RWBoundsErr: ") + e.why();
    } catch (const RWInternalErr& e) {
        failure = RWCString("RWInternalErr: ") + e.why();
    } catch (const RWStreamErr& e) {
        failure = RWCString("RWStreamErr: ") + e.why();
    } catch (const RWFileErr& e) {
        failure = RWCString("RWFileErr: ") + e.why();
    } catch (const RWExternalErr& e) {
        failure = RWCString("RWExternalErr: ") + e.why();
    } catch (const RWxalloc& e) {
        failure = RWCString("RWxalloc: ") + e.why();
    } catch (const RWxmsg& e) {
        failure = RWCString("RWxmsg: ") + e.why();
    } catch (const BadAllocException& e) {
        failure = RWCString("BadAllocException: ") + e.why();
    } catch (const InvalidValueTypeException& e) {
        failure = RWCString("InvalidValueTypeException: ") + e.why();
    } catch (const InvalidEntryDescriptionException& e) {
        failure = RWCString("InvalidEntryDescriptionException: ") + e.why();
    } catch (const InvalidUIDTypeException& e) {
        failure = RWCString("InvalidUIDTypeException: ") + e.why();
    } catch (...) {
        failure = "Unknown exception";
    }
    // Each handler that does not rethrow stores a non-empty text, so a null string means that the
    // function returned normally.
    if (!failure.isNull()) {
        RWCString text = PrintableText::Escape(failure);
        std::cerr << "Unhandled exception in thread " << id << ". Thread terminating..." << std::endl
                  << "Exception: " << text << std::endl;
        gTCErrorLog << startentry << "MThreadHandler::StartThread() "
                    << "Unhandled exception in thread " << id << ". Thread terminating..." << std::endl
                    << "Exception: " << text << std::endl
                    << endentry;
    }
    if (gTCTracer.Trace(TCTrace::TCTraceThreads))
        gTCTracer << startentry << "MThreadHandler::StartThread() "
                  << "Thread is history. (ID =  " << id << ")" << std::endl
                  << endentry;
    CountOut(); // returning from the entry ends the thread
}

void MThreadHandler::CountOut() {
    // DecrementThreadCount takes the same mutex again, so it must be one that its holder can lock
    // twice. Holding it over the trace keeps the reported counts in the order of the decrements.
    MutexWhileInScope hold(itsMutex);
    unsigned count = DecrementThreadCount();
    if (gTCTracer.Trace(TCTrace::TCTraceThreads))
        gTCTracer << startentry << "MThreadHandler::EndThread() "
                  << "Ending thread " << ThreadID() << " Thread count now " << count << std::endl
                  << endentry;
}

void MThreadHandler::EndThread() {
    CountOut();
    // Does not return. The lock taken in CountOut is already released, so the exiting thread does
    // not leave with it.
    pthread_exit(nullptr);
}

void MThreadHandler::EndMainThread() {
    // Leaving by pthread_exit instead of returning from main lets the detached threads run on.
    if (ThreadID() == itsMainThread)
        EndThread();
}
