/*
 * Names the Patient/Study Only MOVE SOP class, ending in 3.2, for retrieves.
 */
#include "tagcore/dimse/PatientStudyOnlyRetrieve.h"

#include "tagcore/dictionary/UID.h"

PatientStudyOnlyRetrieve::~PatientStudyOnlyRetrieve() = default;

int PatientStudyOnlyRetrieve::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.2.3.2", -1);
    return 1;
}
