/*
 * Answers the UID questions of StandardStorage with one constant; the storing itself is left to a
 * derived class.
 */
#include "tagcore/dimse/StandaloneVOILUTStorage.h"

#include "tagcore/dictionary/UID.h"

StandaloneVOILUTStorage::~StandaloneVOILUTStorage() = default;

int StandaloneVOILUTStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.11", -1);
    return 1;
}

int StandaloneVOILUTStorage::uGetUID(UID& uid) const { return GetUID(uid); }
