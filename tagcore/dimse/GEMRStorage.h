#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.113619.4.2. An application derives from it and supplies DoStore.
class TAGCORE_API GEMRStorage : public StandardStorage {
public:
    GEMRStorage() = default;
    GEMRStorage(const GEMRStorage&) = default;
    GEMRStorage& operator=(const GEMRStorage&) = default;
    ~GEMRStorage() override;
    // "1.2.840.113619.4.2"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
