#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.11. An application derives from it and supplies DoStore.
class TAGCORE_API StandaloneVOILUTStorage : public StandardStorage {
public:
    StandaloneVOILUTStorage() = default;
    StandaloneVOILUTStorage(const StandaloneVOILUTStorage&) = default;
    StandaloneVOILUTStorage& operator=(const StandaloneVOILUTStorage&) = default;
    ~StandaloneVOILUTStorage() override;
    // "1.2.840.10008.5.1.4.1.1.11"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
