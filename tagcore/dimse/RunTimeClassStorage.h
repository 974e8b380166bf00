#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of a SOP class named at run time (the class the Java viewer creates for every C-STORE). As
// provider it refuses every instance with 0xC006 "Storage error.".
class TAGCORE_API RunTimeClassStorage : public StandardStorage {
public:
    // The SOP Class UID (at most 64 characters are kept).
    explicit RunTimeClassStorage(const RWCString& sopClass);
    RunTimeClassStorage(const RunTimeClassStorage& other);
    RunTimeClassStorage& operator=(const RunTimeClassStorage& other);
    ~RunTimeClassStorage() override;

    // The UID given to the constructor, also when it is empty; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
    // Stores nothing: 0 without a status.
    int DoStore(DICOMDataObject& dataSet, InputTransferSyntax& source, const RWCString& remoteTitle,
                const RWCString& peerName, unsigned short& status, RWCString& errorComment,
                RWTValOrderedVector<MAttributeTag>& offendingElements) override;

private:
    UID itsUID;
};
