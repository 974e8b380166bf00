/*
 * Carries the SOP class UID as object state instead of a constant, so one class can serve any
 * storage SOP class; copies take the UID along with the base state.
 */
#include "tagcore/dimse/RunTimeClassStorage.h"

RunTimeClassStorage::RunTimeClassStorage(const RWCString& sopClass) { itsUID.Set(sopClass.data(), -1); }

RunTimeClassStorage::RunTimeClassStorage(const RunTimeClassStorage& other)
    : StandardStorage(other), itsUID(other.itsUID) {}

RunTimeClassStorage& RunTimeClassStorage::operator=(const RunTimeClassStorage& other) {
    StandardStorage::operator=(other);
    itsUID = other.itsUID;
    return *this;
}

RunTimeClassStorage::~RunTimeClassStorage() = default;

int RunTimeClassStorage::GetUID(UID& uid) const {
    uid = itsUID;
    return 1;
}

// Both getters must agree, so this one forwards.
int RunTimeClassStorage::uGetUID(UID& uid) const { return GetUID(uid); }

// Leaves status untouched, so the caller picks the failure code.
int RunTimeClassStorage::DoStore(DICOMDataObject&, InputTransferSyntax&, const RWCString&, const RWCString&,
                                 unsigned short&, RWCString&, RWTValOrderedVector<MAttributeTag>&) {
    return 0;
}
