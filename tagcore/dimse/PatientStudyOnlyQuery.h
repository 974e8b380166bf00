#pragma once

#include "tagcore/dimse/StandardQuery.h"
#include "tagcore/foundation/TagcoreApi.h"

// C-FIND in the Patient/Study Only Query/Retrieve Information Model ("1.2.840.10008.5.1.4.1.2.3.1"); the hooks stay the application's.
class TAGCORE_API PatientStudyOnlyQuery : public StandardQuery {
public:
    PatientStudyOnlyQuery() = default;
    ~PatientStudyOnlyQuery() override;
    int uGetUID(UID& uid) const override;
};
