#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.5. An application derives from it and supplies DoStore.
class TAGCORE_API NMStorage : public StandardStorage {
public:
    NMStorage() = default;
    NMStorage(const NMStorage&) = default;
    NMStorage& operator=(const NMStorage&) = default;
    ~NMStorage() override;
    // "1.2.840.10008.5.1.4.1.1.5"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
