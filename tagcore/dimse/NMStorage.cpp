/*
 * Fixes the storage service's SOP class UID; uGetUID reaches it through virtual GetUID.
 */
#include "tagcore/dimse/NMStorage.h"

#include "tagcore/dictionary/UID.h"

NMStorage::~NMStorage() = default;

int NMStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.5", -1);
    return 1;
}

int NMStorage::uGetUID(UID& uid) const { return GetUID(uid); }
