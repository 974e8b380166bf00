#pragma once

#include "tagcore/dimse/StandardQuery.h"
#include "tagcore/foundation/TagcoreApi.h"

// C-FIND in the Modality Worklist Information Model ("1.2.840.10008.5.1.4.31"); the hooks stay the
// application's. Read and Write do what StandardQuery's do.
class TAGCORE_API ModalityWorklistQuery : public StandardQuery {
public:
    ModalityWorklistQuery() = default;
    ~ModalityWorklistQuery() override;
    int GetUID(UID& uid) const override;
    // GetUID.
    int uGetUID(UID& uid) const override;

    int Write(PDU_Service& association, DICOMDataObject& identifier);
    int Read(PDU_Service& association, const DICOMCommandObject& request, unsigned short& status,
             RWCString& errorComment, unsigned int& matchCount);
};
