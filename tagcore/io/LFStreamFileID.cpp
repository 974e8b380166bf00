/*
 * Compares file identities and settles how lock state travels with them: copy construction keeps
 * it, assignment clears it. Comparisons ignore the lock state, so it can change while an entry
 * stays sorted in a table.
 */
#include "tagcore/io/LFStreamFileID.h"

LFStreamFileID::LFStreamFileID() : itsInfo(), itsShared(0), itsLockCount(0) {}

LFStreamFileID::LFStreamFileID(const _LFStreamFileIDInfo_& info) : itsInfo(info), itsShared(0), itsLockCount(0) {}

LFStreamFileID::LFStreamFileID(const LFStreamFileID& other) = default;

LFStreamFileID& LFStreamFileID::operator=(const LFStreamFileID& other) {
    itsInfo = other.itsInfo;
    itsShared = 0;
    itsLockCount = 0;
    return *this;
}

bool LFStreamFileID::operator==(const LFStreamFileID& other) const {
    return itsInfo.volumeSerialNumber == other.itsInfo.volumeSerialNumber &&
           itsInfo.fileIndexHigh == other.itsInfo.fileIndexHigh && itsInfo.fileIndexLow == other.itsInfo.fileIndexLow;
}

// A low part of 5 sorts before 6 whatever the other numbers are. Two identities are unordered
// exactly when operator== holds.
bool LFStreamFileID::operator<(const LFStreamFileID& other) const {
    if (itsInfo.fileIndexLow != other.itsInfo.fileIndexLow)
        return itsInfo.fileIndexLow < other.itsInfo.fileIndexLow;
    if (itsInfo.fileIndexHigh != other.itsInfo.fileIndexHigh)
        return itsInfo.fileIndexHigh < other.itsInfo.fileIndexHigh;
    return itsInfo.volumeSerialNumber < other.itsInfo.volumeSerialNumber;
}
