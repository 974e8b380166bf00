/*
 * Fixes the storage SOP class; both UID methods give the same answer, uGetUID by calling GetUID.
 */
#include "tagcore/dimse/USMultiframeStorage.h"

#include "tagcore/dictionary/UID.h"

USMultiframeStorage::~USMultiframeStorage() = default;

int USMultiframeStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.3", -1);
    return 1;
}

int USMultiframeStorage::uGetUID(UID& uid) const { return GetUID(uid); }
