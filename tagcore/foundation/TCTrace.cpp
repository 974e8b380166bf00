/*
 * Keeps the trace flags as bits of one atomic word, so that a test costs a single load and no
 * lock, while changes run under the stream's lock. Flag names are turned into numbers by their
 * position in a table, and the calls by name end in the calls by number. Switching the log on or
 * off also attaches or detaches the object dumper, which writes to this tracer.
 */
#include "tagcore/foundation/TCTrace.h"

namespace {
// The position is the flag number, so the order must match TCTraceFlag. A new flag needs its enum
// value, a larger FlagCount and a row here; a missing row would be a null pointer that
// SameIgnoringCase reads through.
const char* const kFlagNames[TCTrace::FlagCount] = {
    "TCTraceNone",
    "TCTraceSocket",
    "TCTraceSocketErrors",
    "TCTraceSocketOpenClose",
    "TCTraceSocketEOF",
    "TCTraceSocketBytesRead",
    "TCTracePDU",
    "TCTracePDUDicomObjects",
    "TCTracePDataTF",
    "TCTracePDUVerbose",
    "TCTraceDimsec",
    "TCTraceDimsecDicomObjects",
    "TCTraceDimsen",
    "TCTraceAssociation",
    "TCTraceFileIO",
    "TCTraceThreads",
    "TCTracePresentationContextManager",
    "TCTraceDULStream",
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name need not end in a NUL, so length bounds it. The test inside the loop stops at the end
// of known, and the last one rejects mere beginnings: "TCTracePDU" does not match
// "TCTracePDUVerbose".
bool SameIgnoringCase(const char* name, size_t length, const char* known) {
    size_t i = 0;
    for (; i < length; ++i)
        if (known[i] == '\0' || Upper(name[i]) != Upper(known[i]))
            return false;
    return known[i] == '\0';
}

// Holds a stream's chain locks (own, then the target's) for a flag change.
class FlagLock {
public:
    // Remembers whether the lock was obtained, so the destructor never releases one that is not
    // held. A flag change goes ahead either way, and the atomic operations keep the other bits
    // intact.
    explicit FlagLock(LogStream& stream) : itsStream(stream), itsLocked(stream.Lock() != 0) {}
    ~FlagLock() {
        if (itsLocked)
            itsStream.Unlock();
    }
    FlagLock(const FlagLock&) = delete;
    FlagLock& operator=(const FlagLock&) = delete;

private:
    LogStream& itsStream;
    bool itsLocked;
};
} // namespace

TCTrace::TCTrace() : CapturingVersioningLogStream(0) {}

// Detaches the dumper while the stream it writes to still exists; the members and then the base
// are destroyed after this body.
TCTrace::~TCTrace() { itsDumper.ClearStream(); }

int TCTrace::FlagForName(const char* name, size_t length) {
    if (!name)
        return -1;
    for (int flag = 0; flag < FlagCount; ++flag)
        if (SameIgnoringCase(name, length, kFlagNames[flag]))
            return flag;
    return -1;
}

const char* TCTrace::NameOfFlag(int flag) { return flag >= 0 && flag < FlagCount ? kFlagNames[flag] : nullptr; }

int TCTrace::Trace(TCTraceFlag flag) const {
    int n = static_cast<int>(flag);
    // The range is checked before the shift, because shifting by a negative or too large number is
    // undefined.
    if (n < 0 || n >= FlagCount)
        return 0;
    // With flags 1 and 6 set the word is 66: shifted by 6 it ends in 1, shifted by 2 it ends in 0.
    // Relaxed order is enough because the flag announces no other data.
    return (itsFlags.load(std::memory_order_relaxed) >> n) & 1u;
}

void TCTrace::ChangeFlag(TCTraceFlag flag, bool set) {
    int n = static_cast<int>(flag);
    if (n < 0 || n >= FlagCount)
        return;
    FlagLock lock(*this);
    if (set)
        itsFlags.fetch_or(1u << n, std::memory_order_relaxed);
    else
        itsFlags.fetch_and(~(1u << n), std::memory_order_relaxed);
}

void TCTrace::SetTrace(TCTraceFlag flag) { ChangeFlag(flag, true); }

void TCTrace::ClearTrace(TCTraceFlag flag) { ChangeFlag(flag, false); }

void TCTrace::Clear() {
    FlagLock lock(*this);
    itsFlags.store(0, std::memory_order_relaxed);
}

void TCTrace::SetTrace(const RWCString& name) {
    int flag = FlagForName(name.data(), name.length());
    if (flag >= 0)
        SetTrace(static_cast<TCTraceFlag>(flag));
}

void TCTrace::ClearTrace(const RWCString& name) {
    int flag = FlagForName(name.data(), name.length());
    if (flag >= 0)
        ClearTrace(static_cast<TCTraceFlag>(flag));
}

// For "TCTracePDU,,TCTraceSocket" the runs are 0 to 10, an empty one at 11 that is skipped, and 12
// to 25. Each name takes the lock by itself, so other threads can see the list half applied.
void TCTrace::SetList(const RWCString& list) {
    const char* text = list.data();
    size_t length = list.length();
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != ',')
            ++end;
        if (end > start)
            SetTrace(RWCString(text + start, end - start));
        // Steps over the comma; after the last run this passes the length and ends the loop.
        start = end + 1;
    }
}

// ---- targets: the dumper follows the tracer ----------------------------------------------------

void TCTrace::Off() {
    // The reverse of the order in On: the dumper lets go before the log loses its target.
    itsDumper.ClearStream();
    CapturingVersioningLogStream::Off();
}

void TCTrace::On(LogStream& target) {
    CapturingVersioningLogStream::On(target);
    // Here and in the other overloads the base switches first, so the dumper is attached only once
    // the target is in place. It is given the tracer and not the target, so dumps take the same
    // path as trace entries.
    itsDumper.SetStream(*this);
}

void TCTrace::On(const char* fileName, int mode, int protection) {
    CapturingVersioningLogStream::On(fileName, mode, protection);
    itsDumper.SetStream(*this);
}

void TCTrace::On(std::ofstream& stream) {
    CapturingVersioningLogStream::On(stream);
    itsDumper.SetStream(*this);
}

void TCTrace::On(std::ostream& stream) {
    CapturingVersioningLogStream::On(stream);
    itsDumper.SetStream(*this);
}

void TCTrace::On(CapturingVersioningLogStream& other) {
    CapturingVersioningLogStream::On(other);
    itsDumper.SetStream(*this);
}

void TCTrace::On() {
    CapturingVersioningLogStream::On();
    itsDumper.SetStream(*this);
}
