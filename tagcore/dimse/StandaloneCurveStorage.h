#pragma once

#include "tagcore/dimse/StandardStorage.h"
#include "tagcore/foundation/TagcoreApi.h"

// Storage of SOP class 1.2.840.10008.5.1.4.1.1.9. An application derives from it and supplies DoStore.
class TAGCORE_API StandaloneCurveStorage : public StandardStorage {
public:
    StandaloneCurveStorage() = default;
    StandaloneCurveStorage(const StandaloneCurveStorage&) = default;
    StandaloneCurveStorage& operator=(const StandaloneCurveStorage&) = default;
    ~StandaloneCurveStorage() override;
    // "1.2.840.10008.5.1.4.1.1.9"; 1.
    int GetUID(UID& uid) const override;
    int uGetUID(UID& uid) const override;
};
