#pragma once

#include <ios>
#include <istream>

#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/LFStreamFileID.h"
#include "tagcore/io/LFStreamLockTable.h"

class LFStreamBuffer;

// A binary file stream whose whole file can be locked against other processes and against the other
// streams of this process: a shared lock for readers, an exclusive lock for writers.
//
// Locks between processes are open-file-description locks, which also conflict between two streams of one
// process; a process-wide table (itsLockTable) arbitrates between the streams of this process first, so
// that several of them may share a file while one that wants it alone waits.
//
// Open modes: the standard stream modes (std::ios_base::openmode), or the classic numbers as int
// (0x01 in, 0x02 out, 0x04 ate, 0x08 app, 0x10 trunc, 0x20 nocreate, 0x40 noreplace, 0x80 binary).
// The share mode is accepted for callers that pass one and has no effect: files are never opened with
// a denial of access to others.
//
// An exclusive lock needs a file open for writing (refused with errno 9 otherwise).
//
// Lock failures return 0 and leave the reason in errno: 36 when the stream is locked already or the wait
// ran out, 9 without an open file, 13 when LockNB finds the file locked by another process, otherwise the
// system's error number.
class TAGCORE_API LFStream : public std::iostream {
public:
    enum LockMode { Shared = 0, Exclusive = 1 };

    // An explicit buffer size for a new stream (0: unbuffered).
    class TAGCORE_API BufferSize {
    public:
        BufferSize() : itsSize(0) {}
        explicit BufferSize(unsigned int size) : itsSize(size) {}
        void setSize(unsigned int size) { itsSize = size; }
        unsigned int getSize() const { return itsSize; }

    private:
        unsigned int itsSize;
    };

    // The share flag that denies nothing to others.
    static const int ShareDenyNone = 0x40;

    LFStream();
    explicit LFStream(const BufferSize& size);
    LFStream(const char* path, int mode, int share);
    LFStream(const char* path, int mode, int share, unsigned int bufferSize);
    LFStream(const char* path, std::ios_base::openmode mode, int share = ShareDenyNone);
    LFStream(const char* path, std::ios_base::openmode mode, int share, unsigned int bufferSize);
    // Unlocks when locked, then closes the file.
    ~LFStream() override;
    LFStream(const LFStream&) = delete;
    LFStream& operator=(const LFStream&) = delete;

    // Opens the path; a failure sets the fail bit and leaves the system's error in errno.
    void open(const char* path, int mode, int share = ShareDenyNone);
    void open(const char* path, std::ios_base::openmode mode, int share = ShareDenyNone);
    bool is_open() const;
    // Unlocks when locked, then closes the file (the fail bit is set when writing pending output fails).
    void close();

    // Takes the whole-file lock, waiting up to wait seconds for a lock held elsewhere (the wait runs out
    // after wait + 1 whole seconds of the clock); 0 or less waits without limit. 1 or 0 (errno set).
    int Lock(int wait, LockMode mode);
    // Takes the lock only when it is free at once.
    int LockNB(LockMode mode);
    int Lock() { return Lock(0, Exclusive); }
    int LockShared() { return Lock(0, Shared); }
    int LockExclusive() { return Lock(0, Exclusive); }
    // Releases this stream's lock after writing pending output; 0 when the stream holds none.
    int Unlock();
    int IsLocked() const { return itsLocked; }
    // The file's descriptor, or -1.
    int fd() const;
    int FileHandle() const { return fd(); }
    // The system's error number of the buffer's last failed file operation.
    int LastError() const;
    // The file's size, counting output not yet written; -1 without a file.
    long long FileSize() const;

    static unsigned int GetDefaultLockWaitTime() { return itsDefaultLockWaitTime; }
    static void SetDefaultLockWaitTime(unsigned int seconds) { itsDefaultLockWaitTime = seconds; }
    static unsigned int GetDefaultBufferSize() { return itsDefaultBufferSize; }
    static void SetDefaultBufferSize(unsigned int size) { itsDefaultBufferSize = size; }

    // How many streams of this process hold a lock on the file with this identity (0 when none), and
    // whether that lock is shared. For diagnostics.
    static int LockCount(const LFStreamFileID& id, int* shared = nullptr);
    // The identity of the open file; 0 without one.
    int GetFileID(LFStreamFileID& id) const;

    static unsigned int itsDefaultBufferSize;
    static unsigned int itsDefaultLockWaitTime;
    static LFStreamLockTable itsLockTable;
    static Mutex itsLockTableMutex;

private:
    void SetUp(unsigned int bufferSize);
    void OpenWith(const char* path, int systemFlags, bool atEnd, bool valid);
    int UnlockHeld();
    // Before closing: releases the lock, and forgets it in the table also when releasing fails.
    void DropLock();
    static int TakeInProcessLock(const LFStreamFileID& id, bool shared);
    static int ReleaseInProcessLock(const LFStreamFileID& id);

    Mutex itsMutex;
    int itsLocked;
    LFStreamFileID itsFileID;
    unsigned char* itsBuffer;
    LFStreamBuffer* itsStreamBuffer;
};
