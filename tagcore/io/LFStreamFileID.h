#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// The identity of an open file, independent of the path it was opened by (the device and file serial
// numbers of the file system), with the lock state that the process-wide lock table keeps for it: whether
// the lock is shared, and how many streams of this process hold it.
class TAGCORE_API LFStreamFileID {
public:
    struct _LFStreamFileIDInfo_ {
        unsigned int volumeSerialNumber = 0;
        unsigned int fileIndexHigh = 0;
        unsigned int fileIndexLow = 0;
    };

    LFStreamFileID();
    // The identity, not shared, no lock.
    explicit LFStreamFileID(const _LFStreamFileIDInfo_& info);
    // Copies the identity and the lock state.
    LFStreamFileID(const LFStreamFileID& other);
    // Takes the identity; the lock state starts again (not shared, no lock).
    LFStreamFileID& operator=(const LFStreamFileID& other);

    // Equal when all three numbers are.
    bool operator==(const LFStreamFileID& other) const;
    // By file index low part, then high part, then volume serial number.
    bool operator<(const LFStreamFileID& other) const;

    const _LFStreamFileIDInfo_& GetInfo() const { return itsInfo; }
    int IsShared() const { return itsShared; }
    void SetShared(int shared) { itsShared = shared; }
    int GetLockCount() const { return itsLockCount; }
    void SetLockCount(int count) { itsLockCount = count; }

private:
    _LFStreamFileIDInfo_ itsInfo;
    int itsShared;
    int itsLockCount;
};
