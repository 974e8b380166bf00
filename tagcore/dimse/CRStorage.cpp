/*
 * Supplies one fixed storage SOP class UID; uGetUID forwards to GetUID, so both agree.
 */
#include "tagcore/dimse/CRStorage.h"

#include "tagcore/dictionary/UID.h"

CRStorage::~CRStorage() = default;

int CRStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.1", -1);
    return 1;
}

int CRStorage::uGetUID(UID& uid) const { return GetUID(uid); }
