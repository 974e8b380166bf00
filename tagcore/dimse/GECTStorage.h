#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.113619.4.3. An application derives from it and supplies DoStore.
class TAGCORE_API GECTStorage : public StandardStorage {
public:
    GECTStorage() = default;
    GECTStorage(const GECTStorage&) = default;
    GECTStorage& operator=(const GECTStorage&) = default;
    ~GECTStorage() override;
    // "1.2.840.113619.4.3"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
