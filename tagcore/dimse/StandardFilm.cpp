/*
 * Drives film sessions and film boxes through create, set, delete and print. The requester methods
 * pair a constant step description with a PrintExchange call, so a failure can be reported with
 * the right operation and text. The provider methods check that a request is theirs, read it and
 * answer it; Read tries them one after another. Printing differs from the rest because its
 * response may bring a print job, which is then handed to the meta object.
 */
#include "tagcore/dimse/StandardFilm.h"

#include <memory>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/PrintExchange.h"

namespace {

// The three texts belong to the stages in order: request not written, response not read, response
// of the wrong kind. The last field selects the status table, which differs by operation.
const PrintExchange::Step kCreate{"StandardFilm",
                                  "WriteCreate",
                                  ErrorDescription::OperationCreateRequest,
                                  ErrorDescription::OperationCreateResponse,
                                  "NCreateRQ::Write() failed",
                                  "thePDU::Read() failed",
                                  "NCreateRSP::Read() received unexpected response",
                                  PrintExchange::CreateTable};
const PrintExchange::Step kSet{"StandardFilm",
                               "WriteSet",
                               ErrorDescription::OperationSetRequest,
                               ErrorDescription::OperationSetResponse,
                               "NSetRQ::Write() failed",
                               "thePDU::Read() failed",
                               "NSetRSP::Read() received unexpected response",
                               PrintExchange::SetTable};
const PrintExchange::Step kPrint{"StandardFilm",
                                 "WritePrint",
                                 ErrorDescription::OperationActionRequest,
                                 ErrorDescription::OperationActionResponse,
                                 "NActionRQ::Write() failed",
                                 "thePDU::Read() failed",
                                 "NActionRSP::Read() received unexpected response",
                                 PrintExchange::ActionTable};

const PrintExchange::Step kDelete{"StandardFilm",
                                  "WriteDelete",
                                  ErrorDescription::OperationDeleteRequest,
                                  ErrorDescription::OperationDeleteResponse,
                                  "NDeleteRQ::Write() failed",
                                  "thePDU::Read() failed",
                                  "NDeleteRSP::Read() received unexpected response",
                                  PrintExchange::GeneralTable};

// Used for the request and for the provider's response, so both sides name the same action type.
const unsigned short kPrintAction = 1;

} // namespace

// The message bases ask for the UID through this method, so a concrete film class overrides
// uGetUID alone.
int StandardFilm::GetUID(UID& uid) const {
    return uGetUID(uid);
}

int StandardFilm::WriteCreate(PDU_Service& association, UID& instance, DICOMDataObject& data,
                              AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteCreate(*this, association, instance, data, meta, &kCreate,
                                      PrintExchange::ReportStatus);
}

int StandardFilm::WriteSet(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                           AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteSet(*this, association, instance, data, meta, &kSet,
                                   PrintExchange::ReportStatus);
}

// No ReportStatus or FailOnStatus is passed: the error handler cannot turn a failed delete into a
// success.
int StandardFilm::WriteDelete(PDU_Service& association, const UID& instance,
                              AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteDelete(*this, association, instance, meta, &kDelete);
}

int StandardFilm::WritePrint(PDU_Service& association, const UID& instance,
                             AbstractPrintManagementMeta& meta) const {
    DICOMCommandObject response(TCEndian::LittleEndian);
    // Starts out null and is filled by the preparing lambda below, which has to run before the
    // response reader dereferences it.
    std::unique_ptr<AbstractPrintJob> job;
    // The job is passed as a callable, not as a pointer, because it does not exist yet when Run is
    // called. The reader fills the job from the N-ACTION response.
    const int done = PrintExchange::Run(
        association, meta, &kPrint, PrintExchange::ReportStatus,
        [&] { return NActionRQ::Write(association, instance, kPrintAction); },
        [&](const DICOMCommandObject& command) { return NActionRSP::Read(command, association, *job); },
        [&] { job.reset(new AbstractPrintJob(meta)); }, response, [&] { return job.get(); });
    // A job created for a failed exchange is deleted here by its unique_ptr and never reaches the
    // meta object.
    if (!done)
        return 0;
    // Only a job for which ProtoGen answers nonzero is kept. release() gives up ownership along
    // with the pointer, so the job is not deleted on return; otherwise the unique_ptr deletes it,
    // and the print still counts as done.
    if (job->ProtoGen())
        meta.Add(job.release());
    return 1;
}

int StandardFilm::ReadCreate(PDU_Service& association, const DICOMCommandObject& request,
                             DICOMDataObject& data) const {
    return PrintExchange::ReadCreate(*this, association, request, data);
}

int StandardFilm::ReadSet(PDU_Service& association, const DICOMCommandObject& request,
                          DICOMDataObject& data) const {
    return PrintExchange::ReadSet(*this, association, request, data);
}

int StandardFilm::ReadDelete(PDU_Service& association, const DICOMCommandObject& request) const {
    return PrintExchange::ReadDelete(*this, association, request);
}

// Reads the request before answering, so Success is sent only once the data has been taken in. A 0
// can mean that the request was for something else or that reading or answering failed; the caller
// cannot tell which.
int StandardFilm::ReadPrint(PDU_Service& association, const DICOMCommandObject& request,
                            DICOMDataObject& data) const {
    UID sopClass, instance;
    // Identify checks the command and class and supplies the instance UID that the response below
    // repeats.
    if (!GetUID(sopClass) || !PrintExchange::Identify(request, NServiceCommand::Action, sopClass, instance))
        return 0;
    if (!NActionRQ::Read(request, association, data))
        return 0;
    return NActionRSP::Write(association, request, instance, kPrintAction, 0x0000);
}

// A 0 from one reader passes the request on to the next. An N-ACTION of this class, for example,
// gets 0 from the first three and is handled by ReadPrint. A caller needing to know which
// operation was served must look at the request itself.
int StandardFilm::Read(PDU_Service& association, const DICOMCommandObject& request,
                       DICOMDataObject& data) const {
    if (int result = ReadCreate(association, request, data))
        return result;
    if (int result = ReadSet(association, request, data))
        return result;
    if (int result = ReadDelete(association, request))
        return result;
    return ReadPrint(association, request, data);
}
