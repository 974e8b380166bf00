/*
 * Names the SOP class under which StandardQuery's C-FIND runs.
 */
#include "tagcore/dimse/StudyRootQuery.h"

#include "tagcore/dictionary/UID.h"

StudyRootQuery::~StudyRootQuery() = default;

int StudyRootQuery::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.2.2.1", -1);
    return 1;
}
