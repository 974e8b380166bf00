/*
 * Fixes the SOP class for the storage code in StandardStorage; one string serves both getters, so
 * they cannot differ.
 */
#include "tagcore/dimse/StandaloneModalityLUTStorage.h"

#include "tagcore/dictionary/UID.h"

StandaloneModalityLUTStorage::~StandaloneModalityLUTStorage() = default;

int StandaloneModalityLUTStorage::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.1.10", -1);
    return 1;
}

int StandaloneModalityLUTStorage::uGetUID(UID& uid) const { return GetUID(uid); }
