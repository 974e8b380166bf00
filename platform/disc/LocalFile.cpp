/*
 * Reads regular files in pieces through one descriptor that the object owns, and can be told to
 * fail for a named file. Opening consults a process-wide pair of names under its mutex: a match on
 * one refuses the open, a match on the other is remembered in the object and makes its later reads
 * fail. Both kinds of read need a successful open first and differ in whether they move the file
 * position.
 */
#include "platform/disc/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

struct Faults {
    std::mutex lock;
    std::string openName;
    std::string readName;
};

// Allocated on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
Faults& TheFaults() {
    static Faults* const faults = new Faults();
    return *faults;
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Matches(const std::string& wanted, const std::string& path) {
    return !wanted.empty() && wanted == LastComponent(path);
}

} // namespace

LocalFile::~LocalFile() { close(); }

bool LocalFile::open(const std::string& path) {
    close();
    {
        std::lock_guard<std::mutex> hold(TheFaults().lock);
        if (Matches(TheFaults().openName, path)) {
            errno = EACCES;
            return false;
        }
        // Decided once per open: setting or clearing the name later does not change a file that is
        // already open.
        itsFailReading = Matches(TheFaults().readName, path);
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the fstat check below
    // then turns it away.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        // Set after ::close, which may itself change errno.
        errno = EINVAL;
        return false;
    }
    itsDescriptor = descriptor;
    return true;
}

ssize_t LocalFile::read(void* buffer, std::size_t size) {
    if (itsFailReading) {
        errno = EIO;
        return -1;
    }
    for (;;) {
        const ssize_t got = ::read(itsDescriptor, buffer, size);
        // Only an interrupted call is repeated. A short count goes back as it is, so callers must
        // loop for more.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

ssize_t LocalFile::readAt(void* buffer, std::size_t size, off_t offset) {
    if (itsFailReading) {
        errno = EIO;
        return -1;
    }
    for (;;) {
        const ssize_t got = ::pread(itsDescriptor, buffer, size, offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

void LocalFile::close() {
    if (itsDescriptor >= 0)
        ::close(itsDescriptor);
    // With -1 stored, a second close does nothing, which open() and the destructor rely on.
    itsDescriptor = -1;
}

void LocalFile::failOpening(const std::string& name) {
    std::lock_guard<std::mutex> hold(TheFaults().lock);
    TheFaults().openName = name;
}

void LocalFile::failReading(const std::string& name) {
    std::lock_guard<std::mutex> hold(TheFaults().lock);
    TheFaults().readName = name;
}
