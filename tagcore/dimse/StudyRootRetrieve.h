#pragma once

#include "tagcore/dimse/StandardRetrieve.h"
#include "tagcore/foundation/TagcoreApi.h"

// C-MOVE in the Study Root Query/Retrieve Information Model ("1.2.840.10008.5.1.4.1.2.2.2"); the hooks stay the application's.
class TAGCORE_API StudyRootRetrieve : public StandardRetrieve {
public:
    StudyRootRetrieve() = default;
    ~StudyRootRetrieve() override;
    int uGetUID(UID& uid) const override;
};
