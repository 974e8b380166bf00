#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/io/LFStream.h"

// Opens and locks the file of a Part 10 file stream, as the input and the output stream both do it
// (internal to the library). The process-wide lock wait w of LFStream bounds both the open attempts and
// the lock wait; w = 0 waits without limit.
//
// An open refused for a reason that can pass (the file is busy: ETXTBSY, a program runs from it) is tried
// again every second, at most w times ("File open failed", result code 9, after the last). Every other
// refusal, a missing permission among them, fails at once ("File open failed", result code 1 with the
// system error, or 3 without one). A lock that cannot be had fails with "File locking failed" (result
// code 9 and the system error).
class Part10FileOpener {
public:
    // logPrefix heads the log and trace entries (before the quoted path); exceptionPrefix heads the
    // exception texts (before the path). Returns the open, locked stream, owned by the caller.
    static LFStream* OpenAndLock(const RWCString& path, int systemMode, LFStream::LockMode lockMode,
                                 const char* logPrefix, const char* exceptionPrefix);
    // "<prefix>"<path>"): " as the log and trace entries of the file streams begin.
    static RWCString LogHead(const char* prefix, const RWCString& path);
    // Writes one entry to the error log, and to the tracer when file I/O is traced.
    static void LogError(const RWCString& text);
    // Writes one entry to the tracer when file I/O is traced.
    static void Trace(const RWCString& text);
    static bool Tracing();
    // Sleeps between two attempts (replaceable by tests).
    static void (*itsPause)();
};
