#pragma once

#include "tagcore/dimse/StandardQuery.h"
#include "tagcore/foundation/TagcoreApi.h"

// C-FIND in the Study Root Query/Retrieve Information Model ("1.2.840.10008.5.1.4.1.2.2.1"); the hooks stay the application's.
class TAGCORE_API StudyRootQuery : public StandardQuery {
public:
    StudyRootQuery() = default;
    ~StudyRootQuery() override;
    int uGetUID(UID& uid) const override;
};
