#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.6. An application derives from it and supplies DoStore.
class TAGCORE_API USStorage : public StandardStorage {
public:
    USStorage() = default;
    USStorage(const USStorage&) = default;
    USStorage& operator=(const USStorage&) = default;
    ~USStorage() override;
    // "1.2.840.10008.5.1.4.1.1.6"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
