/*
 * Provides an iostream over a file descriptor with whole-file locks that hold both between streams
 * of this process and between processes. A lock is taken in two stages, first an entry in a
 * process-wide table keyed by file identity, then a system lock on the descriptor; if the second
 * stage fails, the entry is given back. itsMutex guards one stream's lock state and
 * itsLockTableMutex the table, and the stream's mutex is the one taken first. Opening reports
 * failure through failbit and errno, locking through a result of 0 and errno.
 */
#include "tagcore/io/LFStream.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/io/FileOpenMode.h"
#include "tagcore/io/LFStreamBuffer.h"

// The process-wide values and the lock table are defined with the library's other process-wide objects.

namespace {
// The run-time library's numbers that lock failures report.
const int ErrnoDeadlock = 36;
const int ErrnoBadFile = 9;
const int ErrnoAccess = 13;

void SleepOneSecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }

long long NowSeconds() { return static_cast<long long>(std::time(nullptr)); }

// One attempt at the whole-file lock (or its release) on the descriptor; the system's errno on failure.
int FileLock(int fd, short type, bool wait) {
    // Zeroed as a whole because open file description locks require l_pid to be 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end of the file, however it grows
    for (;;) {
        // These locks belong to the open file description, not to the process. Closing another
        // descriptor of the same file therefore does not drop them, as it would with ordinary
        // fcntl locks.
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return 0;
        // A signal can interrupt the wait; that is not a failure, so the call is repeated.
        if (errno != EINTR)
            return errno;
    }
}

// POSIX allows either number for a lock that conflicts with another holder.
bool HeldElsewhere(int error) { return error == EAGAIN || error == EACCES; }
} // namespace

// The base starts without a buffer, because the stream buffer is only created in SetUp.
LFStream::LFStream() : std::iostream(nullptr) { SetUp(itsDefaultBufferSize); }

LFStream::LFStream(const BufferSize& size) : std::iostream(nullptr) { SetUp(size.getSize()); }

LFStream::LFStream(const char* path, int mode, int share) : std::iostream(nullptr) {
    SetUp(itsDefaultBufferSize);
    open(path, mode, share);
}

LFStream::LFStream(const char* path, int mode, int share, unsigned int bufferSize) : std::iostream(nullptr) {
    SetUp(bufferSize);
    open(path, mode, share);
}

LFStream::LFStream(const char* path, std::ios_base::openmode mode, int share) : std::iostream(nullptr) {
    SetUp(itsDefaultBufferSize);
    open(path, mode, share);
}

LFStream::LFStream(const char* path, std::ios_base::openmode mode, int share, unsigned int bufferSize)
    : std::iostream(nullptr) {
    SetUp(bufferSize);
    open(path, mode, share);
}

void LFStream::SetUp(unsigned int bufferSize) {
    itsLocked = 0;
    itsBuffer = nullptr;
    itsStreamBuffer = new LFStreamBuffer();
    if (bufferSize > 0) {
        itsBuffer = new unsigned char[bufferSize];
        itsStreamBuffer->UseBuffer(reinterpret_cast<char*>(itsBuffer), bufferSize);
    }
    // Installing the buffer also clears the badbit that the null buffer left in the stream state.
    rdbuf(itsStreamBuffer);
}

LFStream::~LFStream() {
    {
        MutexWhileInScope hold(itsMutex);
        // Comes before the close because unlocking writes out pending data and needs the open
        // descriptor.
        DropLock();
    }
    try {
        itsStreamBuffer->Close();
    } catch (...) {
    }
    // Detached first so the base class never holds a pointer to a deleted buffer. The memory block
    // goes last, as the stream buffer works in it until then.
    rdbuf(nullptr);
    delete itsStreamBuffer;
    delete[] itsBuffer;
}

void LFStream::OpenWith(const char* path, int systemFlags, bool atEnd, bool valid) {
    if (!valid) {
        errno = EINVAL;
        setstate(std::ios_base::failbit);
        return;
    }
    if (!itsStreamBuffer->Open(path, systemFlags, atEnd)) {
        // Saved because setstate can throw or run code that changes errno before the caller sees
        // it.
        int error = errno;
        setstate(std::ios_base::failbit);
        errno = error;
        return;
    }
    // A successful open removes the flags of an earlier failure, so one stream object can be used
    // again for another file.
    clear();
}

void LFStream::open(const char* path, int mode, int) {
    FileOpenMode::Flags f = FileOpenMode::FromClassic(mode);
    OpenWith(path, f.system, f.atEnd, f.valid);
}

void LFStream::open(const char* path, std::ios_base::openmode mode, int) {
    FileOpenMode::Flags f = FileOpenMode::FromStandard(mode);
    OpenWith(path, f.system, f.atEnd, f.valid);
}

bool LFStream::is_open() const { return itsStreamBuffer->IsOpen(); }

void LFStream::close() {
    {
        MutexWhileInScope hold(itsMutex);
        DropLock();
    }
    // Stays false when Close throws, so an exception and an ordinary failure both end in failbit.
    bool ok = false;
    try {
        ok = itsStreamBuffer->Close();
    } catch (...) {
    }
    if (!ok) {
        int error = errno;
        setstate(std::ios_base::failbit);
        errno = error;
    }
}

int LFStream::fd() const { return itsStreamBuffer->Descriptor(); }

int LFStream::LastError() const { return itsStreamBuffer->LastError(); }

long long LFStream::FileSize() const { return itsStreamBuffer->Size(); }

// Identifies the file by device and inode, not by path, so two streams that reached one file
// through different names or links meet at the same table entry.
int LFStream::GetFileID(LFStreamFileID& id) const {
    struct stat st;
    int descriptor = fd();
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0)
        return 0;
    LFStreamFileID::_LFStreamFileIDInfo_ info;
    unsigned long long device = static_cast<unsigned long long>(st.st_dev);
    unsigned long long inode = static_cast<unsigned long long>(st.st_ino);
    // Folds the 64-bit device number into 32 bits: 0x100000002 becomes 3. The inode is kept whole
    // in two halves.
    info.volumeSerialNumber = static_cast<unsigned int>(device ^ (device >> 32));
    info.fileIndexHigh = static_cast<unsigned int>(inode >> 32);
    info.fileIndexLow = static_cast<unsigned int>(inode);
    id = LFStreamFileID(info);
    return 1;
}

int LFStream::TakeInProcessLock(const LFStreamFileID& id, bool shared) {
    MutexWhileInScope hold(itsLockTableMutex);
    LFStreamFileID* entry = itsLockTable.find(&id);
    if (entry) {
        // Only shared requests can join an entry, and only a shared one. With two shared holders
        // the count is 2, and an exclusive request gets 0 until both have released.
        if (shared && entry->IsShared()) {
            entry->SetLockCount(entry->GetLockCount() + 1);
            return 1;
        }
        return 0;
    }
    // The table keeps a heap copy, since the caller's id is a local object. ReleaseInProcessLock
    // deletes the copy when its count drops below 1.
    LFStreamFileID* added = new LFStreamFileID(id.GetInfo());
    added->SetShared(shared ? 1 : 0);
    added->SetLockCount(1);
    itsLockTable.insert(added);
    return 1;
}

int LFStream::ReleaseInProcessLock(const LFStreamFileID& id) {
    MutexWhileInScope hold(itsLockTableMutex);
    LFStreamFileID* entry = itsLockTable.find(&id);
    if (!entry)
        return 0;
    entry->SetLockCount(entry->GetLockCount() - 1);
    if (entry->GetLockCount() < 1)
        delete itsLockTable.removeReference(entry);
    return 1;
}

// The shared pointer may be null. A file without an entry reports a count of 0 and not shared.
int LFStream::LockCount(const LFStreamFileID& id, int* shared) {
    MutexWhileInScope hold(itsLockTableMutex);
    LFStreamFileID* entry = itsLockTable.find(&id);
    if (shared)
        *shared = entry ? entry->IsShared() : 0;
    return entry ? entry->GetLockCount() : 0;
}

// A positive wait is a limit in seconds; zero or a negative number waits without limit. The limit
// applies to each of the two stages separately. The stream's mutex stays held throughout, so
// Unlock or close from another thread waits until this call returns.
int LFStream::Lock(int wait, LockMode mode) {
    MutexWhileInScope hold(itsMutex);
    // A stream records a single lock, so a second request is refused even when both are shared.
    if (itsLocked) {
        errno = ErrnoDeadlock;
        return 0;
    }
    const bool limited = wait > 0;
    // The clock counts whole seconds, and a difference of 5 may be little more than 4 real ones.
    // One is added so that a wait of 5 gives up only once more than 5 seconds have passed.
    const long long limit = limited ? static_cast<long long>(wait) + 1 : 0;
    LFStreamFileID id;
    if (!GetFileID(id)) {
        errno = ErrnoBadFile;
        return 0;
    }
    const bool shared = mode == Shared;

    // First among the streams of this process.
    long long start = NowSeconds();
    while (!TakeInProcessLock(id, shared)) {
        // Tested only after a failed attempt, so the lock is tried at least once however short the
        // limit.
        if (limited && NowSeconds() >= start + limit) {
            errno = ErrnoDeadlock;
            return 0;
        }
        SleepOneSecond();
    }

    // Then against other processes.
    start = NowSeconds();
    for (;;) {
        // Without a limit the system call itself blocks until the lock is free. With one, each
        // attempt returns at once and the loop polls every second.
        int error = FileLock(fd(), shared ? F_RDLCK : F_WRLCK, !limited);
        if (error == 0)
            break;
        if (!HeldElsewhere(error)) {
            // The entry must go back, or other streams of this process would find the file locked
            // by a stream that holds nothing. errno is set afterwards so the release cannot
            // overwrite it.
            ReleaseInProcessLock(id);
            errno = error;
            return 0;
        }
        if (limited && NowSeconds() >= start + limit) {
            ReleaseInProcessLock(id);
            errno = ErrnoDeadlock;
            return 0;
        }
        SleepOneSecond();
    }
    itsFileID = id;
    itsLocked = 1;
    return 1;
}

// Makes a single attempt at each stage. A conflict in the process's own table reports 36, while
// one found by the system lock reports 13, so callers can tell the two apart.
int LFStream::LockNB(LockMode mode) {
    MutexWhileInScope hold(itsMutex);
    if (itsLocked) {
        errno = ErrnoDeadlock;
        return 0;
    }
    LFStreamFileID id;
    if (!GetFileID(id)) {
        errno = ErrnoBadFile;
        return 0;
    }
    const bool shared = mode == Shared;
    if (!TakeInProcessLock(id, shared)) {
        errno = ErrnoDeadlock;
        return 0;
    }
    int error = FileLock(fd(), shared ? F_RDLCK : F_WRLCK, false);
    if (error != 0) {
        ReleaseInProcessLock(id);
        errno = HeldElsewhere(error) ? ErrnoAccess : error;
        return 0;
    }
    itsFileID = id;
    itsLocked = 1;
    return 1;
}

// The caller must hold itsMutex and the stream must be locked. If the system refuses the release,
// itsLocked and the table entry stay as they were, so the call can be repeated.
int LFStream::UnlockHeld() {
    // Output written under the lock reaches the file before others may take it.
    try {
        itsStreamBuffer->pubsync();
    } catch (...) {
    }
    int error = FileLock(fd(), F_UNLCK, false);
    if (error != 0) {
        errno = error;
        return 0;
    }
    itsLocked = 0;
    // Released after the system lock; in the other order, a waiting stream of this process could
    // take the entry and then run into the system lock still held here.
    ReleaseInProcessLock(itsFileID);
    return 1;
}

// For use with itsMutex held and just before the file is closed, when the lock has to be forgotten
// even if the system refuses to release it.
void LFStream::DropLock() {
    if (!itsLocked || UnlockHeld())
        return;
    // Closing the file ends its lock anyway; the table must forget it too.
    itsLocked = 0;
    ReleaseInProcessLock(itsFileID);
}

int LFStream::Unlock() {
    MutexWhileInScope hold(itsMutex);
    // With no lock held the result is 0 and errno is left untouched.
    if (!itsLocked)
        return 0;
    return UnlockHeld();
}
