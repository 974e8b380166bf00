/*
 * Ties the storage service to one fixed SOP class UID, which uGetUID obtains through the virtual
 * GetUID.
 */
#include "tagcore/dimse/MRStorage.h"

#include "tagcore/dictionary/UID.h"

MRStorage::~MRStorage() = default;

int MRStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.4", -1);
    return 1;
}

int MRStorage::uGetUID(UID& uid) const { return GetUID(uid); }
