#pragma once

#include "tagcore/dimse/StandardRetrieve.h"
#include "tagcore/foundation/TagcoreApi.h"

// C-MOVE in the Patient/Study Only Query/Retrieve Information Model ("1.2.840.10008.5.1.4.1.2.3.2"); the hooks stay the application's.
class TAGCORE_API PatientStudyOnlyRetrieve : public StandardRetrieve {
public:
    PatientStudyOnlyRetrieve() = default;
    ~PatientStudyOnlyRetrieve() override;
    int uGetUID(UID& uid) const override;
};
