#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dimse/CFindRQ.h"
#include "tagcore/dimse/CFindRSP.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The C-FIND service class on both sides of an association; the information model comes from the
// subclass (PatientRootQuery, StudyRootQuery, PatientStudyOnlyQuery, ModalityWorklistQuery).
//
// Requester: Write sends one C-FIND-RQ and reports every response to CFindClientProgressCallback:
//   1 before the request, 2 the request could not be sent, 3 a response could not be read or was no
//   C-FIND-RSP, 4 a response without status, 5 a status other than 0x0000/0xFF00/0xFF01, 6 a pending
//   0xFF01, 7 the final 0x0000, 8 a pending 0xFF00, 9 the end of every exchange. The response objects are
//   emptied after a pending response was reported, so the callback copies what it keeps.
//
// Provider: after the association read a C-FIND-RQ command, Read hands the identifier to DoQuery, sends
// one pending response per match and then the final one.
class TAGCORE_API StandardQuery : public CFindRQ, public CFindRSP {
public:
    using MatchList = RWTPtrOrderedVector<DICOMDataObject>;

    StandardQuery() = default;
    ~StandardQuery() override;

    // The SOP class of the subclass (uGetUID).
    int GetUID(UID& uid) const override;
    // The application's search: appends one new data set per match of the identifier in the given model
    // (1 patient root, 2 study root, 3 patient/study only, 4 modality worklist); Read owns and deletes
    // them. 1 for success (a status of 0xFF01 makes the pending responses carry 0xFF01); 0 on failure,
    // optionally with a status, a comment and offending elements.
    virtual int DoQuery(DICOMDataObject& identifier, int queryModel, const RWCString& remoteTitle, MatchList& matches,
                        unsigned short& status, RWCString& errorComment,
                        RWTValOrderedVector<MAttributeTag>& offendingElements) = 0;
    // The requester's report of one step of Write (events above).
    virtual void CFindClientProgressCallback(PDU_Service& association, DICOMCommandObject& response,
                                             DICOMDataObject& identifier, int event) = 0;
    virtual int uGetUID(UID& uid) const = 0;

    // The requester's C-FIND: 1 when the final response had status 0x0000.
    int Write(PDU_Service& association, DICOMDataObject& identifier);
    // The provider's answer to one C-FIND request whose command has been read. On return status and
    // errorComment hold what was last answered and matchCount the number of matches DoQuery listed.
    // A request of another SOP class or without a readable identifier is not answered (0).
    int Read(PDU_Service& association, const DICOMCommandObject& request, unsigned short& status,
             RWCString& errorComment, unsigned int& matchCount);

    // The query model number of a C-FIND SOP class, 0 for any other UID.
    static int QueryModelOf(const RWCString& sopClass);

private:
    StandardQuery(const StandardQuery&);
    StandardQuery& operator=(const StandardQuery&);
};
