/*
 * Opens a file and then locks it, with LFStream's default lock wait time serving both as the
 * number of open attempts and as the wait passed to Lock. OpenAndLock repeats the open while it
 * fails with ETXTBSY, calling itsPause in between, and turns other failures into a
 * StreamIOException. The log helpers build and write the entries it makes on the way.
 */
#include "tagcore/files/Part10FileOpener.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"

namespace {
void PauseOneSecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }

// The refusals of an open that pass by themselves.
bool RefusalCanPass(int error) { return error == ETXTBSY; }

[[noreturn]] void Throw(const char* prefix, const RWCString& path, const char* message, TCResultCode code, int error) {
    std::string text = std::string(prefix) + path.data() + "): " + message;
    throw StreamIOException(text.c_str(), code, error);
}
} // namespace

void (*Part10FileOpener::itsPause)() = &PauseOneSecond;

bool Part10FileOpener::Tracing() { return gTCTracer.Trace(TCTrace::TCTraceFileIO) != 0; }

RWCString Part10FileOpener::LogHead(const char* prefix, const RWCString& path) {
    RWCString head(prefix);
    head += "\"";
    head += path;
    head += "\"): ";
    return head;
}

void Part10FileOpener::LogError(const RWCString& text) {
    startentry(gTCErrorLog);
    gTCErrorLog << text.data();
    endentry(gTCErrorLog);
    Trace(text);
}

void Part10FileOpener::Trace(const RWCString& text) {
    if (!Tracing())
        return;
    startentry(gTCTracer);
    gTCTracer << text.data();
    endentry(gTCTracer);
}

LFStream* Part10FileOpener::OpenAndLock(const RWCString& path, int systemMode, LFStream::LockMode lockMode,
                                        const char* logPrefix, const char* exceptionPrefix) {
    const unsigned int wait = LFStream::GetDefaultLockWaitTime();
    const RWCString head = LogHead(logPrefix, path);
    std::unique_ptr<LFStream> stream;
    // With wait = 3 the opens run as attempts 1, 2 and 3 with a pause after the first two; the
    // third failure meets attempt >= wait and throws. With wait = 0 that test is skipped and the
    // loop goes on until the file opens or fails for another reason.
    for (unsigned int attempt = 1;; ++attempt) {
        // Cleared so that an errno of 0 after a failed open means that no system error was set,
        // instead of showing an older one.
        errno = 0;
        stream.reset(new LFStream(path.data(), systemMode, LFStream::ShareDenyNone));
        if (stream->is_open())
            break;
        // Saved first, since destroying the stream or logging can change errno.
        const int error = errno;
        stream.reset();
        if (!RefusalCanPass(error)) {
            LogError(head + "Unable to open file. errno = " + RWCString(std::to_string(error).c_str()));
            if (error == 0)
                Throw(exceptionPrefix, path, "File open failed", TCInvalidFileHandle, 0);
            Throw(exceptionPrefix, path, "File open failed", TCSystemCallFailed, error);
        }
        if (wait != 0 && attempt >= wait) {
            LogError(head + "Unable to open after " + RWCString(std::to_string(wait).c_str()) +
                     " tries. errno = " + RWCString(std::to_string(error).c_str()));
            Throw(exceptionPrefix, path, "File open failed", TCFileLockTimedOut, error);
        }
        Trace(head + "Unable to open locked file. errno = " + RWCString(std::to_string(error).c_str()) +
              "\nTry again.");
        itsPause();
    }
    Trace(head + "Attempting to lock file.");
    if (!stream->Lock(static_cast<int>(wait), lockMode)) {
        const int error = errno;
        stream.reset();
        Throw(exceptionPrefix, path, "File locking failed", TCFileLockTimedOut, error);
    }
    Trace(head + "File is locked.");
    // Until this point the unique_ptr deletes the stream on a throw; from here the caller must
    // unlock and delete it.
    return stream.release();
}
