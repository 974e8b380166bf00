/*
 * Gives the storage service its fixed SOP class UID; uGetUID dispatches virtually, so overriding
 * GetUID changes both.
 */
#include "tagcore/dimse/GECTStorage.h"

#include "tagcore/dictionary/UID.h"

GECTStorage::~GECTStorage() = default;

int GECTStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.113619.4.3", -1);
    return 1;
}

int GECTStorage::uGetUID(UID& uid) const { return GetUID(uid); }
