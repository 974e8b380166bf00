/*
 * Names the Patient/Study Only FIND SOP class for the query base class.
 */
#include "tagcore/dimse/PatientStudyOnlyQuery.h"

#include "tagcore/dictionary/UID.h"

PatientStudyOnlyQuery::~PatientStudyOnlyQuery() = default;

int PatientStudyOnlyQuery::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.2.3.1", -1);
    return 1;
}
