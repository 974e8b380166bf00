#pragma once

#include "tagcore/dimse/StandardQuery.h"
#include "tagcore/foundation/TagcoreApi.h"

// C-FIND in the Patient Root Query/Retrieve Information Model ("1.2.840.10008.5.1.4.1.2.1.1"); the hooks stay the application's.
class TAGCORE_API PatientRootQuery : public StandardQuery {
public:
    PatientRootQuery() = default;
    ~PatientRootQuery() override;
    int uGetUID(UID& uid) const override;
};
