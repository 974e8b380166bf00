/*
 * Names one fixed SOP class for the storage service; uGetUID follows any override of GetUID.
 */
#include "tagcore/dimse/GEMRStorage.h"

#include "tagcore/dictionary/UID.h"

GEMRStorage::~GEMRStorage() = default;

int GEMRStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.113619.4.2", -1);
    return 1;
}

int GEMRStorage::uGetUID(UID& uid) const { return GetUID(uid); }
