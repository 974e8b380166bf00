#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.3. An application derives from it and supplies DoStore.
class TAGCORE_API USMultiframeStorage : public StandardStorage {
public:
    USMultiframeStorage() = default;
    USMultiframeStorage(const USMultiframeStorage&) = default;
    USMultiframeStorage& operator=(const USMultiframeStorage&) = default;
    ~USMultiframeStorage() override;
    // "1.2.840.10008.5.1.4.1.1.3"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
