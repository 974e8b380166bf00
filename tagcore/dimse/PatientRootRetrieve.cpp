/*
 * Names the Patient Root MOVE SOP class, ending in 2.2, for retrieves.
 */
#include "tagcore/dimse/PatientRootRetrieve.h"

#include "tagcore/dictionary/UID.h"

PatientRootRetrieve::~PatientRootRetrieve() = default;

int PatientRootRetrieve::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.2.1.2", -1);
    return 1;
}
