/*
 * Names the SOP class under which StandardRetrieve's C-MOVE runs.
 */
#include "tagcore/dimse/StudyRootRetrieve.h"

#include "tagcore/dictionary/UID.h"

StudyRootRetrieve::~StudyRootRetrieve() = default;

int StudyRootRetrieve::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.4.1.2.2.2", -1);
    return 1;
}
