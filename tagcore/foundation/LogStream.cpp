/*
 * Passes log output along a chain of streams linked by itsTarget to the last one, whose itsOutput
 * receives the text. Most inserters hand Emit a value and a small writer function; Emit locks the
 * chain and runs the writer on the capture stream, if there is one, and on the final output.
 * StartEntry leaves the chain locked until EndEntry, which keeps one thread's entry in one piece.
 * The insertions in between lock again, so the mutexes must be recursive, and both calls must come
 * from the same thread.
 */
#include "tagcore/foundation/LogStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <pthread.h>
#include <unistd.h>

#include "tagcore/foundation/LogFile.h"
#include "tagcore/foundation/MutexWhileInScope.h"

namespace {
// Holds a stream's chain locks for one insertion.
class ChainLock {
public:
    // The result is remembered so that the destructor does not unlock after a failed Lock, which
    // has already given back whatever it took.
    explicit ChainLock(LogStream& stream) : itsStream(stream), itsLocked(stream.Lock() != 0) {}
    ~ChainLock() {
        if (itsLocked)
            itsStream.Unlock();
    }
    ChainLock(const ChainLock&) = delete;
    ChainLock& operator=(const ChainLock&) = delete;

private:
    LogStream& itsStream;
    bool itsLocked;
};

// The process and thread identifiers of the frame lines, asked of the system once per thread (and
// again in a forked child).
struct Identity {
    long process = 0;
    long thread = 0;
};
// One copy per thread, so reading and filling it need no lock.
thread_local Identity tIdentity;

// Runs in the forked child on its only thread, whose cached numbers would otherwise still be the
// parent's.
void ForgetIdentity() { tIdentity = Identity(); }

const Identity& CurrentIdentity() {
    // A function-local static is initialised once, even with several threads arriving together, so
    // the handler is registered a single time.
    static const int registered = pthread_atfork(nullptr, nullptr, &ForgetIdentity);
    (void)registered;
    // Thread identifiers are positive, so 0 marks a cache that is not filled yet.
    if (tIdentity.thread == 0) {
        tIdentity.process = static_cast<long>(getpid());
        tIdentity.thread = static_cast<long>(gettid());
    }
    return tIdentity;
}

// Gives the capture stream the output's formatting, so that the same value looks alike in both.
// Without an output the capture stream keeps its own settings.
void MatchFormat(std::ostream& capture, const std::ostream* output) {
    if (!output)
        return;
    capture.flags(output->flags());
    capture.width(output->width());
    capture.fill(output->fill());
    capture.precision(output->precision());
}
} // namespace

// ---- construction ------------------------------------------------------------------------------

void LogStream::Initialise() {
    itsEntryStartMarker = "------------------->";
    itsEntryEndMarker = "<-------------------";
    // Gives the entry time a real value before the first entry is started.
    CaptureTimestamp();
}

LogStream::LogStream() { Initialise(); }

// Only the address is kept, so the target has to outlive this stream or be detached first.
LogStream::LogStream(LogStream& target) : itsTarget(&target) { Initialise(); }

LogStream::LogStream(const char* fileName, int mode, int /*protection*/)
    : itsOutput(LogFile::OpenStream(fileName, mode)), itsOwnsOutput(1) {
    Initialise();
}

// A stream passed by reference stays the caller's; the constructors that take a pointer delete the
// stream in the destructor.
LogStream::LogStream(std::ostream& stream) : itsOutput(&stream) { Initialise(); }

LogStream::LogStream(std::ofstream& stream) : itsOutput(&stream) { Initialise(); }

LogStream::LogStream(std::ostream* stream) : itsOutput(stream), itsOwnsOutput(stream ? 1 : 0) { Initialise(); }

LogStream::LogStream(std::ofstream* stream) : itsOutput(stream), itsOwnsOutput(stream ? 1 : 0) { Initialise(); }

// Only the ostream wrapper is owned. Deleting an ostream leaves its buffer alone, so the filebuf
// remains the caller's and must live long enough.
LogStream::LogStream(std::filebuf& buffer) : itsOutput(new std::ostream(&buffer)), itsOwnsOutput(1) {
    Initialise();
}

LogStream::LogStream(char* /*buffer*/, int /*size*/) : itsOutput(new std::ostringstream()), itsOwnsOutput(1) {
    Initialise();
}

LogStream::~LogStream() {
    if (itsOwnsOutput)
        delete itsOutput;
}

LogStream& LogStream::operator=(const LogStream& other) {
    if (this == &other)
        return *this;
    MutexWhileInScope hold(itsMutex);
    ReleaseTarget();
    // On locks itsMutex again while it is held here, which works only because the mutex can be
    // locked repeatedly by one thread.
    if (other.itsTarget)
        On(*other.itsTarget);
    else
        itsOutput = other.itsOutput; // not owned: the other keeps its stream
    itsEntryStartMarker = other.itsEntryStartMarker;
    itsEntryEndMarker = other.itsEntryEndMarker;
    itsEntryCounter = other.itsEntryCounter;
    itsEntryTime = other.itsEntryTime;
    itsEntryMilliseconds = other.itsEntryMilliseconds;
    itsSeverity = other.itsSeverity;
    itsIndent = other.itsIndent;
    itsLockDepth = other.itsLockDepth;
    return *this;
}

// ---- targets -----------------------------------------------------------------------------------

void LogStream::ReleaseTarget() {
    if (itsOwnsOutput)
        delete itsOutput;
    // Pointer and ownership flag are reset together, so neither the destructor nor the next
    // release deletes the stream a second time. Until a new target is set, output is discarded.
    itsOutput = nullptr;
    itsOwnsOutput = 0;
    itsTarget = nullptr;
    itsFileLockable = 0;
}

void LogStream::Off() {
    MutexWhileInScope hold(itsMutex);
    ReleaseTarget();
}

void LogStream::On(LogStream& target) {
    // Refuses a link that would close a loop, since ChainEnd would then never finish. If the first
    // stream targets the second, second.On(first) walks first, then second, finds itself and
    // changes nothing.
    for (LogStream* s = &target; s; s = s->itsTarget)
        if (s == this)
            return;
    MutexWhileInScope hold(itsMutex);
    ReleaseTarget();
    itsTarget = &target;
}

void LogStream::On(const char* fileName, int mode, int /*protection*/) {
    MutexWhileInScope hold(itsMutex);
    // Releasing first means an owned stream on the same file is flushed and closed before that
    // file is opened again.
    ReleaseTarget();
    itsOutput = LogFile::OpenStream(fileName, mode);
    itsOwnsOutput = 1;
}

void LogStream::On(std::filebuf& buffer) {
    MutexWhileInScope hold(itsMutex);
    ReleaseTarget();
    itsOutput = new std::ostream(&buffer);
    itsOwnsOutput = 1;
}

void LogStream::On(std::ofstream& stream) { On(static_cast<std::ostream&>(stream)); }

void LogStream::On(std::ostream& stream) {
    MutexWhileInScope hold(itsMutex);
    ReleaseTarget();
    itsOutput = &stream;
}

LogStream* LogStream::ChainEnd() {
    // Takes no lock itself; callers that need the links to stay put hold the chain's locks around
    // it.
    LogStream* s = this;
    while (s->itsTarget)
        s = s->itsTarget;
    return s;
}

// The question travels to the chain's end, where this implementation answers null, so callers test
// the result before using it.
std::ostream* LogStream::GetCaptureStream() { return itsTarget ? itsTarget->GetCaptureStream() : nullptr; }

// ---- locking -----------------------------------------------------------------------------------

int LogStream::Lock() {
    // Locks run from this stream towards the end of the chain. When a later one fails, the earlier
    // ones are undone on the way back, so the caller holds either the whole chain or nothing.
    if (!itsMutex.Lock())
        return 0;
    if (itsTarget && !itsTarget->Lock()) {
        itsMutex.Unlock();
        return 0;
    }
    return 1;
}

int LogStream::Unlock() {
    // The target is released before this stream, the reverse of locking, and this stream's mutex
    // is released even when the target reports failure.
    int targetResult = itsTarget ? itsTarget->Unlock() : 1;
    int ownResult = itsMutex.Unlock();
    return targetResult && ownResult ? 1 : 0;
}

int LogStream::LockFile() {
    MutexWhileInScope hold(itsMutex);
    ++itsLockDepth;
    return 1;
}

int LogStream::UnlockFile() {
    MutexWhileInScope hold(itsMutex);
    // The depth stops at 0, so a surplus call has no effect.
    if (itsLockDepth > 0)
        --itsLockDepth;
    return 1;
}

// ---- entries -----------------------------------------------------------------------------------

void LogStream::GetTimeNow(RWTime& time, unsigned int& milliseconds) {
    timespec now;
    // If the clock cannot be read, the time comes from RWTime and the milliseconds are 0.
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        time = RWTime::now();
        milliseconds = 0;
        return;
    }
    time = RWTime(now.tv_sec);
    // Integer division drops the remainder and keeps the result within 0 to 999: 45999999 ns gives
    // 45.
    milliseconds = static_cast<unsigned>(now.tv_nsec / 1000000);
}

unsigned LogStream::GetMilliseconds() {
    RWTime time(static_cast<time_t>(0));
    unsigned milliseconds;
    GetTimeNow(time, milliseconds);
    return milliseconds;
}

void LogStream::CaptureTimestamp() { GetTimeNow(itsEntryTime, itsEntryMilliseconds); }

// The count lives at the end of the chain, so all streams that feed the same final stream share
// one sequence of entry numbers.
void LogStream::IncrementEntryCounter() { ++ChainEnd()->itsEntryCounter; }

unsigned LogStream::GetEntryCounter() { return ChainEnd()->itsEntryCounter; }

void LogStream::StartEntry(SeverityLevel severity) {
    if (itsMutex.Lock() && itsTarget && !itsTarget->Lock())
        itsMutex.Unlock();
    // Time and number are set before MarkStart because the frame line prints them. EndEntry prints
    // the stored values again, so both lines of an entry can be matched.
    CaptureTimestamp();
    IncrementEntryCounter();
    itsSeverity = severity;
    MarkStart();
}

void LogStream::EndEntry() {
    // The end line is written and flushed before the callback, so the callback finds the entry
    // complete. The locks go last, which means the callback runs while they are still held.
    MarkEnd();
    FlushChain();
    PostEntryCallback();
    ReleaseEntryLocks();
}

void LogStream::ReleaseEntryLocks() {
    if (itsTarget)
        itsTarget->Unlock();
    itsMutex.Unlock();
}

void LogStream::PostEntryCallback() {}

void LogStream::FlushChain() {
    // Flushes only the final stream and its capture stream; intermediate streams merely forward
    // and have nothing to flush.
    LogStream* end = ChainEnd();
    if (std::ostream* capture = end->GetCaptureStream())
        capture->flush();
    if (end->itsOutput)
        end->itsOutput->flush();
}

void LogStream::WriteFrameLine(const RWCString& marker) {
    LogStream* end = ChainEnd();
    RWCString when = itsEntryTime.asString();
    char numbers[128];
    // Entry 7 at 45 ms in process 1200, thread 1203 yields the marker followed by " 7 <time>.45
    // 1200.1203". The marker stays outside the fixed buffer, so its length is not limited by it.
    std::snprintf(numbers, sizeof numbers, " %u %s.%u %ld.%ld", end->itsEntryCounter, when.data(), itsEntryMilliseconds,
                  CurrentIdentity().process, CurrentIdentity().thread);
    std::string line = marker.std();
    line += numbers;
    line += '\n';
    // A frame line is captured only when this stream is itself the end of the chain, while
    // ordinary insertions are captured through longer chains too.
    if (!itsTarget)
        if (std::ostream* capture = GetCaptureStream()) {
            capture->write(line.data(), static_cast<std::streamsize>(line.size()));
            capture->flush();
        }
    if (std::ostream* out = end->itsOutput) {
        // An unformatted write of the finished line ignores any pending width and fill, so the
        // frame is never padded.
        out->write(line.data(), static_cast<std::streamsize>(line.size()));
        out->flush();
    }
}

void LogStream::MarkStart() { WriteFrameLine(itsEntryStartMarker); }

void LogStream::MarkEnd() { WriteFrameLine(itsEntryEndMarker); }

void LogStream::WriteIndent() {
    // GetIndent returns a copy and drops its lock, so the insertion that follows takes the chain
    // locks afresh.
    RWCString text = GetIndent();
    *this << text;
}

void LogStream::SetIndent(const RWCString& text) {
    MutexWhileInScope hold(itsMutex);
    itsIndent = text;
}

RWCString LogStream::GetIndent() {
    MutexWhileInScope hold(itsMutex);
    // Returned by value: the caller's copy stays valid when another thread changes the indent
    // later.
    return itsIndent;
}

void LogStream::SetEntryStartMarker(const RWCString& marker) {
    MutexWhileInScope hold(itsMutex);
    itsEntryStartMarker = marker;
}

RWCString LogStream::GetEntryStartMarker() {
    MutexWhileInScope hold(itsMutex);
    return itsEntryStartMarker;
}

void LogStream::SetEntryEndMarker(const RWCString& marker) {
    MutexWhileInScope hold(itsMutex);
    itsEntryEndMarker = marker;
}

RWCString LogStream::GetEntryEndMarker() {
    MutexWhileInScope hold(itsMutex);
    return itsEntryEndMarker;
}

// ---- writing -----------------------------------------------------------------------------------

void LogStream::Emit(Writer writer, const void* value) {
    // The value is used only before Emit returns, so callers may pass the address of a local or a
    // parameter.
    ChainLock lock(*this);
    LogStream* end = ChainEnd();
    std::ostream* output = end->itsOutput;
    if (std::ostream* capture = end->GetCaptureStream()) {
        // The capture stream must be served first. A formatted insertion resets the output's width
        // to 0, so copying the format afterwards would lose the padding.
        MatchFormat(*capture, output);
        writer(*capture, value);
    }
    if (output)
        writer(*output, value);
}

LogStream& LogStream::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    using Function = std::ostream& (*)(std::ostream&);
    // The address of the parameter is passed because a function pointer does not portably convert
    // to const void*. The manipulator runs on both streams, so std::endl ends the line in each.
    Emit([](std::ostream& out, const void* m) { out << *static_cast<const Function*>(m); }, &manipulator);
    return *this;
}

LogStream& LogStream::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    using Function = std::ios_base& (*)(std::ios_base&);
    Emit([](std::ostream& out, const void* m) { out << *static_cast<const Function*>(m); }, &manipulator);
    return *this;
}

LogStream& LogStream::operator<<(std::basic_ios<char>& (*manipulator)(std::basic_ios<char>&)) {
    using Function = std::basic_ios<char>& (*)(std::basic_ios<char>&);
    Emit([](std::ostream& out, const void* m) { out << *static_cast<const Function*>(m); }, &manipulator);
    return *this;
}

LogStream& LogStream::operator<<(const char* text) {
    // A null text is skipped, since inserting a null character pointer into a standard stream is
    // not allowed.
    if (text)
        Emit([](std::ostream& out, const void* t) { out << static_cast<const char*>(t); }, text);
    return *this;
}

LogStream& LogStream::operator<<(std::streambuf* buffer) {
    if (!buffer)
        return *this;
    // The buffer can be read only once: take its contents, then write them to both streams.
    std::string contents;
    char chunk[4096];
    std::streamsize n;
    // Reading stops when sgetn delivers nothing more; an empty buffer leaves contents empty, and
    // write then does nothing.
    while ((n = buffer->sgetn(chunk, sizeof chunk)) > 0)
        contents.append(chunk, static_cast<size_t>(n));
    return write(contents.data(), static_cast<int>(contents.size()));
}

LogStream& LogStream::InsertFloating(double value) {
    Emit(
        [](std::ostream& out, const void* v) {
            std::ios_base::fmtflags saved = out.flags();
            // Clearing floatfield selects general notation even after std::fixed: at precision 6,
            // 1234567.0 appears as 1.23457e+06. The saved flags are restored, so the stream's own
            // setting survives.
            out.unsetf(std::ios_base::floatfield);
            out << *static_cast<const double*>(v);
            out.flags(saved);
        },
        &value);
    return *this;
}

LogStream& LogStream::operator<<(long double value) {
    // Needs its own writer because the pointer must be read back as the type it was made from;
    // going through double could lose digits.
    Emit(
        [](std::ostream& out, const void* v) {
            std::ios_base::fmtflags saved = out.flags();
            out.unsetf(std::ios_base::floatfield);
            out << *static_cast<const long double*>(v);
            out.flags(saved);
        },
        &value);
    return *this;
}

LogStream& LogStream::InsertInteger64(bool isSigned, uint64_t bits) {
    // Builds the digits by hand and leaves padding to DoWritepad, so it takes the chain locks
    // itself instead of going through Emit. Without a final output it returns before anything is
    // captured.
    ChainLock lock(*this);
    std::ostream* out = ChainEnd()->itsOutput;
    if (!out)
        return *this;
    // The sentry flushes a tied stream and turns false when the output is already in a failed
    // state.
    std::ostream::sentry ready(*out);
    if (!ready)
        return *this;
    std::ios_base::fmtflags f = out->flags();
    std::ios_base::fmtflags base = f & std::ios_base::basefield;
    const char* prefix = "";
    // Large enough for the longest case: 64 bits take 22 octal digits plus the terminator.
    char digits[24];
    // Zero goes to the decimal branch, so it never carries a base prefix. 255 in uppercase hex
    // with showbase becomes 0X and FF; a signed -1 in hex shows its bit pattern, sixteen f digits.
    if ((base == std::ios_base::hex || base == std::ios_base::oct) && bits != 0) {
        bool upper = (f & std::ios_base::uppercase) != 0;
        if (base == std::ios_base::hex) {
            std::snprintf(digits, sizeof digits, upper ? "%" PRIX64 : "%" PRIx64, bits);
            if (f & std::ios_base::showbase)
                prefix = upper ? "0X" : "0x";
        } else {
            std::snprintf(digits, sizeof digits, "%" PRIo64, bits);
            if (f & std::ios_base::showbase)
                prefix = "0";
        }
    } else {
        bool positive;
        if (isSigned) {
            auto value = static_cast<int64_t>(bits);
            std::snprintf(digits, sizeof digits, "%" PRId64, value);
            positive = value > 0;
        } else {
            std::snprintf(digits, sizeof digits, "%" PRIu64, bits);
            positive = bits > 0;
        }
        // Only a value above zero gets the plus sign, so 0 is written bare.
        if ((f & std::ios_base::showpos) && positive)
            prefix = "+";
    }
    // Prefix and digits stay separate so that internal adjustment can place the padding between
    // them.
    DoWritepad(prefix, digits);
    osfx();
    return *this;
}

void LogStream::DoWritepad(const char* prefix, const char* digits) {
    LogStream* end = ChainEnd();
    std::ostream* out = end->itsOutput;
    std::ostream* capture = end->GetCaptureStream();
    size_t used = std::strlen(prefix) + std::strlen(digits);
    std::streamsize width = out ? out->width() : 0;
    // Comparing before subtracting keeps the unsigned difference from wrapping when the text is
    // wider than the field. Width 8 with 0x and ff leaves 4 fill characters; with fill 0 that is
    // 0xff0000 for left, 0x0000ff for internal and 00000xff otherwise.
    size_t padding = width > 0 && static_cast<size_t>(width) > used ? static_cast<size_t>(width) - used : 0;
    std::string pad(padding, out ? out->fill() : ' ');
    std::ios_base::fmtflags adjust = out ? out->flags() & std::ios_base::adjustfield : std::ios_base::fmtflags{};
    std::string text;
    if (adjust == std::ios_base::left)
        text = std::string(prefix) + digits + pad;
    else if (adjust == std::ios_base::internal)
        text = std::string(prefix) + pad + digits;
    else
        text = pad + prefix + digits;
    if (capture)
        capture->write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out && !out->write(text.data(), static_cast<std::streamsize>(text.size())))
        out->setstate(std::ios_base::failbit | std::ios_base::badbit);
}

LogStream& LogStream::put(char c) {
    Emit([](std::ostream& out, const void* v) { out.put(*static_cast<const char*>(v)); }, &c);
    return *this;
}

LogStream& LogStream::write(const char* data, int length) {
    if (!data || length <= 0)
        return *this;
    // A writer receives one pointer, so address and length travel together in this local struct.
    struct Span {
        const char* data;
        int length;
    } span{data, length};
    Emit(
        [](std::ostream& out, const void* v) {
            auto* s = static_cast<const Span*>(v);
            out.write(s->data, s->length);
        },
        &span);
    return *this;
}

LogStream& LogStream::flush() {
    ChainLock lock(*this);
    FlushChain();
    return *this;
}

LogStream& LogStream::seekp(std::streampos position) {
    ChainLock lock(*this);
    LogStream* end = ChainEnd();
    if (std::ostream* capture = end->GetCaptureStream())
        capture->seekp(position);
    if (end->itsOutput)
        end->itsOutput->seekp(position);
    return *this;
}

LogStream& LogStream::seekp(std::streamoff offset, std::ios_base::seekdir direction) {
    ChainLock lock(*this);
    LogStream* end = ChainEnd();
    if (std::ostream* capture = end->GetCaptureStream())
        capture->seekp(offset, direction);
    if (end->itsOutput)
        end->itsOutput->seekp(offset, direction);
    return *this;
}

void LogStream::clear(std::ios_base::iostate state) {
    ChainLock lock(*this);
    LogStream* end = ChainEnd();
    // The given state replaces the old one on both streams; the default of a plain clear is
    // decided by the declaration, not here.
    if (std::ostream* capture = end->GetCaptureStream())
        capture->clear(state);
    if (end->itsOutput)
        end->itsOutput->clear(state);
}

// ---- state of the final output stream ----------------------------------------------------------

#define QN_FINAL_OUTPUT(none)                                                                                          \
    ChainLock lock(*this);                                                                                             \
    std::ostream* out = ChainEnd()->itsOutput;                                                                         \
    if (!out)                                                                                                          \
        return none;

std::ios_base::fmtflags LogStream::flags() {
    // The macro locks the chain until the method returns and fetches the final output. Its
    // argument is the result given when there is no output.
    QN_FINAL_OUTPUT(std::ios_base::fmtflags{})
    return out->flags();
}

std::ios_base::fmtflags LogStream::flags(std::ios_base::fmtflags value) {
    QN_FINAL_OUTPUT(std::ios_base::fmtflags{})
    return out->flags(value);
}

std::ios_base::fmtflags LogStream::setf(std::ios_base::fmtflags value) {
    QN_FINAL_OUTPUT(std::ios_base::fmtflags{})
    return out->setf(value);
}

std::ios_base::fmtflags LogStream::setf(std::ios_base::fmtflags value, std::ios_base::fmtflags mask) {
    QN_FINAL_OUTPUT(std::ios_base::fmtflags{})
    return out->setf(value, mask);
}

void LogStream::unsetf(std::ios_base::fmtflags value) {
    QN_FINAL_OUTPUT()
    out->unsetf(value);
}

std::streamsize LogStream::width() {
    QN_FINAL_OUTPUT(0)
    return out->width();
}

std::streamsize LogStream::width(std::streamsize value) {
    QN_FINAL_OUTPUT(0)
    return out->width(value);
}

char LogStream::fill() {
    QN_FINAL_OUTPUT(0)
    return out->fill();
}

char LogStream::fill(char value) {
    QN_FINAL_OUTPUT(0)
    return out->fill(value);
}

std::streamsize LogStream::precision() {
    QN_FINAL_OUTPUT(0)
    return out->precision();
}

std::streamsize LogStream::precision(std::streamsize value) {
    QN_FINAL_OUTPUT(0)
    return out->precision(value);
}

std::ostream* LogStream::tie() {
    QN_FINAL_OUTPUT(nullptr)
    return out->tie();
}

std::ios_base::iostate LogStream::rdstate() {
    QN_FINAL_OUTPUT(std::ios_base::iostate{})
    return out->rdstate();
}

bool LogStream::eof() {
    // A missing output reports true here and in fail() and bad(), and false in good(), so loops
    // that test the state stop.
    QN_FINAL_OUTPUT(true)
    return out->eof();
}

bool LogStream::fail() {
    QN_FINAL_OUTPUT(true)
    return out->fail();
}

bool LogStream::bad() {
    QN_FINAL_OUTPUT(true)
    return out->bad();
}

bool LogStream::good() {
    QN_FINAL_OUTPUT(false)
    return out->good();
}

long& LogStream::iword(int index) {
    // The result is a reference, so the fallback has to be a member that outlives the call. That
    // one member serves every index.
    QN_FINAL_OUTPUT(itsSpareWord)
    return out->iword(index);
}

void*& LogStream::pword(int index) {
    QN_FINAL_OUTPUT(itsSparePointer)
    return out->pword(index);
}

#undef QN_FINAL_OUTPUT

void LogStream::osfx() {
    LogStream* end = ChainEnd();
    // Flushes just those streams that have unitbuf set; either pointer may be null.
    for (std::ostream* s : {end->GetCaptureStream(), end->itsOutput})
        if (s && (s->flags() & std::ios_base::unitbuf))
            s->flush();
}

// ---- this stream's own output stream -----------------------------------------------------------

std::streampos LogStream::tellp() {
    MutexWhileInScope hold(itsMutex);
    // Unlike the queries above, this and the following methods do not follow the chain. A stream
    // switched to a target by On has no output of its own and gives -1 here, null from rdbuf() and
    // false as a bool.
    return itsOutput ? itsOutput->tellp() : std::streampos(-1);
}

std::ostream* LogStream::tie(std::ostream* stream) {
    MutexWhileInScope hold(itsMutex);
    return itsOutput ? itsOutput->tie(stream) : nullptr;
}

std::streambuf* LogStream::rdbuf() {
    MutexWhileInScope hold(itsMutex);
    return itsOutput ? itsOutput->rdbuf() : nullptr;
}

LogStream::operator bool() {
    MutexWhileInScope hold(itsMutex);
    return itsOutput && !itsOutput->fail();
}

int LogStream::opfx() {
    MutexWhileInScope hold(itsMutex);
    if (!itsOutput)
        return 0;
    // Tied streams are flushed first, so that their pending text appears before what is about to
    // be written.
    if (std::ostream* capture = GetCaptureStream())
        if (capture->tie())
            capture->tie()->flush();
    if (itsOutput->tie())
        itsOutput->tie()->flush();
    return itsOutput->good() ? 1 : 0;
}

// ---- manipulators ------------------------------------------------------------------------------

LogStream& startentry(LogStream& stream) {
    // An entry started without a stated severity counts as an error.
    stream.StartEntry(LogStream::Error);
    return stream;
}

LogStream& starterrorentry(LogStream& stream) {
    stream.StartEntry(LogStream::Error);
    return stream;
}

LogStream& startwarningentry(LogStream& stream) {
    stream.StartEntry(LogStream::Warning);
    return stream;
}

LogStream& startinfoentry(LogStream& stream) {
    stream.StartEntry(LogStream::Info);
    return stream;
}

LogStream& startfatalentry(LogStream& stream) {
    stream.StartEntry(LogStream::Fatal);
    return stream;
}

LogStream& endentry(LogStream& stream) {
    // Releases the locks taken by the matching start manipulator; leaving it out would keep other
    // threads waiting on the chain.
    stream.EndEntry();
    return stream;
}

LogStream& indent(LogStream& stream) {
    // The indent appears only where this manipulator is inserted; line breaks in the text do not
    // repeat it.
    stream.WriteIndent();
    return stream;
}
