/*
 * Names the Patient Root FIND SOP class for the query base class.
 */
#include "tagcore/dimse/PatientRootQuery.h"

#include "tagcore/dictionary/UID.h"

PatientRootQuery::~PatientRootQuery() = default;

int PatientRootQuery::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.2.1.1", -1);
    return 1;
}
