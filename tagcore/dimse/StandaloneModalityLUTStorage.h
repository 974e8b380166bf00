#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.10. An application derives from it and supplies DoStore.
class TAGCORE_API StandaloneModalityLUTStorage : public StandardStorage {
public:
    StandaloneModalityLUTStorage() = default;
    StandaloneModalityLUTStorage(const StandaloneModalityLUTStorage&) = default;
    StandaloneModalityLUTStorage& operator=(const StandaloneModalityLUTStorage&) = default;
    ~StandaloneModalityLUTStorage() override;
    // "1.2.840.10008.5.1.4.1.1.10"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
