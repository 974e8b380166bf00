/*
 * Binds the storage service to one fixed SOP class UID, which uGetUID also returns.
 */
#include "tagcore/dimse/CTStorage.h"

#include "tagcore/dictionary/UID.h"

CTStorage::~CTStorage() = default;

int CTStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.2", -1);
    return 1;
}

int CTStorage::uGetUID(UID& uid) const { return GetUID(uid); }
