#pragma once

#include <concepts>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <ios>
#include <ostream>
#include <streambuf>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTime.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// The toolkit's diagnostic channel. It writes like an output stream, can forward everything to
// another LogStream (redirection; the end of a chain is the first stream that is not redirected), and
// groups output into numbered entries:
//
//   ------------------->  <n> <local date and time>.<ms> <pid>.<tid>
//   ...text...
//   <-------------------  <n> <same time> <pid>.<tid>
//
// The milliseconds carry no leading zeros. A stream holds its own lock (and those of its chain) from
// the start to the end of an entry, so entries of different threads never mix; single insertions
// outside entries take the same locks. Every write lands at the end of the chain: first in its
// capture stream (when it has one), then in its output stream. A stream with neither writes nothing.
class TAGCORE_API LogStream {
public:
    enum SeverityLevel { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

    // Writes nowhere until On is called.
    LogStream();
    // Redirected to target.
    LogStream(LogStream& target);
    // Opens fileName with a legacy open mode (0x01 in, 0x02 out, 0x04 ate, 0x08 app, 0x10 trunc,
    // 0x20 nocreate, 0x40 noreplace, 0x80 binary; 10 = out|app) and owns the file. The protection
    // (sharing) value has no meaning here. A symbolic link is never followed to open a log file.
    LogStream(const char* fileName, int mode, int protection);
    // Writes to the caller's stream, which the caller keeps.
    explicit LogStream(std::ostream& stream);
    explicit LogStream(std::ofstream& stream);
    // Writes to the stream and owns it.
    explicit LogStream(std::ostream* stream);
    explicit LogStream(std::ofstream* stream);
    // Writes through a stream of its own over the caller's buffer (the caller keeps the buffer).
    explicit LogStream(std::filebuf& buffer);
    // Writes into an in-memory string stream of its own; the arguments are not used.
    LogStream(char* buffer, int size);
    virtual ~LogStream();

    // Takes over the other's markers, indent, severity and counter and writes where it writes: to the
    // same redirection target, or to the same output stream without owning it (the other keeps it and
    // must outlive this stream's use of it). Keeps its own lock.
    LogStream& operator=(const LogStream& other);

    // Switching the target. Each lets the previous target go first (an owned stream is deleted).
    virtual void Off();
    // Redirects to target. Nothing changes when target is this stream or when its chain leads back
    // here (a chain with a loop could never be written).
    virtual void On(LogStream& target);
    virtual void On(const char* fileName, int mode, int protection);
    virtual void On(std::filebuf& buffer);
    virtual void On(std::ofstream& stream);
    virtual void On(std::ostream& stream);
    // Called after every entry, with the entry's locks still held.
    virtual void PostEntryCallback();
    virtual void StartEntry(SeverityLevel severity);
    virtual void EndEntry();

    // Manipulators (startentry, endentry, indent ...).
    LogStream& operator<<(LogStream& (*manipulator)(LogStream&)) { return manipulator(*this); }
    LogStream& operator<<(std::ostream& (*manipulator)(std::ostream&));
    LogStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&));
    LogStream& operator<<(std::basic_ios<char>& (*manipulator)(std::basic_ios<char>&));

    // A null text writes nothing.
    LogStream& operator<<(const char* text);
    LogStream& operator<<(char* text) { return *this << static_cast<const char*>(text); }
    LogStream& operator<<(std::streambuf* buffer);
    // Floating-point values always appear in the general format (the stream's fixed and scientific
    // flags are cleared for the write and restored afterwards).
    LogStream& operator<<(float value) { return InsertFloating(static_cast<double>(value)); }
    LogStream& operator<<(double value) { return InsertFloating(value); }
    LogStream& operator<<(long double value);
    // 64-bit integers (long is 64-bit here), padded to the stream's width with its fill character.
    LogStream& operator<<(long value) { return InsertInteger64(true, static_cast<uint64_t>(value)); }
    LogStream& operator<<(unsigned long value) { return InsertInteger64(false, value); }
    LogStream& operator<<(long long value) { return InsertInteger64(true, static_cast<uint64_t>(value)); }
    LogStream& operator<<(unsigned long long value) { return InsertInteger64(false, value); }
    // Everything else that an output stream can take (strings, RWCString, smaller integers, pointers,
    // std::setw ...).
    template <class T>
        requires requires(std::ostream& out, const T& value) { out << value; }
    LogStream& operator<<(const T& value) {
        Emit([](std::ostream& out, const void* v) { out << *static_cast<const T*>(v); }, &value);
        return *this;
    }

    LogStream& put(char c);
    LogStream& put(unsigned char c) { return put(static_cast<char>(c)); }
    LogStream& write(const char* data, int length);
    LogStream& write(const unsigned char* data, int length) {
        return write(reinterpret_cast<const char*>(data), length);
    }
    LogStream& flush();
    LogStream& seekp(std::streampos position);
    LogStream& seekp(std::streamoff offset, std::ios_base::seekdir direction);
    // Sets the state of the capture stream and of the output stream.
    void clear(std::ios_base::iostate state = std::ios_base::goodbit);

    // State of the chain's final output stream (not of the capture stream). Without one: 0, a
    // failed state (eof, fail and bad true, good false) and no tie.
    std::ios_base::fmtflags flags();
    std::ios_base::fmtflags flags(std::ios_base::fmtflags value);
    std::ios_base::fmtflags setf(std::ios_base::fmtflags value);
    std::ios_base::fmtflags setf(std::ios_base::fmtflags value, std::ios_base::fmtflags mask);
    void unsetf(std::ios_base::fmtflags value);
    std::streamsize width();
    std::streamsize width(std::streamsize value);
    char fill();
    char fill(char value);
    std::streamsize precision();
    std::streamsize precision(std::streamsize value);
    std::ostream* tie();
    std::ios_base::iostate rdstate();
    bool eof();
    bool fail();
    bool bad();
    bool good();
    static int xalloc() { return std::ios_base::xalloc(); }
    long& iword(int index);
    void*& pword(int index);
    static bool sync_with_stdio(bool sync = true) { return std::ios_base::sync_with_stdio(sync); }

    // These look at this stream's own output stream only (a redirected or silent stream has none):
    // position -1, null, null and true then.
    std::streampos tellp();
    std::ostream* tie(std::ostream* stream);
    std::streambuf* rdbuf();
    explicit operator bool();
    bool operator!() { return !static_cast<bool>(*this); }
    // Prepares the own output stream (and the capture stream) for output: non-zero when it can write.
    int opfx();
    // Finishes output on the chain's final stream and its capture stream (flushes a unit-buffered one).
    void osfx();

    unsigned GetEntryCounter();
    SeverityLevel GetSeverity() const { return itsSeverity; }
    void SetIndent(const RWCString& indent);
    RWCString GetIndent();
    void SetEntryStartMarker(const RWCString& marker);
    RWCString GetEntryStartMarker();
    void SetEntryEndMarker(const RWCString& marker);
    RWCString GetEntryEndMarker();
    int IsRedirected() const { return itsTarget != nullptr ? 1 : 0; }

    // Takes this stream's lock, then its target's (recursively); 1 on success. On failure nothing
    // stays locked.
    int Lock();
    // Releases the target's locks, then its own; 1 when both succeeded.
    int Unlock();

    // The current time to the second and its milliseconds (0 to 999).
    static void GetTimeNow(RWTime& time, unsigned int& milliseconds);
    // Stores the current time as the entry time.
    void CaptureTimestamp();
    static unsigned GetMilliseconds();
    // Write the start or end line of an entry to the end of the chain.
    void MarkStart();
    void MarkEnd();

    // Writes text to the end of the chain.
    void WriteIndent();

protected:
    void IncrementEntryCounter();
    void SetSeverity(SeverityLevel severity) { itsSeverity = severity; }
    // A second stream that receives a copy of everything written; here the redirection target's.
    virtual std::ostream* GetCaptureStream();
    // Writes an already formatted number (prefix: sign or base prefix) padded to the width.
    void DoWritepad(const char* prefix, const char* digits);

    // A log stream never holds a file that can be locked against other processes.
    int IsFileLockable() { return 0; }
    int LockFile();
    int UnlockFile();

    // Lets the current target go (deleting an owned stream) and leaves the stream silent. The caller
    // holds the lock.
    void ReleaseTarget();
    // Flushes the end of the chain (capture stream, then output stream).
    void FlushChain();
    // Releases what StartEntry took: the target's locks, then the own lock.
    void ReleaseEntryLocks();
    LogStream* ChainEnd();

    Mutex itsMutex;

private:
    using Writer = void (*)(std::ostream&, const void*);
    void Emit(Writer writer, const void* value);
    LogStream& InsertFloating(double value);
    LogStream& InsertInteger64(bool isSigned, uint64_t bits);
    void WriteFrameLine(const RWCString& marker);
    void Initialise();

    std::ostream* itsOutput = nullptr;
    short itsOwnsOutput = 0;
    LogStream* itsTarget = nullptr;
    short itsFileLockable = 0;
    int itsLockDepth = 0;
    RWCString itsEntryStartMarker;
    RWCString itsEntryEndMarker;
    unsigned itsEntryCounter = 0;
    RWTime itsEntryTime;
    unsigned itsEntryMilliseconds = 0;
    long itsSpareWord = 0;
    void* itsSparePointer = nullptr;
    SeverityLevel itsSeverity = Error;
    RWCString itsIndent;
};

// Entry manipulators: log << startentry << "text" << endentry;  also startentry(log).
TAGCORE_API LogStream& startentry(LogStream& stream);       // Error
TAGCORE_API LogStream& starterrorentry(LogStream& stream);  // Error
TAGCORE_API LogStream& startwarningentry(LogStream& stream);
TAGCORE_API LogStream& startinfoentry(LogStream& stream);
TAGCORE_API LogStream& startfatalentry(LogStream& stream);
TAGCORE_API LogStream& endentry(LogStream& stream);
// Writes the stream's indent text.
TAGCORE_API LogStream& indent(LogStream& stream);
