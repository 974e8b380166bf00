#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage without a SOP class of its own: as provider it accepts instances of any SOP class; as requester
// every write fails with result 53. An application derives from it and supplies DoStore.
class TAGCORE_API UnknownStorage : public StandardStorage {
public:
    UnknownStorage() = default;
    UnknownStorage(const UnknownStorage&) = default;
    UnknownStorage& operator=(const UnknownStorage&) = default;
    ~UnknownStorage() override;
    // 0: no SOP class.
    int uGetUID(UID& uid) const override;
};
