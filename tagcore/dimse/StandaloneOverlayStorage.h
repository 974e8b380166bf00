#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.8. An application derives from it and supplies DoStore.
class TAGCORE_API StandaloneOverlayStorage : public StandardStorage {
public:
    StandaloneOverlayStorage() = default;
    StandaloneOverlayStorage(const StandaloneOverlayStorage&) = default;
    StandaloneOverlayStorage& operator=(const StandaloneOverlayStorage&) = default;
    ~StandaloneOverlayStorage() override;
    // "1.2.840.10008.5.1.4.1.1.8"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
