/*
 * Writes a file by way of a temporary one: itsLockStream holds the target open and locked, while
 * itsDataStream receives the bytes in a new file in the same directory. The constructors set up
 * the lock, the data file and the meta information in that order. Close flushes, closes and
 * renames the data file over the target before it gives up the lock; Discard unlinks the data file
 * instead. Both clear the members they have dealt with, so a second call of either finds nothing
 * to do.
 */
#include "tagcore/files/Part10FileOutputStream.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "tagcore/files/Part10FileOpener.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/LFStream.h"

namespace {
const char LogPrefix[] = "Part10FileOutputStream::Open(";
const char ExceptionPrefix[] = "Part10FileOutputStream::Open(";

[[noreturn]] void Fail(const char* message, TCResultCode code, int error) {
    throw StreamIOException(message, code, error);
}

// "scan" gives ".", "/scan" gives "/" and "/data/scan" gives "/data". The data file has to lie in
// the target's own directory, because rename cannot move a file between file systems.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

Part10FileOutputStream::Part10FileOutputStream(const RWCString& path, Part10Header* header)
    : Part10OutputStream(header, 1), itsLockStream(nullptr), itsPath(path), itsDataStream(nullptr),
      itsCreatedTarget(0), itsUncaughtAtStart(std::uncaught_exceptions()) {
    try {
        Open();
    } catch (...) {
        // No destructor runs after a throwing constructor, so whatever Open got hold of, the lock,
        // a created target or the data file, is given back here.
        Discard();
        throw;
    }
}

Part10FileOutputStream::Part10FileOutputStream(const RWCString& path, const Part10Header& header)
    : Part10OutputStream(const_cast<Part10Header*>(&header), 0), itsLockStream(nullptr), itsPath(path),
      itsDataStream(nullptr), itsCreatedTarget(0), itsUncaughtAtStart(std::uncaught_exceptions()) {
    try {
        Open();
    } catch (...) {
        Discard();
        throw;
    }
}

Part10FileOutputStream::~Part10FileOutputStream() {
    // Compared with the count at construction and not with 0, because a stream may be made while
    // an exception is already unwinding. If it started at 1 and still sees 1, its own scope ended
    // normally and the file is closed; seeing 2 means a new exception is destroying it, and the
    // file is discarded.
    if (std::uncaught_exceptions() > itsUncaughtAtStart) {
        Discard();
        return;
    }
    try {
        Close();
    } catch (...) {
        Discard();
    }
}

void Part10FileOutputStream::Open() {
    // The target, locked against readers and other writers while the new file is made.
    struct stat before;
    // Asked before OpenAndLock, since the open makes a missing file and the answer would then be
    // yes in either case.
    const bool existed = ::stat(itsPath.data(), &before) == 0;
    itsLockStream =
        Part10FileOpener::OpenAndLock(itsPath, 0x01 | 0x02 | 0x80, LFStream::Exclusive, LogPrefix, ExceptionPrefix);
    itsCreatedTarget = existed ? 0 : 1;
    MakeDataFile();
    // Needs the data file, as WriteImpl throws while itsDataStream is null.
    Part10OutputStream::Open();
}

void Part10FileOutputStream::MakeDataFile() {
    // A symbolic link stays: the file it leads to is replaced.
    std::string target = itsPath.data();
    struct stat link;
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved))
            target = resolved;
    }
    itsTargetPath = target.c_str();
    const std::string folder = DirectoryOf(target);
    const std::string name = NameOf(target);
    std::random_device seed;
    std::mt19937 random(seed());
    int error = 0;
    // For the target /data/scan a candidate looks like /data/.scan.0000002f.tmp. A name already
    // taken gives EEXIST and another random number is drawn, for at most 100 attempts; a different
    // error ends the loop at once, as a new name would not help.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        std::string candidate = folder + "/." + name + "." + suffix + ".tmp";
        errno = 0;
        // in, out, noreplace, binary: a new file, never one that exists.
        LFStream* stream = new LFStream(candidate.c_str(), 0x01 | 0x02 | 0x40 | 0x80, LFStream::ShareDenyNone);
        if (stream->is_open()) {
            itsDataStream = stream;
            itsDataPath = candidate.c_str();
            // The new file takes the permissions of the file it replaces.
            struct stat st;
            // Skipped for a target this stream created, which has no earlier permissions to carry
            // over. The mask 07777 keeps the permission, set-id and sticky bits and drops the file
            // type.
            if (!itsCreatedTarget && ::fstat(itsLockStream->fd(), &st) == 0)
                ::fchmod(itsDataStream->fd(), st.st_mode & 07777);
            return;
        }
        error = errno;
        delete stream;
        if (error != EEXIST)
            break;
    }
    Part10FileOpener::LogError(Part10FileOpener::LogHead(LogPrefix, itsPath) +
                               "Unable to create the file to write. errno = " +
                               RWCString(std::to_string(error).c_str()));
    std::string text = std::string(ExceptionPrefix) + itsPath.data() + "): File open failed";
    Fail(text.c_str(), error ? TCSystemCallFailed : TCInvalidFileHandle, error);
}

int Part10FileOutputStream::CanSeek() const { return 1; }

void Part10FileOutputStream::WriteImpl(const unsigned char* data, unsigned int count) {
    if (!itsDataStream)
        Fail("Part10FileOutputStream::Write: file is not open", TCInvalidFileHandle, 0);
    try {
        itsDataStream->rdbuf()->sputn(reinterpret_cast<const char*>(data), count);
    } catch (const std::system_error& error) {
        Fail("Part10OutputFileStream::Write(): itsLockStream->write failed", TCSystemCallFailed,
             error.code().value());
    }
}

void Part10FileOutputStream::Flush() {
    if (!itsDataStream)
        return;
    bool ok;
    try {
        ok = itsDataStream->rdbuf()->pubsync() == 0;
    } catch (const std::system_error&) {
        ok = false;
    }
    if (!ok)
        Fail("Part10OutputFileStream::Flush(): itsLockStream->flush() failed", TCSystemCallFailed,
             itsDataStream->LastError());
}

// Does nothing on a closed stream; SeekImpl itself does not check for one. SetPosition comes last,
// so that a seek that throws does not record the new position.
void Part10FileOutputStream::Seek(unsigned int position) {
    if (!itsDataStream)
        return;
    SeekImpl(position);
    SetPosition(position);
}

void Part10FileOutputStream::SeekImpl(unsigned int position) {
    bool ok;
    try {
        ok = itsDataStream->rdbuf()->pubsync() == 0;
    } catch (const std::system_error&) {
        ok = false;
    }
    if (!ok)
        Fail("Part10OutputFileStream::Seek(): itsLockStream->flush() failed", TCSystemCallFailed,
             itsDataStream->LastError());
    if (itsDataStream->rdbuf()->pubseekpos(static_cast<std::streamoff>(position), std::ios_base::out) ==
        std::streampos(-1))
        Fail("Part10OutputFileStream::Seek(): itsLockStream->seek() failed", TCSystemCallFailed,
             itsDataStream->LastError());
}

void Part10FileOutputStream::Close() {
    if (!itsDataStream && !itsLockStream)
        return;
    try {
        // Flushing and closing come before the rename, so that a write error they report surfaces
        // while the target still has its earlier content.
        Flush();
        if (itsDataStream) {
            itsDataStream->close();
            if (itsDataStream->fail())
                Fail("Part10OutputFileStream::Flush(): itsLockStream->flush() failed", TCSystemCallFailed,
                     itsDataStream->LastError());
            if (::rename(itsDataPath.data(), itsTargetPath.data()) != 0) {
                int error = errno;
                std::string text = "Part10FileOutputStream::Close(\"" + std::string(itsPath.data()) +
                                   "\"): Unable to put the written file in place";
                Fail(text.c_str(), TCSystemCallFailed, error);
            }
            // The data file now bears the target's name; with itsDataPath and itsCreatedTarget
            // cleared, no later Discard unlinks anything.
            delete itsDataStream;
            itsDataStream = nullptr;
            itsDataPath = RWCString();
            itsCreatedTarget = 0;
        }
    } catch (...) {
        Discard();
        throw;
    }
    Release(true);
}

// Each part tests its own member, so this works from whatever stage Open or Close failed at. The
// stream is deleted before its file is unlinked, and the lock goes last.
void Part10FileOutputStream::Discard() {
    if (itsDataStream) {
        delete itsDataStream;
        itsDataStream = nullptr;
    }
    if (!itsDataPath.isNull()) {
        ::unlink(itsDataPath.data());
        itsDataPath = RWCString();
    }
    Release(false);
}

void Part10FileOutputStream::Release(bool keepData) {
    if (!itsLockStream)
        return;
    // A target made only to hold the lock goes again when nothing took its place.
    if (!keepData && itsCreatedTarget) {
        struct stat st;
        // Only an empty file is unlinked, and while the lock is still held. A target that existed
        // before is left alone even when empty, because itsCreatedTarget is 0 for it.
        if (::fstat(itsLockStream->fd(), &st) == 0 && st.st_size == 0)
            ::unlink(itsPath.data());
        itsCreatedTarget = 0;
    }
    itsLockStream->Unlock();
    delete itsLockStream;
    itsLockStream = nullptr;
    Part10FileOpener::Trace(Part10FileOpener::LogHead("Part10FileOutputStream::Close(", itsPath) +
                            "File is unlocked.");
}
