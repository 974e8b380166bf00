/*
 * Binds StandardStorage to one fixed SOP class, answered alike by both UID getters.
 */
#include "tagcore/dimse/SCStorage.h"

#include "tagcore/dictionary/UID.h"

SCStorage::~SCStorage() = default;

int SCStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.7", -1);
    return 1;
}

int SCStorage::uGetUID(UID& uid) const { return GetUID(uid); }
