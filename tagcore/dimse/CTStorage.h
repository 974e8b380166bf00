#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.2. An application derives from it and supplies DoStore.
class TAGCORE_API CTStorage : public StandardStorage {
public:
    CTStorage() = default;
    CTStorage(const CTStorage&) = default;
    CTStorage& operator=(const CTStorage&) = default;
    ~CTStorage() override;
    // "1.2.840.10008.5.1.4.1.1.2"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
