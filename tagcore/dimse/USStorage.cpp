/*
 * Fixes the storage SOP class, with uGetUID forwarding to GetUID so both agree.
 */
#include "tagcore/dimse/USStorage.h"

#include "tagcore/dictionary/UID.h"

USStorage::~USStorage() = default;

int USStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.6", -1);
    return 1;
}

int USStorage::uGetUID(UID& uid) const { return GetUID(uid); }
