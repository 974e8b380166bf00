/*
 * Names the single SOP class that StandardStorage handles for this type, with GetUID holding the
 * only copy.
 */
#include "tagcore/dimse/StandaloneOverlayStorage.h"

#include "tagcore/dictionary/UID.h"

StandaloneOverlayStorage::~StandaloneOverlayStorage() = default;

int StandaloneOverlayStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.8", -1);
    return 1;
}

int StandaloneOverlayStorage::uGetUID(UID& uid) const { return GetUID(uid); }
