/*
 * Answers a C-MOVE request by finding the matching images and sending them on to a third party,
 * and also issues such requests. On the provider side, control runs through Read in a fixed order:
 * check the request, read the identifier, resolve the destination, query, run one sub-operation
 * per match, send the final response. The sub-operations share the second association and report
 * back only an outcome, from which Read builds the counts, the list of failed instances and the
 * final status. On the requester side, Write gives the shared exchange loop the steps that are
 * particular to C-MOVE.
 */
#include "tagcore/dimse/StandardRetrieve.h"

#include <algorithm>
#include <string>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/MatchListGuard.h"
#include "tagcore/dimse/RequesterExchange.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"

namespace {

// Counts travel as 16-bit values: a larger count is reported as 65535 rather than wrapping.
unsigned short Clamped(size_t count) { return static_cast<unsigned short>(std::min<size_t>(count, 0xFFFF)); }

// Strips leading spaces, and trailing spaces and NUL bytes, because DICOM pads titles with spaces
// and UIDs with a NUL to reach an even length. " STORE1 " becomes "STORE1"; text of blanks alone
// becomes empty, which Read treats as a missing destination.
RWCString WithoutSurroundingBlanks(const RWCString& text) {
    const char* data = text.data();
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && data[begin] == ' ')
        ++begin;
    while (end > begin && (data[end - 1] == ' ' || data[end - 1] == '\0'))
        --end;
    return RWCString(data + begin, end - begin);
}

} // namespace

StandardRetrieve::~StandardRetrieve() = default;

int StandardRetrieve::GetUID(UID& uid) const { return uGetUID(uid); }

void StandardRetrieve::CMoveServiceProgressCallback(PDU_Service&, const DICOMObject&, unsigned int, unsigned short,
                                                    const RWCString&, CMoveProgressType) {}

// The result is the place in the table counted from 1, so the order of the entries is part of the
// contract with DoQuery: the study root UID stands second and gives 2. The length passed along
// must follow the table.
int StandardRetrieve::QueryModelOf(const RWCString& sopClass) {
    // Patient root, study root, patient/study only.
    static const char* const models[] = {"1.2.840.10008.5.1.4.1.2.1.2", "1.2.840.10008.5.1.4.1.2.2.2",
                                         "1.2.840.10008.5.1.4.1.2.3.2"};
    return CServiceCommand::PlaceOfUID(sopClass, models, 3);
}

// ---- Requester -------------------------------------------------------------------------------------

int StandardRetrieve::Write(PDU_Service& association, DICOMDataObject& identifier, const AETitle& moveDestination) {
    using namespace requester_exchange;
    // A pending warning (0xFF01) is no pending status of a C-MOVE: it ends the exchange as a failure.
    return Run(
        association, identifier.GetEndian(),
        [&] { return CMoveRQ::Write(association, identifier, moveDestination); },
        [&](DICOMCommandObject& response, DICOMDataObject& answer) {
            // Both base classes have a Read and this class declares its own, so the call has to
            // name the class it means.
            return CMoveRSP::Read(response, association, answer);
        },
        [](unsigned short status) { return status == 0xFF00 ? Pending : 0; },
        [&](DICOMCommandObject& response, DICOMDataObject& answer, int event) {
            CMoveClientProgressCallback(association, response, answer, event);
        });
}

// ---- Provider --------------------------------------------------------------------------------------

int StandardRetrieve::Read(PDU_Service& association, PDU_Service& subAssociation, const DICOMCommandObject& request,
                           unsigned short& status, RWCString& errorComment, unsigned int& completed,
                           unsigned int& failed, unsigned int& warning) {
    // The output values are reset before the first check, so a request that is turned away early
    // leaves zeros and an empty comment instead of values from a previous call.
    status = 0;
    errorComment = RWCString();
    completed = failed = warning = 0;

    UID service;
    GetUID(service);
    const RWCString serviceClass = CServiceCommand::Text(service);
    if (!CServiceCommand::RequestIsForService(request, serviceClass, association))
        return 0;
    DICOMDataObject identifier(request.GetEndian());
    if (!CMoveRQ::Read(request, association, identifier))
        return 0;
    CMoveServiceProgressCallback(association, identifier, 0, 0, RWCString(), RequestAccepted);

    RWTValOrderedVector<MAttributeTag> offending;
    RWCString destination;
    if (request.GetString(0x0000, 0x0600, destination))
        destination = WithoutSurroundingBlanks(destination);
    RWCString callingTitle, host, port;
    // An empty destination skips the hook, so DoResolveMoveDestination can rely on a title that is
    // not empty. The same test inside the branch then tells 0xC003 (no destination given) from
    // 0xA801 (destination not known).
    if (destination.isNull() || !DoResolveMoveDestination(destination, callingTitle, host, port)) {
        if (destination.isNull()) {
            errorComment = "Destination for CMOVE not specified in command.";
            status = 0xC003;
        } else {
            errorComment = "Move destination unknown.";
            status = 0xA801;
        }
        const int written = CMoveRSP::Write(association, request, status, 0, 0, 0, 0, errorComment, offending);
        CMoveServiceProgressCallback(subAssociation, identifier, 0, status, errorComment, DestinationRefused);
        return written;
    }

    const int model = QueryModelOf(serviceClass);
    if (model == 0) {
        CMoveServiceProgressCallback(association, identifier, 0, 0xC000,
                                     "Unknown or missing query model specified", UnknownQueryModel);
        return 0;
    }

    MatchListGuard matches(64);
    // An exception of the hook leaves without a response; the guard deletes what it listed.
    if (!DoQuery(identifier, model, association.GetRemoteAddress(), matches.List(), status, errorComment,
                 offending)) {
        CServiceCommand::FailedQueryStatus(status, errorComment);
        matches.DeleteAll();
        // This response carries the offending elements that DoQuery listed; the list is emptied
        // before the sub-operations start, so later responses go out without them.
        const int written = CMoveRSP::Write(association, request, status, 0, 0, 0, 0, errorComment, offending);
        CMoveServiceProgressCallback(subAssociation, identifier, 0, status, errorComment, QueryFailed);
        return written;
    }

    // GetConnected reuses an open association without comparing host or titles. Closing here makes
    // the first image connect to the destination of this request, not to one left open by an
    // earlier call.
    subAssociation.Close();
    MatchList& list = matches.List();
    size_t remaining = list.entries();
    offending.clear();
    std::string failedUIDs;
    int subOperationsStopped = 0;
    int pendingFailed = 0;
    for (size_t i = 0; i < list.entries(); ++i) {
        const DICOMDataObject* match = list(i);
        SubOperationOutcome outcome = OutcomeFailed;
        // After a stop, the remaining matches are no longer attempted but still pass through the
        // loop, so they count as failed and their UIDs are listed. With three matches where the
        // second one stops, the result is completed 1 and failed 2. A null entry also counts as
        // failed, without a UID.
        if (!subOperationsStopped && match) {
            outcome = RunSubOperation(subAssociation, *match, destination, callingTitle, host, port);
            if (outcome == OutcomeFailedAndStop)
                subOperationsStopped = 1;
        }
        // A store answered with a warning status arrives here as completed too, which is why the
        // warning count stays 0.
        if (outcome == OutcomeCompleted) {
            ++completed;
        } else {
            ++failed;
            RWCString instance;
            if (match && match->GetString(0x0008, 0x0018, instance) && !instance.isNull()) {
                // The backslash separates the values of a multi-valued DICOM element.
                if (!failedUIDs.empty())
                    failedUIDs += '\\';
                failedUIDs += WithoutSurroundingBlanks(instance).data();
            }
        }
        --remaining;
        if (!subOperationsStopped && !pendingFailed) {
            if (!CMoveRSP::Write(association, request, 0xFF00, Clamped(remaining), Clamped(completed),
                                 Clamped(failed), Clamped(warning), errorComment, offending))
                pendingFailed = 1;
        }
    }
    matches.DeleteAll();

    // Once a pending response could not be written, no final one is attempted; the matches are
    // already deleted at this point.
    if (pendingFailed) {
        CMoveServiceProgressCallback(association, request, 0, 0xC000, "Error sending CMOVE Response",
                                     PendingResponseFailed);
        return 0;
    }

    offending.clear();
    // Some images sent and some failed gives 0xB000, none sent gives 0xC004. A query without
    // matches has no failures and therefore ends as 0x0000 with zero counts.
    if (failed) {
        if (completed) {
            errorComment = "One or more CSTORE sub-operations failed.";
            status = 0xB000;
        } else {
            errorComment = "All CSTORE sub-operations failed.";
            status = 0xC004;
        }
    } else {
        errorComment = RWCString();
        status = 0x0000;
    }
    warning = 0;

    int written = 0;
    // The data set with the failed UIDs is attached only if a UID was gathered; failed matches
    // without an instance UID show up in the counts alone.
    if (status != 0 && !failedUIDs.empty()) {
        DICOMDataObject failedList(TCEndian::LittleEndian);
        MVRFactory<VR> factory(failedList);
        failedList.Push(factory.GetVR(0x0008, 0x0058, RWCString(failedUIDs.c_str()), '\0'));
        written = CMoveRSP::Write(association, request, status, 0, Clamped(completed), Clamped(failed),
                                  Clamped(warning), errorComment, offending, failedList);
    } else {
        written = CMoveRSP::Write(association, request, status, 0, Clamped(completed), Clamped(failed),
                                  Clamped(warning), errorComment, offending);
    }
    CMoveServiceProgressCallback(association, request, 0, status, errorComment, FinalResponseSent);
    // The result tells whether the final response was written, not whether the images arrived:
    // that is in status and the counts.
    return written;
}
