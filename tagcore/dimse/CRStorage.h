#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.1. An application derives from it and supplies DoStore.
class TAGCORE_API CRStorage : public StandardStorage {
public:
    CRStorage() = default;
    CRStorage(const CRStorage&) = default;
    CRStorage& operator=(const CRStorage&) = default;
    ~CRStorage() override;
    // "1.2.840.10008.5.1.4.1.1.1"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
