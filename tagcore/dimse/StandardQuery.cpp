/*
 * Carries out C-FIND in both roles. As requester, Write sends the identifier and passes each
 * response to the application's progress callback. As provider, Read checks the request, lets the
 * DoQuery hook fill a list of matches, sends one pending response for each and closes with a final
 * status. The list is owned by a guard, and matches are taken out of it one at a time as they are
 * sent.
 */
#include "tagcore/dimse/StandardQuery.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/MatchListGuard.h"
#include "tagcore/dimse/RequesterExchange.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDU_Service.h"

StandardQuery::~StandardQuery() = default;

int StandardQuery::GetUID(UID& uid) const { return uGetUID(uid); }

// Read takes 0 as unknown and passes any other place to DoQuery as the model, so the order of this
// table is part of the hook's contract.
int StandardQuery::QueryModelOf(const RWCString& sopClass) {
    // Patient root, study root, patient/study only, modality worklist.
    static const char* const models[] = {"1.2.840.10008.5.1.4.1.2.1.1", "1.2.840.10008.5.1.4.1.2.2.1",
                                         "1.2.840.10008.5.1.4.1.2.3.1", "1.2.840.10008.5.1.4.31"};
    return CServiceCommand::PlaceOfUID(sopClass, models, 4);
}

// Returns 1 only for a final status of 0x0000. With statuses 0xFF00, 0xFF01, 0x0000 the callback
// sees BeforeRequest, Pending, PendingWarning, FinalSuccess and ExchangeEnded.
int StandardQuery::Write(PDU_Service& association, DICOMDataObject& identifier) {
    using namespace requester_exchange;
    return Run(
        association, identifier.GetEndian(), [&] { return CFindRQ::Write(association, identifier); },
        [&](DICOMCommandObject& response, DICOMDataObject& answer) {
            return CFindRSP::Read(response, association, answer);
        },
        [](unsigned short status) { return status == 0xFF00 ? Pending : status == 0xFF01 ? PendingWarning : 0; },
        [&](DICOMCommandObject& response, DICOMDataObject& answer, int event) {
            CFindClientProgressCallback(association, response, answer, event);
        });
}

// The result tells whether the exchange was answered to its end, not whether the query succeeded:
// a query refused by DoQuery returns what writing the failure response returned.
int StandardQuery::Read(PDU_Service& association, const DICOMCommandObject& request, unsigned short& status,
                        RWCString& errorComment, unsigned int& matchCount) {
    status = 0;
    errorComment = RWCString();
    matchCount = 0;

    UID service;
    GetUID(service);
    const RWCString serviceClass = CServiceCommand::Text(service);
    if (!CServiceCommand::RequestIsForService(request, serviceClass, association))
        return 0;
    const int model = QueryModelOf(serviceClass);
    // Leaves without sending a response; the error is visible only in the association's result
    // code and the log.
    if (model == 0) {
        association.SetResultCode(TCInternalError);
        association.SetSystemErrorCode(0);
        gTCErrorLog << startentry << "StandardQuery::Read: "
                    << " query model unknown for SOP class UID = " << serviceClass.data() << endentry;
        return 0;
    }
    DICOMDataObject identifier(request.GetEndian());
    if (!CFindRQ::Read(request, association, identifier))
        return 0;

    MatchListGuard matches(64);
    RWTValOrderedVector<MAttributeTag> offending;
    // An exception of the hook leaves without a response; the guard deletes what it listed.
    const int found = DoQuery(identifier, model, association.GetRemoteAddress(), matches.List(), status, errorComment,
                              offending);
    // FailedQueryStatus settles the status and comment first, then any matches already listed are
    // dropped, as a failed query sends none.
    if (!found) {
        CServiceCommand::FailedQueryStatus(status, errorComment);
        matches.DeleteAll();
        return CFindRSP::Write(association, request, status, errorComment, offending);
    }
    // Without a status from the hook, its comment and offending elements must not travel with the
    // pending responses.
    if (status == 0) {
        errorComment = RWCString();
        offending.clear();
    }
    MatchList& list = matches.List();
    // Counts what was found, not what was sent, so it keeps its value when sending stops early.
    matchCount = static_cast<unsigned int>(list.entries());
    int stopped = 0;
    for (size_t i = 0; i < list.entries(); ++i) {
        DICOMDataObject* match = list(i);
        // Takes the match away from the guard, which would otherwise delete it a second time.
        list(i) = nullptr;
        // After a stop the loop still runs on, only to delete the remaining matches.
        if (!stopped) {
            if (match) {
                // A pending response may carry only 0xFF00 or 0xFF01, so any other status from the
                // hook becomes 0xFF00.
                if (status != 0xFF01)
                    status = 0xFF00;
                if (!CFindRSP::Write(association, request, status, errorComment, offending, *match))
                    stopped = 1;
            } else {
                // A null entry ends the query with a failure status, which is itself the final
                // response.
                status = 0xC002;
                errorComment = "Internal program error at CFind service provider.";
                CFindRSP::Write(association, request, status, errorComment, offending);
                association.SetResultCode(TCInternalError);
                association.SetSystemErrorCode(0);
                gTCErrorLog << startentry << "StandardQuery::Read: "
                            << " null pointer in response list at index " << static_cast<unsigned long>(i)
                            << endentry;
                stopped = 1;
            }
        }
        delete match;
    }
    // No success may follow a broken connection or the failure response already sent.
    if (stopped)
        return 0;
    // Three matches thus give three pending responses and this one; an empty list gives this one
    // alone.
    status = 0;
    errorComment = RWCString();
    offending.clear();
    return CFindRSP::Write(association, request, status, errorComment, offending);
}
