/*
 * Binds the general query service to the worklist SOP class through GetUID and leaves the message
 * exchange to StandardQuery.
 */
#include "tagcore/dimse/ModalityWorklistQuery.h"

#include "tagcore/dictionary/UID.h"

ModalityWorklistQuery::~ModalityWorklistQuery() = default;

int ModalityWorklistQuery::GetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.31", -1);
    return 1;
}

int ModalityWorklistQuery::uGetUID(UID& uid) const { return GetUID(uid); }

// The StandardQuery qualifier is essential here and in Read: an unqualified call would pick this
// same function and recurse without end.
int ModalityWorklistQuery::Write(PDU_Service& association, DICOMDataObject& identifier) {
    return StandardQuery::Write(association, identifier);
}

int ModalityWorklistQuery::Read(PDU_Service& association, const DICOMCommandObject& request, unsigned short& status,
                                RWCString& errorComment, unsigned int& matchCount) {
    return StandardQuery::Read(association, request, status, errorComment, matchCount);
}
