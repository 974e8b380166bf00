#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.7. An application derives from it and supplies DoStore.
class TAGCORE_API SCStorage : public StandardStorage {
public:
    SCStorage() = default;
    SCStorage(const SCStorage&) = default;
    SCStorage& operator=(const SCStorage&) = default;
    ~SCStorage() override;
    // "1.2.840.10008.5.1.4.1.1.7"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
