/*
 * Supplies StandardStorage with the constant UID of one SOP class; uGetUID defers to GetUID.
 */
#include "tagcore/dimse/StandaloneCurveStorage.h"

#include "tagcore/dictionary/UID.h"

StandaloneCurveStorage::~StandaloneCurveStorage() = default;

int StandaloneCurveStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.9", -1);
    return 1;
}

int StandaloneCurveStorage::uGetUID(UID& uid) const { return GetUID(uid); }
