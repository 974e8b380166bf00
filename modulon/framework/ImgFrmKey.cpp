/*
 * Compares, orders and hashes image/frame keys under one shared rule: when the UID is empty, the
 * frame fields do not count. The three must change together, because sorted and hashed lookups
 * rely on them agreeing.
 */
#include "modulon/framework/ImgFrmKey.h"

// Both constants live in this one file, in this order.
const RWCString ImgFrmKey::itsEmptyString;
const ImgFrmKey ImgFrmKey::itsAnyImageKey;

ImgFrmKey::ImgFrmKey() : itsFrameNumber(0), itsHash(0), itsAnyFrame(true) {}

ImgFrmKey::ImgFrmKey(const RWCString& sopInstanceUID)
    : itsSOPInstanceUID(sopInstanceUID), itsFrameNumber(0), itsHash(0), itsAnyFrame(true) {}

ImgFrmKey::ImgFrmKey(const RWCString& sopInstanceUID, int frameNumber)
    : itsSOPInstanceUID(sopInstanceUID), itsFrameNumber(frameNumber), itsHash(0), itsAnyFrame(false) {}

bool ImgFrmKey::operator==(const ImgFrmKey& other) const {
    if (itsSOPInstanceUID != other.itsSOPInstanceUID)
        return false;
    if (itsSOPInstanceUID.isNull())
        return true;
    if (itsAnyFrame)
        return other.itsAnyFrame;
    return !other.itsAnyFrame && itsFrameNumber == other.itsFrameNumber;
}

bool ImgFrmKey::operator<(const ImgFrmKey& other) const {
    int byUID = itsSOPInstanceUID.compareTo(other.itsSOPInstanceUID);
    if (byUID != 0)
        return byUID < 0;
    if (itsSOPInstanceUID.isNull())
        return false;
    // An every-frame key is less than a single-frame key but not less than another every-frame
    // key, which keeps the order strict.
    if (itsAnyFrame)
        return !other.itsAnyFrame;
    return !other.itsAnyFrame && itsFrameNumber < other.itsFrameNumber;
}

unsigned ImgFrmKey::hash() const {
    // Zero means "not computed yet", so a hash that really comes to 0 is worked out again on each
    // call.
    if (itsHash != 0)
        return itsHash;
    unsigned frame = itsAnyFrame || itsSOPInstanceUID.isNull() ? 0u : static_cast<unsigned>(itsFrameNumber);
    // With a UID hash of 10, frame 3 gives 7 * 10 + 3 = 73.
    itsHash = 7u * itsSOPInstanceUID.hash() + frame;
    return itsHash;
}
