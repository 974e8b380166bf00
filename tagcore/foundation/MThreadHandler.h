#pragma once

#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// Starts detached threads and counts the threads of the process that the toolkit knows of (the thread
// that loaded the library counts as one). Static members only. Ending a thread never ends the process.
class TAGCORE_API MThreadHandler {
public:
    // Starts a detached thread that runs function(argument) with the given stack size (0: the
    // default; sizes below the system minimum are raised to it). 0 on success, otherwise the error
    // number of the start (-1 when there is none); the result is also left in errno.
    static int CreateDetachedThread(void (*function)(void*), void* argument, int stackSize);
    // Ends the calling thread when it is the thread that loaded the library; elsewhere does nothing.
    static void EndMainThread();
    static unsigned IncrementThreadCount();
    // At 0 returns 0 and leaves the count; otherwise subtracts one and returns the new count.
    static unsigned DecrementThreadCount();

protected:
    // The body of every thread started by CreateDetachedThread.
    static void StartThread(void* startRecord);
    // Counts the calling thread out and ends it (only it).
    static void EndThread();

private:
    friend struct ThreadStartRecord;
    static void* ThreadEntry(void* startRecord);
    static void CountOut();

    static Mutex itsMutex;
    static unsigned itsThreadCounter;
    static unsigned itsMainThread;
};
