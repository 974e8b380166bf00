/*
 * Runs a DICOM association over one transport: it requests the association, evaluates the answer,
 * moves messages in both directions and ends by release or abort. RequestAssociation creates the
 * PDU streams, and InterogateAAssociateACPDU turns the answer into the usable contexts that
 * reading, writing and the queries look up. Presentation contexts have to be proposed before the
 * request. Most failures are reported as a return of 0 or null with a result code and a system
 * error code kept in the object. Aborting and waiting for the peer overwrite these codes, so
 * failure paths save and restore them.
 */
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PDU_ServiceSupport.h"

#include <cstring>
#include <ctime>
#include <memory>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/DICOMMessageInputStream.h"
#include "tagcore/network/DICOMMessageOutputStream.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/DULStreamFactory.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/ImplementationVersionNameSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"
#include "tagcore/network/SCPSCURoleSelectSubItem.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UsablePresentationContext.h"
#include "tagcore/network/UserInformationItem.h"

// Seconds to wait for the peer to close the connection, copied into itsARRTimer by the
// constructor. A value below 1 makes WaitForTransportCloseOrTimeout wait without a limit.
int PDU_Service::itsDefaultARRTimer = 180;
// GetBestPresentationContext reads this at each call, so a change also affects associations that
// are already open.
int PDU_Service::itsEnableCompressedTransferSyntaxFlag = 1;
const char* const PDU_Service::itsImplementationClassUID = "1.2.840.987654.7.7.2000";
const char* const PDU_Service::itsImplementationVersionName = "2.5WIN32-22SEP00";

using namespace pdu_service_support;

namespace {

// The application context name that the DICOM standard defines. The constructor sets it for the
// request, and SetApplicationContext can replace it.
const char* const kDICOMApplicationContext = "1.2.840.10008.3.1.1.1";

// Bytes above 7 become 0, so the code that branches on the type has one value to handle for an
// invalid PDU.
int ClampedType(unsigned char type) {
    return type > 7 ? 0 : type;
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------------

PDU_Service::PDU_Service(DULStreamFactory& factory)
    : itsAcceptedPresentationContexts(64), itsARRTimer(itsDefaultARRTimer), itsReadOKCount(0),
      itsReadErrorCount(0), itsBytesRead(0), itsReadSeconds(0), itsWriteOKCount(0), itsWriteErrorCount(0),
      itsBytesWritten(0), itsWriteSeconds(0), itsPDUInputStream(nullptr), itsPDUOutputStream(nullptr),
      itsDULStream(nullptr), itsSavedResultCode(TCNoError), itsSavedSystemErrorCode(0), itsAwaitingCommand(0),
      itsWeAreRequester(0), itsAssociationStatus(AssociationClosed), itsDULState(DULStateIdle),
      itsDULStreamFactory(factory), itsResultCode(TCTransportNotConnected), itsSystemErrorCode(0),
      itsCurrentPresentationContext(nullptr), itsProposedPresentationContexts(64),
      itsProposedPresentationContextCount(0) {
    // Room for 64 contexts is also what ClearNegotiationResults goes back to after a larger list.
    itsUsablePresentationContexts.reserve(64);
    AAssociateRQPDU::SetCallingAppTitle(AETitle::GetDefaultAETitle());
    AAssociateRQPDU::SetCalledAppTitle("");
    AAssociateRQPDU::SetApplicationContext(ULUID(RWCString(kDICOMApplicationContext)));
}

// Close may send a release and wait for the answer, so destroying a connected service can block.
// An exception must not leave a destructor, as that would end the program. The steps after the
// catch are needed when Close was cut short; after a completed Close they find null pointers and
// empty lists.
PDU_Service::~PDU_Service() {
    try {
        Close();
    } catch (...) {
    }
    DeleteTransport();
    ClearNegotiationResults();
    itsProposedPresentationContexts.clearAndDestroy();
}

// ---- Statics ---------------------------------------------------------------------------------------

int PDU_Service::GetDefaultARRTimer() { return itsDefaultARRTimer; }

// Services constructed earlier keep the timer they copied.
void PDU_Service::SetDefaultARRTimer(int seconds) { itsDefaultARRTimer = seconds; }

int PDU_Service::GetEnableCompressedTransferSyntax() { return itsEnableCompressedTransferSyntaxFlag; }

void PDU_Service::SetEnableCompressedTransferSyntax(int flag) { itsEnableCompressedTransferSyntaxFlag = flag; }

// Gives the names the DICOM standard uses, unlike PDUInputStream::PDUTypeToString, which gives
// identifiers such as AAssociateRQ. The first name belongs to type 1, hence the index type - 1.
RWCString PDU_Service::PDUTypeToString(int type) {
    static const char* const names[] = {"A-ASSOCIATE-RQ", "A-ASSOCIATE-AC", "A-ASSOCIATE-RJ", "P-DATA-TF",
                                        "A-RELEASE-RQ",   "A-RELEASE-RP",   "A-ABORT-RQ"};
    if (type >= 1 && type <= 7)
        return names[type - 1];
    char text[32];
    std::snprintf(text, sizeof text, "Unrecognized (%d)", type);
    return text;
}

// ---- Codes, tracing, helpers ----------------------------------------------------------------------

TCResultCode PDU_Service::GetResultCode() { return itsResultCode; }
void PDU_Service::SetResultCode(TCResultCode code) { itsResultCode = code; }
int PDU_Service::GetSystemErrorCode() { return itsSystemErrorCode; }
void PDU_Service::SetSystemErrorCode(int code) { itsSystemErrorCode = code; }

// There is one slot, not a stack: a second save before the restore replaces the first. Code that
// runs between the two must not save again.
void PDU_Service::SaveResultCodes() {
    itsSavedResultCode = GetResultCode();
    itsSavedSystemErrorCode = GetSystemErrorCode();
}

void PDU_Service::RestoreResultCodes() {
    SetResultCode(itsSavedResultCode);
    SetSystemErrorCode(itsSavedSystemErrorCode);
}

void PDU_Service::Record(const StreamIOException& exception) {
    SetResultCode(exception.GetResultCode());
    SetSystemErrorCode(exception.GetSystemErrorCode());
}

// Tells a malformed PDU from a peer that is gone or silent, which decides whether an abort is
// worth sending. The transport must be connected and must not have delivered short, and the code
// must not be one of the transport's own. TCEndOfFile while TransportEnded() is 0 means that a
// field did not fit into its PDU and gives true; the same code after the transport ran dry gives
// false.
bool PDU_Service::ReadFailedOnContents(const StreamIOException& e) const {
    if (!itsDULStream || !itsPDUInputStream || itsPDUInputStream->TransportEnded() || !itsDULStream->InputConnected())
        return false;
    switch (e.GetResultCode()) {
    case TCSystemCallFailed:
    case TCTransportNotConnected:
    case TCConnectionRefused:
    case TCTransportTimedOut:
    case TCCancelled:
        return false;
    default:
        return true;
    }
}

// An end of data inside a PDU while the peer is still connected is really a wrong length, so it is
// stored as TCPDULengthMismatch. Other codes are kept as thrown. The exception itself is
// unchanged, so code that looks at it afterwards still sees TCEndOfFile.
void PDU_Service::RecordReadFailure(const StreamIOException& e) {
    Record(e);
    if (e.GetResultCode() == TCEndOfFile && ReadFailedOnContents(e)) {
        SetResultCode(TCPDULengthMismatch);
        SetSystemErrorCode(0);
    }
}

void PDU_Service::Trace(const RWCString& text) const {
    if (TracePDU())
        gTCTracer << startinfoentry << text << endentry;
}

// Describes the codes held in the object, so they have to be set before the call.
void PDU_Service::TraceResultCode(const RWCString& text) {
    if (!TracePDU())
        return;
    gTCTracer << startinfoentry << text << TCResult::Describe(GetResultCode());
    if (GetResultCode() == TCSystemCallFailed)
        gTCTracer << " (System error code " << GetSystemErrorCode() << ")";
    gTCTracer << endentry;
}

// Works on the header read last, which includes one that was refused for its length.
void PDU_Service::Note(const char* prefix, const char* text) {
    if (!TracePDU() || !itsPDUInputStream)
        return;
    gTCTracer << startinfoentry << prefix << "Received PDU Type: "
              << PDUTypeToString(ClampedType(itsPDUInputStream->GetPDUType()))
              << " Length: " << itsPDUInputStream->GetPDULength() << " (" << text << ")" << endentry;
}

// Closes the connection but keeps the stream objects, so the connected checks and the PDU streams
// can still be used until DeleteTransport.
void PDU_Service::CloseTransport() {
    if (itsDULStream)
        itsDULStream->Close();
}

// Both PDU streams hold a reference to the transport, so they go before it. The transport handed
// to RequestAssociation is owned by this service and ends here.
void PDU_Service::DeleteTransport() {
    delete itsPDUInputStream;
    itsPDUInputStream = nullptr;
    delete itsPDUOutputStream;
    itsPDUOutputStream = nullptr;
    delete itsDULStream;
    itsDULStream = nullptr;
}

// The index and itsCurrentPresentationContext point at contexts owned by
// itsUsablePresentationContexts, so they are reset together with it. Context pointers that the
// query methods returned to callers become invalid here as well.
void PDU_Service::ClearNegotiationResults() {
    itsAcceptedPresentationContexts.clearAndDestroy();
    itsUsablePresentationContextIndex.clear();
    for (UsablePresentationContext* context : itsUsablePresentationContexts)
        delete context;
    itsUsablePresentationContexts.clear();
    // clear() keeps the capacity, so a list that has grown beyond 64 entries, for instance through
    // aliases, is swapped for a fresh one to give the memory back.
    if (itsUsablePresentationContexts.capacity() > 64) {
        std::vector<UsablePresentationContext*> fresh;
        fresh.reserve(64);
        itsUsablePresentationContexts.swap(fresh);
    }
    itsCurrentPresentationContext = nullptr;
}

// Takes ownership of the context. Lookups by id or by abstract syntax alone walk the list, while
// lookups by the pair of abstract and transfer syntax use the index, so a context has to be
// entered in both.
void PDU_Service::AddUsable(UsablePresentationContext* context) {
    itsUsablePresentationContexts.push_back(context);
    // A later context with an equal key replaces the earlier one in the index; the list keeps both.
    itsUsablePresentationContextIndex[KeyOf(context->GetAbstractSyntaxUID(), context->GetTransferSyntaxUID())] =
        context;
}

void PDU_Service::ClearReadIOStats() {
    itsReadOKCount = itsReadErrorCount = 0;
    itsBytesRead = itsReadSeconds = 0;
}

void PDU_Service::ClearWriteIOStats() {
    itsWriteOKCount = itsWriteErrorCount = 0;
    itsBytesWritten = itsWriteSeconds = 0;
}

void PDU_Service::ClearIOStats() {
    ClearReadIOStats();
    ClearWriteIOStats();
}

// ---- Transport and peer ----------------------------------------------------------------------------

int PDU_Service::GetTimeout() { return itsDULStream ? itsDULStream->GetTimeout() : 0; }

// The time-out is kept by the transport: without one the value is dropped, and GetTimeout returns
// 0.
void PDU_Service::SetTimeout(int seconds) {
    if (itsDULStream)
        itsDULStream->SetTimeout(seconds);
}

// Falls back to the IP address when the transport has no host name to give. GetPeerHostName
// returns the name without this fallback.
RWCString PDU_Service::GetPeerName() {
    if (!itsDULStream)
        return RWCString();
    RWCString name = itsDULStream->GetPeerName();
    return name.isNull() ? itsDULStream->GetPeerIPAddress() : name;
}

RWCString PDU_Service::GetPeerHostName() { return itsDULStream ? itsDULStream->GetPeerName() : RWCString(); }
RWCString PDU_Service::GetPeerIPAddress() { return itsDULStream ? itsDULStream->GetPeerIPAddress() : RWCString(); }
RWCString PDU_Service::GetPeerPort() { return itsDULStream ? itsDULStream->GetPeerPort() : RWCString(); }

// ---- Configuration ---------------------------------------------------------------------------------

int PDU_Service::SetLocalAddress(const RWCString& title) {
    AAssociateRQPDU::SetCallingAppTitle(title);
    return 1;
}

int PDU_Service::SetRemoteAddress(const RWCString& title) {
    AAssociateRQPDU::SetCalledAppTitle(title);
    return 1;
}

// The peer is the called side when this service sent the request and the calling side otherwise.
// itsWeAreRequester becomes 1 when the answer to a request is being read, so the called title is
// returned from then on.
RWCString PDU_Service::GetRemoteAddress() {
    return itsWeAreRequester ? AAssociateRQPDU::GetCalledAppTitle() : AAssociateRQPDU::GetCallingAppTitle();
}

int PDU_Service::SetApplicationContext(const UID& uid) {
    AAssociateRQPDU::SetApplicationContext(ULUID(uid));
    return 1;
}

int PDU_Service::AddSCPSCURoleRequest(const SCPSCURoleSelectSubItem& item) {
    AAssociateRQPDU::GetUserInformationItem().AddSCPSCURole(item);
    return 1;
}

// One proposals object can stand for several presentation contexts, so their counts are added and
// not the number of objects. A sum equal to the maximum still fits.
int PDU_Service::ProposalFits(const PresentationContextProposals& proposals) const {
    return itsProposedPresentationContextCount + proposals.GetPresentationContextCount() <=
           AAssociateRQPDU::itsMaxPresentationContexts;
}

// Proposes one abstract syntax with a single transfer syntax and uses up one context. A second
// call with the same abstract syntax adds a second proposal, which is counted again.
int PDU_Service::AddPresentationContextProposal(const RWCString& abstractSyntax, const RWCString& transferSyntax) {
    if (itsProposedPresentationContextCount >= AAssociateRQPDU::itsMaxPresentationContexts)
        return 0;
    std::unique_ptr<PresentationContextProposals> proposal(new PresentationContextProposals(abstractSyntax));
    std::unique_ptr<PresentationContextProposals::TransferSyntaxList> list(
        new PresentationContextProposals::TransferSyntaxList());
    list->append(new RWCString(transferSyntax));
    proposal->AddTransferSyntaxList(list.release());
    itsProposedPresentationContexts.append(proposal.release());
    ++itsProposedPresentationContextCount;
    return 1;
}

// Ownership passes to this service: the object is appended, or deleted when it does not fit. After
// a return of 0 the caller's pointer must not be used any more.
int PDU_Service::AddPresentationContextProposals(PresentationContextProposals* proposals) {
    if (!proposals)
        return 0;
    if (!ProposalFits(*proposals)) {
        delete proposals;
        return 0;
    }
    itsProposedPresentationContextCount += proposals->GetPresentationContextCount();
    itsProposedPresentationContexts.append(proposals);
    return 1;
}

// The proposals are copied, so the list and its entries stay the caller's. Null entries are left
// out. A proposal that does not fit is dropped without ending the loop, so a smaller one behind it
// can still be added.
void PDU_Service::SetProposedPresentationContexts(const ProposalList& list) {
    ClearProposedPresentationContexts();
    for (size_t i = 0; i < list.entries(); ++i)
        if (list[i])
            AddPresentationContextProposals(new PresentationContextProposals(*list[i]));
}

// Takes over the list together with its proposals and sets the caller's pointer to null. The
// proposals held so far are destroyed first, even when the new list is null.
void PDU_Service::SetProposedPresentationContexts(ProposalList*& list) {
    ClearProposedPresentationContexts();
    if (!list)
        return;
    for (size_t i = 0; i < list->entries(); ++i)
        AddPresentationContextProposals((*list)[i]);
    // By now the entries have been appended or deleted, so this must free just the list object and
    // not what it points to.
    delete list;
    list = nullptr;
}

// The count is kept apart from the list because an entry can stand for several contexts; the two
// have to be reset together, or later proposals would be refused too early.
void PDU_Service::ClearProposedPresentationContexts() {
    itsProposedPresentationContexts.clearAndDestroy();
    itsProposedPresentationContextCount = 0;
}

int PDU_Service::GetImplementationClassUIDSubItem(ImplementationClassUIDSubItem& item) {
    item.Set(RWCString(itsImplementationClassUID));
    return 1;
}

int PDU_Service::GetImplementationVersionNameSubItem(ImplementationVersionNameSubItem& item) {
    item.SetName(itsImplementationVersionName);
    return 1;
}

// ---- Requesting an association ---------------------------------------------------------------------

int PDU_Service::RequestAssociation(DULStream* stream) {
    // Close works on the old streams, so an association still open has to be released before they
    // are deleted. From here on the new stream belongs to this service, also when the request
    // fails.
    if (itsDULStream)
        Close();
    DeleteTransport();
    itsDULStream = stream;
    // An abort sent on an earlier association must not shorten the wait for the peer on this one.
    itsAbortSent = 0;
    if (stream) {
        itsPDUInputStream = new PDUInputStream(*stream);
        itsPDUInputStream->SetMaxPDUReceiveLength(PDUInputStream::itsDefaultMaxPDUReceiveLength);
        // The peer's limit is unknown until its answer has been read, so the default send length
        // holds until NegotiateMaxPDULength.
        itsPDUOutputStream = new PDUOutputStream(*stream, PDUOutputStream::itsDefaultMaxPDUSendLength);
    }
    if (!stream || !stream->InputConnected() || !stream->OutputConnected()) {
        // The null stream of a connection that failed on this thread: the result names why (a refused
        // connection with its system error, a host that was not found) rather than blaming us.
        TCResultCode cause = TCClosedByUs;
        int systemError = 0;
        // A recorded cause is asked for with a null stream alone. A stream that exists but is not
        // connected gives TCClosedByUs with system error 0, and so does a null stream without a
        // recorded cause.
        if (stream || !DULStreamFactory::TakeConnectFailure(cause, systemError)) {
            cause = TCClosedByUs;
            systemError = 0;
        }
        SetResultCode(cause);
        SetSystemErrorCode(systemError);
        itsAssociationStatus = AssociationClosed;
        Trace("PDU_Service::RequestAssociation(): bad DULStream passed to us");
        return 0;
    }
    itsAssociationStatus = AssociationPending;
    // Becomes 1 while an acceptance or a rejection is being read, and stays 1 just for an
    // association that ends up established.
    itsWeAreRequester = 0;
    ClearNegotiationResults();

    // Without a proposal there is nothing to ask the peer for, so the call ends before a byte is
    // sent.
    if (itsProposedPresentationContexts.isEmpty()) {
        SetResultCode(TCNoAbstractSyntaxes);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::Connect(): Error: No proposed presentation contexts added yet.");
        return 0;
    }

    AAssociateRQPDU& request = *this;
    // The request part keeps its contents between calls, so the contexts of an earlier request
    // have to go first. The order in which contexts are added matters: the answer refers to them
    // by id, and an id is mapped back to a position in this list.
    request.ClearPresentationContexts();
    for (size_t i = 0; i < itsProposedPresentationContexts.entries(); ++i)
        itsProposedPresentationContexts[i]->AddToRequest(request);

    UserInformationItem& user = request.GetUserInformationItem();
    // Announces the limit that itsPDUInputStream enforces on incoming headers, so a peer that
    // keeps to it is not refused. A value of 0 means no limit.
    user.SetMax(MaximumLengthSubItem(itsPDUInputStream->GetMaxPDUReceiveLength()));
    ImplementationClassUIDSubItem classItem;
    GetImplementationClassUIDSubItem(classItem);
    user.SetClass(classItem);
    ImplementationVersionNameSubItem versionItem;
    GetImplementationVersionNameSubItem(versionItem);
    user.SetVersion(versionItem);
    request.Size();

    Trace("PDU_Service::Connect(): Send AAssociateRQPDU:");
    // An exception of the write reaches the caller.
    if (!request.Write(*itsPDUOutputStream)) {
        TraceResultCode("PDU_Service::Connect(): Write() of AAssociateRQPDU failed: ");
        itsAssociationStatus = AssociationClosed;
        CloseTransport();
        return 0;
    }

    int started = 0;
    try {
        started = itsPDUInputStream->Start();
    } catch (const StreamIOException& e) {
        // TCEndOfFile is left to the test below: started is still 0, so a header cut off inside
        // its length field is treated like a connection closed before the header.
        if (e.GetResultCode() != TCEndOfFile) {
            Trace(RWCString("PDU_Service::Read(DICOMObject): Caught exception while reading PDU header "
                            "(Closing transport): ") +
                  e.GetMessageA());
            // A header of an unknown type or of a length beyond ours is answered with an abort.
            RecordReadFailure(e);
            AbortUnreadableAnswer(e);
            itsAssociationStatus = AssociationClosed;
            CloseTransport();
            return 0;
        }
    }
    if (!started) {
        SetResultCode(TCClosedByPeer);
        SetSystemErrorCode(0);
        CloseTransport();
        Trace("PDU_Service::Connect(): Received EOF on connection while reading PDU header (Closing transport)");
        return 0;
    }

    // Start has let through the types 1 to 7, so a PDU that is neither an acceptance nor a
    // rejection is still of a known type and is dealt with at the end of the method.
    const int type = ClampedType(itsPDUInputStream->GetPDUType());
    unsigned count = 0;
    if (type == AAssociateACPDU::itsPDUType) {
        itsWeAreRequester = 1;
        try {
            if (!AAssociateACPDU::ReadDynamic(*itsPDUInputStream, count)) {
                TraceResultCode("PDU_Service::Connect(): AAssociateACPDU::ReadDynamic() failed: ");
                itsAssociationStatus = AssociationClosed;
                CloseTransport();
                itsWeAreRequester = 0;
                return 0;
            }
            Trace("PDU_Service::Connect(): Received AAssociateACPDU (Acceptance):");
            // The call sets the status to AssociationRejected when no context is usable, but
            // AssociationClosed replaces it here. TCAllContextsRejected is therefore what tells
            // the caller about this outcome.
            if (!InterogateAAssociateACPDU()) {
                itsAssociationStatus = AssociationClosed;
                CloseTransport();
                SetResultCode(TCAllContextsRejected);
                SetSystemErrorCode(0);
                itsWeAreRequester = 0;
                return 0;
            }
            // Has to come before the first message is written, because the output stream still
            // cuts PDUs to our own default length.
            NegotiateMaxPDULength();
            return 1;
        } catch (const StreamIOException& e) {
            // The failure is recorded before the abort is sent, because AbortUnreadableAnswer
            // saves the codes it finds and puts them back afterwards. The caller then sees why the
            // answer was unreadable and not how the abort went. The status is set last, since the
            // abort changes it too.
            RecordReadFailure(e);
            TraceResultCode(
                RWCString("PDU_Service::Connect(): Exception handling PDUInputStream::PDUType_ASSOCIATE_AC: ") +
                e.ToString());
            AbortUnreadableAnswer(e);
            itsAssociationStatus = AssociationClosed;
            CloseTransport();
            itsWeAreRequester = 0;
            return 0;
        }
    }
    if (type == AAssociateRJPDU::itsPDUType) {
        itsWeAreRequester = 1;
        try {
            if (!AAssociateRJPDU::ReadDynamic(*itsPDUInputStream, count)) {
                TraceResultCode("PDU_Service::Connect(): AAssociateRJPDU::ReadDynamic() failed: ");
                itsAssociationStatus = AssociationClosed;
            } else {
                // A rejection that was read properly also returns 0. Callers tell it from a
                // failure by TCAssociationRejected and the status AssociationRejected, and find
                // the result, source and reason in the AAssociateRJPDU part.
                SetResultCode(TCAssociationRejected);
                SetSystemErrorCode(0);
                if (TracePDU())
                    gTCTracer << startinfoentry << "PDU_Service::Connect(): Received AAssociateRJPDU (Rejection):"
                              << "\n\tResult: " << AAssociateRJPDU::ResultToString(AAssociateRJPDU::GetResult())
                              << "\n\tSource: " << AAssociateRJPDU::SourceToString(AAssociateRJPDU::GetSource())
                              << "\n\tReason: "
                              << AAssociateRJPDU::ReasonToString(AAssociateRJPDU::GetSource(),
                                                                 AAssociateRJPDU::GetReason())
                              << endentry;
                itsAssociationStatus = AssociationRejected;
            }
        } catch (const StreamIOException& e) {
            RecordReadFailure(e);
            TraceResultCode(RWCString("PDU_Service::Connect(): AAssociateRJPDU::ReadDynamic() failed: ") +
                            e.ToString());
            AbortUnreadableAnswer(e);
            itsAssociationStatus = AssociationClosed;
        }
        CloseTransport();
        itsWeAreRequester = 0;
        return 0;
    }

    // What arrives here is a known PDU type that cannot answer a request, such as P-DATA-TF. Its
    // body has not been read; the wait after the abort drops it.
    TraceResultCode("PDU_Service::Connect(): Error reading AAssociateACPDU/AAssociateRJPDU: ");
    // An exception of the abort reaches the caller.
    if (Abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::UnrecognizedPDU)) {
        itsAssociationStatus = AssociationAbortedLocally;
        WaitForTransportCloseOrTimeout();
    } else {
        itsAssociationStatus = AssociationClosed;
    }
    CloseTransport();
    itsWeAreRequester = 0;
    return 0;
}

// Does nothing when the peer is gone or the transport failed, as nobody would receive the abort.
// The caller must have recorded its codes already, since they are saved here and restored at the
// end.
void PDU_Service::AbortUnreadableAnswer(const StreamIOException& e) {
    // An answer of an unknown PDU type, or one that does not read as its type says, is an invalid PDU:
    // the peer, still there, is told with an abort before the connection is closed.
    if (!ReadFailedOnContents(e))
        return;
    SaveResultCodes();
    AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::ServiceProvider, e.GetResultCode() == TCInvalidPDU
                                                                             ? AAbortRQPDU::UnrecognizedPDU
                                                                             : AAbortRQPDU::InvalidPDUParameter);
    RestoreResultCodes();
}

// The smaller of the two limits wins, and a peer limit of 0 sets none. With ours at 32768, a peer
// limit of 16384 gives 16384 and a limit of 0 gives 32768. A peer limit of 5 gives the smallest
// send length, 14, and a transport block of 8.
void PDU_Service::NegotiateMaxPDULength() {
    const unsigned peer = AAssociateACPDU::GetUserInformationItem().GetMax();
    const unsigned ours = PDUOutputStream::itsDefaultMaxPDUSendLength;
    unsigned length = ours;
    if (peer >= 1 && peer <= 7)
        length = 14; // a user data size of 8 bytes
    else if (peer >= 8)
        length = peer < ours ? peer : ours;
    itsPDUOutputStream->SetMaxPDUSendLength(length);
    itsDULStream->SetMaximumOutputBlockSize(peer >= 1 && peer <= 7 ? 8 : length);
}

// Matches the answered contexts with the proposals they refer to. For a refused context the
// compressed transfer syntaxes are remembered under the called title, so that
// GetBestPresentationContext can take them into account later. An accepted context is copied,
// listed and indexed once its roles have been checked. One usable context is enough for the
// association to count as established.
int PDU_Service::InterogateAAssociateACPDU() {
    ClearNegotiationResults();
    const AAssociateRQPDU& request = *this;
    const AAssociateACPDU& answer = *this;
    const RWCString called = request.GetCalledAppTitle();
    const auto& proposed = request.PresentationContextList();
    const auto& accepted = answer.GetAcceptedContextList();
    for (size_t i = 0; i < accepted.entries(); ++i) {
        const PresentationContextAcceptItem& item = *accepted[i];
        const unsigned id = item.PresentationContextID();
        // The proposal at position i carries id 2i + 1, so id 5 belongs to position 2. Even ids
        // and ids beyond the request are ignored. Id 0 already fails the parity test, so id - 1
        // cannot wrap.
        if (id % 2 == 0 || (id - 1) / 2 >= proposed.entries())
            continue;
        const PresentationContextItem& context = *proposed[(id - 1) / 2];
        const RWCString abstractSyntax(static_cast<const char*>(context.GetAbstractSyntax().GetName()));
        if (item.GetResult() != PresentationContextAcceptItem::Accepted) {
            const auto& syntaxes = context.GetTransferSyntaxList();
            for (size_t t = 0; t < syntaxes.entries(); ++t) {
                const RWCString transfer(static_cast<const char*>(syntaxes[t]->GetUID()));
                if (TransferSyntaxType::IsUncompressed(transfer))
                    continue;
                // A transfer syntax accepted in another context of the same abstract syntax does
                // not count as refused. This finds just the contexts handled earlier in the loop;
                // when the acceptance comes later, RemoveRejectedContext takes the record back.
                if (GetUsablePresentationContext(UID(abstractSyntax), UID(transfer)))
                    continue;
                PresentationContextUsageManager::itsInstance.AddRejectedContext(called, abstractSyntax, transfer);
            }
            continue;
        }

        // Role selection: when this side asked for roles, the answer must grant them (an unanswered
        // SCP request leaves the context unusable).
        SCPSCURoleSelectSubItem probe;
        // The probe carries nothing but the abstract syntax name, and with it the role item is
        // looked up in both the request and the answer.
        probe.SetName(ULUID(abstractSyntax));
        const SCPSCURoleSelectSubItem* asked = request.GetUserInformationItem().GetSCPSCURole(probe);
        if (asked) {
            const SCPSCURoleSelectSubItem* granted = answer.GetUserInformationItem().GetSCPSCURole(probe);
            if (granted) {
                // The answer has to match the request in both roles and grant at least one. When
                // both SCP and SCU were asked for and SCU alone is granted, the context is left
                // out.
                if (granted->SCPRole() != asked->SCPRole() || granted->SCURole() != asked->SCURole() ||
                    (!granted->SCPRole() && !granted->SCURole()))
                    continue;
            } else if (asked->SCPRole()) {
                // Without an answer the default roles of DICOM hold, with the requester as SCU. A
                // request for the SCU role alone is met by that, but one for the SCP role is not.
                continue;
            }
        }

        // The list destroys its entries when it is cleared, so it gets a copy and not the item
        // that belongs to the answer.
        itsAcceptedPresentationContexts.append(new PresentationContextAcceptItem(item));
        const RWCString transfer(static_cast<const char*>(item.GetTransferSyntax().GetUID()));
        AddUsable(new UsablePresentationContext(static_cast<unsigned char>(id), UID(abstractSyntax), UID(transfer)));
        if (!TransferSyntaxType::IsUncompressed(transfer))
            PresentationContextUsageManager::itsInstance.RemoveRejectedContext(called, abstractSyntax, transfer);
    }
    if (!itsUsablePresentationContexts.empty()) {
        itsAssociationStatus = AssociationEstablishedRequester;
        SetResultCode(TCNoError);
        SetSystemErrorCode(0);
        return 1;
    }
    SetResultCode(TCAllContextsRejected);
    SetSystemErrorCode(0);
    itsAssociationStatus = AssociationRejected;
    return 0;
}

// ---- Release, abort and the association timer ------------------------------------------------------

int PDU_Service::Abort(AAbortRQPDU::AbortSource source, AAbortRQPDU::AbortReason reason) {
    // Sends the A-ABORT and does no more: the callers set the association status, wait for the
    // peer and close the transport. An exception of the write passes through to them.
    if (!itsPDUOutputStream) {
        // No association was ever started: nothing to send.
        SetResultCode(TCTransportNotConnected);
        SetSystemErrorCode(0);
        return 0;
    }
    Trace("PDU_Service::Abort():  sending AAbortRQPDU");
    // A P-DATA-TF still being built (a message cut short) never leaves: the A-ABORT takes its place.
    itsPDUOutputStream->DiscardPDU();
    // The body is empty at this point, which the write depends on: SetPDUType refuses to change
    // the type while bytes are buffered.
    AAbortRQPDU::SetSource(static_cast<unsigned char>(source));
    AAbortRQPDU::SetReason(static_cast<unsigned char>(reason));
    AAbortRQPDU::Write(*itsPDUOutputStream);
    // Set after the write, so an abort that could not be sent does not shorten a later wait.
    itsAbortSent = 1;
    return 1;
}

// Catches a StreamIOException of Abort and reports it through the result codes. Returns 0 when the
// abort was not sent or the wait failed. The wait may replace AssociationAbortedLocally with
// another status, so callers that need that status set it again afterwards, as
// AbortAfterReadFailure does.
int PDU_Service::AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::AbortSource source,
                                                        AAbortRQPDU::AbortReason reason) {
    try {
        if (!Abort(source, reason)) {
            CloseTransport();
            itsAssociationStatus = AssociationClosed;
            return 0;
        }
    } catch (const StreamIOException& e) {
        CloseTransport();
        Record(e);
        itsAssociationStatus = AssociationClosed;
        TraceResultCode(RWCString("PDU_Service::AbortAndWaitForTransportCloseOrTimeout(): Abort() raised exception: ") +
                        e.GetMessageA());
        return 0;
    }
    itsAssociationStatus = AssociationAbortedLocally;
    return WaitForTransportCloseOrTimeout();
}

// Sends an A-RELEASE-RQ and reads until the release is answered, the peer aborts or an unexpected
// PDU leads to an abort. A connection that is already gone needs no release and counts as success.
// The transport and the usable contexts are deleted at the end, so pointers to them must not be
// kept across this call.
void PDU_Service::Close() {
    if (!itsDULStream || !itsDULStream->OutputConnected() || !itsDULStream->InputConnected()) {
        DeleteTransport();
        itsAssociationStatus = AssociationClosed;
        SetResultCode(TCNoError);
        SetSystemErrorCode(0);
        ClearNegotiationResults();
        return;
    }

    const char* const who = "PDU_Service::Close(): ";
    bool error = false;
    // Names the step in progress, so the handler below can trace which read or write failed.
    RWCString context = "while writing AReleaseRQ PDU";
    try {
        Trace("PDU_Service::Close(): sending AReleaseRQPDU");
        // A finished message still held in the PDU being built goes out ahead of the release.
        itsPDUOutputStream->FinishPDU();
        AReleaseRQPDU::Write(*itsPDUOutputStream);
        itsPDUOutputStream->FlushOutput();
        Trace("PDU_Service::Close():  AReleaseRQPDU sent, awaiting response AReleaseRPPDU");
        // Set once the peer's own A-RELEASE-RQ has crossed ours. The requester answers it at once
        // and goes on waiting for its A-RELEASE-RP; the accepter waits for the peer's A-RELEASE-RP
        // first and then sends its own. If both waited for the other's answer, neither release
        // would finish.
        bool collision = false;
        bool done = false;
        while (!done) {
            context = "while reading AReleaseRP PDU";
            // A connection that ends here is turned into an exception, so that it is handled
            // together with failed reads. It is reported as TCClosedByPeer in the end.
            if (!itsPDUInputStream->Start())
                throw StreamIOException("EOF while reading PDU header", TCEndOfFile, 0);
            const int type = ClampedType(itsPDUInputStream->GetPDUType());
            switch (type) {
            case AReleaseRQPDU::itsPDUType:
                context = "while reading AReleaseRQ (collision)";
                // The body has to be dropped before the loop goes on, because Start keeps
                // returning this same PDU until it has been consumed.
                if (!itsPDUInputStream->DiscardPDU())
                    throw StreamIOException("EOF while reading PDU body", TCEndOfFile, 0);
                if (!collision) {
                    collision = true;
                    Trace("PDU_Service::Close():  handling colliding AReleaseRQPDU");
                    if (itsWeAreRequester) {
                        Note(who, "Releasing Association at peer's request");
                        Trace("PDU_Service::Close(): Sending A-RELEASE-RP");
                        context = "while writing AReleaseRP PDU (requester release collision response)";
                        AReleaseRPPDU::Write(*itsPDUOutputStream);
                    }
                    break;
                }
                Note(who, "Second AReleaseRQPDU while looking for AReleaseRPPDU after release collision -- Abort "
                          "association");
                if (!AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::ServiceProvider, AAbortRQPDU::UnexpectedPDU))
                    error = true;
                done = true;
                break;
            case AReleaseRPPDU::itsPDUType:
                context = "while reading AReleaseRPPDU";
                if (!itsPDUInputStream->DiscardPDU())
                    throw StreamIOException("EOF while reading PDU body", TCEndOfFile, 0);
                Trace("PDU_Service::Close(): received AReleaseRP PDU");
                // Without a collision the peer has answered our release. In a collision the
                // requester has already sent its own answer, so in both cases nothing is left to
                // send.
                if (!collision || itsWeAreRequester) {
                    Trace("PDU_Service::Close(): Released Association at local AE's request");
                    itsAssociationStatus = AssociationReleasedLocally;
                    SetResultCode(TCNoError);
                    SetSystemErrorCode(0);
                } else {
                    Trace("PDU_Service::Close(): Releasing Association at peer's request, Sending AReleaseRP PDU "
                          "(accepter collision response)");
                    context = "while sending AReleaseRPPDU (accepter collision response)";
                    AReleaseRPPDU::Write(*itsPDUOutputStream);
                    // The wait leaves its own status and codes behind, so the outcome of the
                    // release is set after it.
                    if (!WaitForTransportCloseOrTimeout())
                        error = true;
                    itsAssociationStatus = AssociationReleasedByPeer;
                    SetResultCode(TCNoError);
                    SetSystemErrorCode(0);
                }
                done = true;
                break;
            case AAbortRQPDU::itsPDUType:
                itsAssociationStatus = AssociationAbortedByPeer;
                SetResultCode(TCPeerAborted);
                SetSystemErrorCode(0);
                TraceResultCode("Aborted association at peer's request");
                error = true;
                done = true;
                break;
            case 0:
                itsAssociationStatus = AssociationFailed;
                SetResultCode(TCInvalidPDU);
                SetSystemErrorCode(0);
                TraceResultCode("Invalid PDU type received while awaiting release response");
                error = true;
                done = true;
                break;
            default:
                context = RWCString("while reading unexpected PDU (") + PDUTypeToString(type);
                if (!itsPDUInputStream->DiscardPDU())
                    throw StreamIOException("EOF while reading PDU body", TCEndOfFile, 0);
                Note(who, "Unexpected PDU type - expected RELEASE RESPONSE, RELEASE REQUEST, or ABORT - ignoring");
                // Data that the peer sent before it saw our release may still arrive, so a
                // P-DATA-TF is dropped and the loop goes on. The other types that reach this
                // branch are the A-ASSOCIATE PDUs, and they end it with an abort.
                if (type != PDUInputStream::PDataTF) {
                    if (!AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::ServiceProvider,
                                                                AAbortRQPDU::UnexpectedPDU))
                        error = true;
                    done = true;
                }
                break;
            }
        }
        // A status that still ranks no higher than AssociationEstablishedRequester was not settled
        // by the branches above. The comparison depends on the order of the status enumerators, so
        // a new one has to be placed with that in mind.
        if (itsAssociationStatus <= AssociationEstablishedRequester)
            itsAssociationStatus = AssociationClosed;
    } catch (const StreamIOException& e) {
        Record(e);
        itsAssociationStatus = AssociationClosed;
        TraceResultCode(context + ": " + e.GetMessageA());
        error = true;
    }
    CloseTransport();
    // The abort and wait helpers leave codes behind, so success is stored explicitly. A failure
    // keeps its code, except that an end of file is reported as the peer closing the connection.
    if (!error) {
        SetResultCode(TCNoError);
        SetSystemErrorCode(0);
    } else if (GetResultCode() == TCEndOfFile) {
        SetResultCode(TCClosedByPeer);
    }
    DeleteTransport();
    ClearNegotiationResults();
}

// Reads and drops PDUs until the peer closes the connection, the peer aborts or the time is used
// up, and then closes the transport. Running out of time counts as a normal end. It returns 0 when
// the wait failed for a reason other than the peer going away or the time running out. The result
// codes are overwritten, so callers that need theirs save them first.
int PDU_Service::WaitForTransportCloseOrTimeout() {
    const char* const who = "PDU_Service::WaitForTransportCloseOrTimeout(): ";
    if (!itsDULStream || !itsDULStream->InputConnected() || !itsPDUInputStream) {
        SetResultCode(TCClosedByUs);
        SetSystemErrorCode(0);
        itsAssociationStatus = AssociationClosed;
        Trace(RWCString(who) + "transport connection already closed");
        return 1;
    }
    const int savedTimeout = itsDULStream->GetTimeout();
    // Once this side has aborted it expects nothing more of the peer: the wait for the peer to close the
    // connection lasts no longer than any other read, the transport's own time-out, when that is shorter.
    int timer = itsARRTimer;
    // With a timer of 180 and a transport time-out of 30, the wait after an abort gets 30 seconds;
    // without an abort it keeps the 180. A transport time-out of 0 or less is not taken over.
    if (itsAbortSent && savedTimeout > 0 && (timer < 1 || savedTimeout < timer))
        timer = savedTimeout;
    const bool limited = timer >= 1;
    // Without a limit remaining stays at 1, which keeps the loop below running, and the transport
    // is given a time-out of 0 instead.
    long remaining = limited ? timer : 1;
    bool done = false;
    bool failed = false;
    // Takes the whole seconds since start off the time left. With 10 left and 12 spent the result
    // is held at 0, which ends the loop; a negative value would pass its test for nonzero.
    auto spend = [&](time_t start) {
        if (!limited)
            return;
        remaining -= static_cast<long>(std::time(nullptr) - start);
        if (remaining < 0)
            remaining = 0;
    };
    // Closes the connection and records the exception. A time-out sets done, since it is one of
    // the expected ends of the wait, and anything else sets failed, which decides the return
    // value.
    auto fail = [&](const StreamIOException& e, const char* what) {
        CloseTransport();
        if (e.GetResultCode() == TCTransportTimedOut)
            done = true;
        else
            failed = true;
        Record(e);
        itsAssociationStatus = AssociationClosed;
        TraceResultCode(RWCString(who) + what + e.GetMessageA());
    };

    // A PDU that the caller stopped reading part-way (it was malformed, and dealt with) is not read again
    // as if it were a new PDU of its type: the rest of its body is dropped first.
    if (itsPDUInputStream->HasMoreData() &&
        itsPDUInputStream->GetRemainingLength() != static_cast<long long>(itsPDUInputStream->GetPDULength())) {
        itsDULStream->SetTimeout(limited ? static_cast<int>(remaining) : 0);
        const time_t start = std::time(nullptr);
        try {
            itsPDUInputStream->Skip(static_cast<unsigned>(itsPDUInputStream->GetRemainingLength()));
        } catch (const StreamIOException& e) {
            fail(e, "itsPDUInputStream->Skip() raised exception: ");
        }
        spend(start);
    }

    while (remaining != 0 && !done && !failed) {
        // The transport's time-out is renewed before each read, so a read gets just what is left
        // of the whole wait. With a timer of 30 and 12 seconds spent, the next read gets 18.
        itsDULStream->SetTimeout(limited ? static_cast<int>(remaining) : 0);
        if (TracePDU())
            gTCTracer << startinfoentry << who << "Read(aPDUtype) (timer = " << static_cast<int>(remaining) << ")"
                      << endentry;
        time_t start = std::time(nullptr);
        int started = 0;
        try {
            started = itsPDUInputStream->Start();
        } catch (const StreamIOException& e) {
            fail(e, "itsPDUInputStream->Start() raised exception: ");
            continue;
        }
        if (!started) {
            SetResultCode(TCClosedByPeer);
            SetSystemErrorCode(0);
            itsAssociationStatus = AssociationClosed;
            done = true;
            Trace(RWCString(who) + "Received EOF while reading PDU header");
            continue;
        }
        const int type = ClampedType(itsPDUInputStream->GetPDUType());
        Trace(RWCString("PDU_Service::WaitForTransportCloseOrTimeout(): Received PDU Type ") + PDUTypeToString(type));
        spend(start);
        bool abortAfter = false;
        if (type == 0) {
            CloseTransport();
            SetResultCode(TCInvalidPDU);
            SetSystemErrorCode(0);
            itsAssociationStatus = AssociationClosed;
            TraceResultCode("PDU_Service::WaitForTransportCloseOrTimeout(): Received Invalid PDU type");
            failed = true;
            continue;
        }
        // The body of the A-ABORT is not read, because the connection is closed right after the
        // loop.
        if (type == AAbortRQPDU::itsPDUType) {
            itsAssociationStatus = AssociationAbortedByPeer;
            done = true;
            Trace(RWCString(who) + "received AAbortRQPDU");
            continue;
        }
        // An A-ASSOCIATE-RQ has no place on a connection that is being given up. It is answered
        // with an abort, after its body has been dropped, and the wait for the peer goes on.
        if (type == AAssociateRQPDU::itsPDUType)
            abortAfter = true;
        // Without a limit the body is skipped as well, so that the next header is read where it starts.
        if (!limited || remaining > 0) {
            if (TracePDU())
                gTCTracer << startinfoentry << who << "Read(aReserved) (timer = " << static_cast<int>(remaining)
                          << ")" << endentry;
            itsDULStream->SetTimeout(limited ? static_cast<int>(remaining) : 0);
            start = std::time(nullptr);
            try {
                if (!itsPDUInputStream->DiscardPDU()) {
                    SetResultCode(TCClosedByPeer);
                    SetSystemErrorCode(0);
                    itsAssociationStatus = AssociationClosed;
                    done = true;
                }
            } catch (const StreamIOException& e) {
                fail(e, "itsPDUInputStream->DiscardPDU() raised exception: ");
            }
            spend(start);
            if (done || failed)
                continue;
        }
        // The abort is sent with what is left of the time. It does not end the loop, since the
        // peer is still expected to close the connection.
        if (abortAfter) {
            itsDULStream->SetTimeout(limited ? static_cast<int>(remaining) : 0);
            start = std::time(nullptr);
            try {
                Abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::UnexpectedPDU);
                itsAssociationStatus = AssociationAbortedLocally;
            } catch (const StreamIOException& e) {
                fail(e, "Abort() raised exception: ");
            }
            spend(start);
        }
    }
    // The stream object outlives the closed connection, so the time-out found at the start is put
    // back.
    if (itsDULStream) {
        itsDULStream->SetTimeout(savedTimeout);
        Trace(RWCString(who) + "closing transport connection");
        CloseTransport();
    }
    // A normal end is reported as TCClosedByUs, even when the loop had stored TCClosedByPeer or a
    // time-out.
    if (!failed) {
        SetResultCode(TCClosedByUs);
        SetSystemErrorCode(0);
        return 1;
    }
    // These codes also mean that the connection is over, which is what the caller waited for, so
    // they count as success although a read failed.
    if (GetResultCode() == TCEndOfFile) {
        SetResultCode(TCClosedByPeer);
        return 1;
    }
    return GetResultCode() == TCClosedByPeer || GetResultCode() == TCTransportTimedOut ? 1 : 0;
}

// ---- Reading messages ------------------------------------------------------------------------------

int PDU_Service::ReadCommand(DICOMCommandObject& command) {
    // Lets GetInputTransferSyntax tell an idle peer from a stalled one: a time-out before the next
    // header is then reported as TCRequestWaitTimedOut instead of TCTransportTimedOut.
    itsAwaitingCommand = 1;
    // The context is set again when the message header has been read, so after a failure
    // GetCurrentPresentationContextID does not name the context of an earlier message.
    itsCurrentPresentationContext = nullptr;
    return Read(command);
}

// Aborts the association after a failed read and keeps that failure as the reported result. The
// reason sent follows from the code: TCInvalidPDU is told as UnrecognizedPDU and
// TCPDULengthMismatch as InvalidPDUParameter, both from the service provider. Other codes go out
// from the service user as NotSpecified.
void PDU_Service::AbortAfterReadFailure() {
    // An end of data while the peer is still connected is a message cut short by its own lengths, not the
    // peer closing the connection.
    const bool peerGone = !itsPDUInputStream || itsPDUInputStream->TransportEnded();
    // peerGone has to be known before this point, because the wait after the abort can itself
    // bring the transport to its end.
    SaveResultCodes();
    AAbortRQPDU::AbortSource source = AAbortRQPDU::ServiceUser;
    AAbortRQPDU::AbortReason reason = AAbortRQPDU::NotSpecified;
    if (GetResultCode() == TCInvalidPDU) {
        source = AAbortRQPDU::ServiceProvider;
        reason = AAbortRQPDU::UnrecognizedPDU;
    } else if (GetResultCode() == TCPDULengthMismatch) {
        source = AAbortRQPDU::ServiceProvider;
        reason = AAbortRQPDU::InvalidPDUParameter;
    }
    if (AbortAndWaitForTransportCloseOrTimeout(source, reason)) {
        itsAssociationStatus = AssociationAbortedLocally;
    } else {
        CloseTransport();
        itsAssociationStatus = AssociationFailed;
    }
    RestoreResultCodes();
    if (GetResultCode() == TCEndOfFile && peerGone)
        SetResultCode(TCClosedByPeer);
}

// Waits for the next PDU and returns a reader for the message that begins in it; the caller owns
// the reader. PDUs other than P-DATA-TF are dealt with here and give null, as failures do, and the
// result code tells them apart. A time-out before the header leaves the transport open; the other
// failures on a connected transport close it.
InputTransferSyntax* PDU_Service::GetInputTransferSyntax() {
    const char* const who = "PDU_Service::GetInputTransferSyntax(): ";
    if (TracePDU()) {
        gTCTracer << startinfoentry << who
                  << "entered: itsDULStream->InputConnected() = " << (itsDULStream ? itsDULStream->InputConnected() : 0);
        if (itsPDUInputStream)
            gTCTracer << " itsPDUInputStream->HasMoreData() = " << itsPDUInputStream->HasMoreData();
        gTCTracer << endentry;
    }
    if (!itsDULStream || !itsPDUInputStream || !itsDULStream->InputConnected()) {
        SetResultCode(TCTransportNotConnected);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::GetInputTransferSyntax(): error: ");
        return nullptr;
    }

    int started = 0;
    try {
        started = itsPDUInputStream->Start();
    } catch (const StreamIOException& e) {
        // The flag holds for one wait, so it is cleared here, but the time-out branch below still
        // needs its value.
        const int awaitingCommand = itsAwaitingCommand;
        itsAwaitingCommand = 0;
        if (e.GetResultCode() == TCEndOfFile) {
            SetResultCode(TCClosedByPeer);
            SetSystemErrorCode(0);
            CloseTransport();
            itsAssociationStatus = AssociationClosed;
            Trace(RWCString(who) + "Received EOF on connection while reading PDU header (Closing transport)");
        } else if (e.GetResultCode() == TCInvalidPDU || e.GetResultCode() == TCPDULengthMismatch) {
            // A header of an unknown PDU type, or one longer than we accept: the peer is told with an
            // abort, as for any other malformed PDU.
            Record(e);
            Note(who, "Invalid PDU header");
            AbortAfterReadFailure();
            CloseTransport();
            TraceResultCode("PDU_Service::GetInputTransferSyntax(): final result: ");
        } else if (e.GetResultCode() == TCTransportTimedOut) {
            // The transport stays open: the caller may wait again.
            if (awaitingCommand) {
                SetResultCode(TCRequestWaitTimedOut);
                Trace(RWCString(who) + "Transport timed out while awaiting start of command");
            } else {
                SetResultCode(TCTransportTimedOut);
            }
            SetSystemErrorCode(0);
        } else {
            Record(e);
            CloseTransport();
            // The transport is gone without an abort: the association no longer counts as connected.
            itsAssociationStatus = AssociationFailed;
            Trace(RWCString(who) + "Caught exception while reading PDU header (Closing transport): " +
                  e.GetMessageA());
        }
        return nullptr;
    }
    if (!started) {
        SetResultCode(TCClosedByPeer);
        SetSystemErrorCode(0);
        Trace(RWCString(who) + "Received EOF on connection while reading PDU header (Closing transport)");
        CloseTransport();
        itsAssociationStatus = AssociationClosed;
        return nullptr;
    }

    const int type = ClampedType(itsPDUInputStream->GetPDUType());
    Trace(RWCString(who) + "Received PDU Type: " + PDUTypeToString(type));
    // This block ends with the transport closed and null returned. Its branches decide the status,
    // the result code and whether the peer is sent an abort first.
    if (type != PDUInputStream::PDataTF) {
        unsigned count = 0;
        try {
            switch (type) {
            // These types do not belong on an established association. An A-RELEASE-RP is among
            // them because Close reads the answer to a release itself.
            case AAssociateRQPDU::itsPDUType:
            case AAssociateACPDU::itsPDUType:
            case AAssociateRJPDU::itsPDUType:
            case AReleaseRPPDU::itsPDUType: {
                // The body is read into the part of its type, and the association ends with an abort.
                int read = 0;
                switch (type) {
                case AAssociateRQPDU::itsPDUType: {
                    // Read aside: the peer's stray request must not replace the titles, contexts and
                    // roles this service is configured with.
                    AAssociateRQPDU stray;
                    read = stray.ReadDynamic(*itsPDUInputStream, count);
                    break;
                }
                // Read into this object's own part, where it replaces the contents of the earlier
                // answer. The usable contexts are copies and stay as they were.
                case AAssociateACPDU::itsPDUType: read = AAssociateACPDU::ReadDynamic(*itsPDUInputStream, count); break;
                case AAssociateRJPDU::itsPDUType: read = AAssociateRJPDU::ReadDynamic(*itsPDUInputStream, count); break;
                default: read = AReleaseRPPDU::ReadDynamic(*itsPDUInputStream, count); break;
                }
                if (read) {
                    Note(who, "Unexpected PDU type");
                    if (Abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::UnexpectedPDU)) {
                        itsAssociationStatus = AssociationAbortedLocally;
                        WaitForTransportCloseOrTimeout();
                    }
                    // Set after the wait, which leaves TCClosedByUs or another code of its own.
                    SetResultCode(TCUnexpectedPDUType);
                    SetSystemErrorCode(0);
                } else {
                    Note(who, "Error reading remainder of PDU");
                    if (GetResultCode() == TCPDULengthMismatch) {
                        SaveResultCodes();
                        if (Abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::InvalidPDUParameter)) {
                            itsAssociationStatus = AssociationAbortedLocally;
                            WaitForTransportCloseOrTimeout();
                        }
                        RestoreResultCodes();
                    }
                }
                break;
            }
            case AReleaseRQPDU::itsPDUType:
                // The peer asked for the release, so after our answer it is also the one to close
                // the connection, and this side waits for that. The status and the code follow the
                // wait because it overwrites both.
                if (AReleaseRQPDU::ReadDynamic(*itsPDUInputStream, count)) {
                    Note(who, "Releasing Association at peer's request");
                    Trace(RWCString(who) + "Sending A-RELEASE-RP");
                    if (AReleaseRPPDU::Write(*itsPDUOutputStream))
                        WaitForTransportCloseOrTimeout();
                    itsAssociationStatus = AssociationReleasedByPeer;
                    SetResultCode(TCPeerReleased);
                    SetSystemErrorCode(0);
                } else {
                    Note(who, "Error reading remainder of PDU");
                    if (GetResultCode() == TCPDULengthMismatch) {
                        SaveResultCodes();
                        if (Abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::UnrecognizedPDU)) {
                            itsAssociationStatus = AssociationAbortedLocally;
                            WaitForTransportCloseOrTimeout();
                        }
                        RestoreResultCodes();
                    }
                }
                break;
            case AAbortRQPDU::itsPDUType:
                Note(who, "Aborting association at peer's request");
                // An abort is not answered, and its source and reason are not read.
                CloseTransport();
                itsAssociationStatus = AssociationAbortedByPeer;
                SetResultCode(TCPeerAborted);
                SetSystemErrorCode(0);
                break;
            default:
                Note(who, "Invalid PDU type");
                if (Abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::UnrecognizedPDU)) {
                    itsAssociationStatus = AssociationAbortedLocally;
                    WaitForTransportCloseOrTimeout();
                }
                CloseTransport();
                SetResultCode(TCInvalidPDU);
                SetSystemErrorCode(0);
                break;
            }
        } catch (const StreamIOException& e) {
            // A body that does not read as its type says (wrong lengths, bad items) is an invalid PDU:
            // the peer, still there, is told with an abort.
            const bool contents = ReadFailedOnContents(e);
            RecordReadFailure(e);
            if (contents) {
                Note(who, "Error reading remainder of PDU");
                SaveResultCodes();
                if (AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::ServiceProvider,
                                                           AAbortRQPDU::InvalidPDUParameter))
                    itsAssociationStatus = AssociationAbortedLocally;
                RestoreResultCodes();
            }
        }
        // Needed for the branches that arrive with the connection still open, for example after a
        // body that could not be read because the peer went away.
        CloseTransport();
        if (GetResultCode() == TCEndOfFile)
            SetResultCode(TCClosedByPeer);
        TraceResultCode("PDU_Service::GetInputTransferSyntax(): final result: ");
        return nullptr;
    }

    // Owns the message stream until a reader takes it over. A failure in the steps below is
    // thrown, so that one handler records it, aborts the association and returns null.
    std::unique_ptr<DICOMMessageInputStream> message;
    try {
        message.reset(new DICOMMessageInputStream(*itsPDUInputStream));
        if (!message->Start())
            throw StreamIOException("PDU_Service::GetInputTransferSyntax(): EOF while reading message header",
                                    TCEndOfFile, 0);
        // The id comes from the peer, so it is looked up among the usable contexts, and one that
        // was not accepted fails the message.
        UsablePresentationContext* context = GetUsablePresentationContext(message->GetPresentationContextID());
        if (!context || context->GetTransferSyntaxUID().IsNull())
            throw StreamIOException("PDU_Service::GetInputTransferSyntax(): Presentation context specified in "
                                    "message not found in association acceptance",
                                    TCContextNotAccepted, 0);
        itsCurrentPresentationContext = context;
        // DICOM fixes Implicit VR Little Endian for command sets, whatever was negotiated. A data
        // set uses the transfer syntax of its context, so one context can carry both encodings.
        const RWCString syntax = message->GetMessageType() == PDVInputStream::Command
                                     ? TransferSyntaxType::TSLEImplicitUID
                                     : RWCString(static_cast<const char*>(context->GetTransferSyntaxUID()));
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(syntax);
        if (!type)
            throw StreamIOException("PDU_Service::GetInputTransferSyntax(): Specified transfer syntax not supported",
                                    TCTransferSyntaxNotSupported, 0);
        // The reader takes over the message stream. message gives it up after the creation has
        // succeeded; if the creation throws, the stream is still deleted.
        InputTransferSyntax* reader = type->CreateInputTransferSyntax(static_cast<InputStream*>(message.get()));
        message.release();
        SetResultCode(TCNoError);
        SetSystemErrorCode(0);
        return reader;
    } catch (const StreamIOException& e) {
        // The message stream reads from itsPDUInputStream, which the wait after the abort goes on
        // to use, so it is deleted first.
        message.reset();
        Record(e);
        AbortAfterReadFailure();
        TraceResultCode("PDU_Service::GetInputTransferSyntax(): final result: ");
        return nullptr;
    }
}

// Reads one message, a command set or a data set, into object, which is emptied first. After a
// return of 0 the object may hold the elements read before the failure, so its contents must not
// be used.
int PDU_Service::Read(DICOMObject& object) {
    object.Reset();
    std::unique_ptr<InputTransferSyntax> reader(GetInputTransferSyntax());
    if (!reader)
        return 0;
    try {
        // A value that cannot be read (data cut short inside a sequence, sequences nested too deep) fails
        // the message instead of leaving the element out.
        while (VR* element = reader->NextVR())
            object.PushReading(element);
        // The values keep the byte order they came in, and the typed getters read them in it.
        object.SetEndian(reader->GetTransferSyntaxType().GetEndian());
    } catch (const StreamIOException& e) {
        Record(e);
        AbortAfterReadFailure();
        return 0;
    } catch (const ExceptionBase&) {
        // A peer's data that the element model refuses (an impossible length, a type clash) ends the
        // association like a malformed PDV.
        SetResultCode(TCParseFailed);
        SetSystemErrorCode(0);
        SaveResultCodes();
        if (AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::ServiceProvider, AAbortRQPDU::InvalidPDUParameter)) {
            itsAssociationStatus = AssociationAbortedLocally;
        } else {
            CloseTransport();
            itsAssociationStatus = AssociationFailed;
        }
        RestoreResultCodes();
        return 0;
    }
    if (TracePDU())
        gTCTracer << startinfoentry << "PDU_Service::Read(DICOMObject): Received DICOM Object" << endentry;
    return 1;
}

// ---- Writing messages ------------------------------------------------------------------------------

DICOMMessageOutputStream* PDU_Service::CreateDICOMMessageOutputStream() {
    // The caller owns the stream returned. Without a connection this method throws in addition to
    // setting the codes, where the Write methods return 0.
    if (itsDULStream && itsPDUOutputStream && itsDULStream->OutputConnected())
        return new DICOMMessageOutputStream(*itsPDUOutputStream);
    SetResultCode(TCTransportNotConnected);
    SetSystemErrorCode(0);
    TraceResultCode("PDU_Service::Write(DICOMObject&, uchar_t): ");
    throw StreamIOException("PDU_Service::CreateDICOMMessageOutputStream(): Association not connected",
                            TCTransportNotConnected, 0);
}

namespace {

// How a data set holds its Pixel Data (7FE0,0010), which decides the transfer syntaxes it can travel in.
PDU_Service::PixelDataForm FormOf(VR* pixelData) {
    // The tag is checked as well, so a caller may pass an element of another kind; like null, it
    // counts as no Pixel Data.
    if (!pixelData || pixelData->GetGroup() != 0x7FE0 || pixelData->GetElement() != 0x0010)
        return PDU_Service::NoPixelData;
    return OutputTransferSyntax::HoldsEncapsulatedPixelData(*pixelData) ? PDU_Service::EncapsulatedPixelData
                                                                         : PDU_Service::NativePixelData;
}

} // namespace

// Decides whether a data set can travel in this context as it stands, since nothing is converted
// here. Encapsulated pixels need an encapsulated transfer syntax and native pixels one that is
// not; a data set without Pixel Data fits both. Null is returned with the result code set.
const TransferSyntaxType* PDU_Service::DataSetSyntax(const UsablePresentationContext& context, PixelDataForm pixels,
                                                     const char* who) {
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(
        RWCString(static_cast<const char*>(context.GetTransferSyntaxUID())));
    if (!type) {
        SetResultCode(TCTransferSyntaxNotSupported);
        SetSystemErrorCode(0);
        TraceResultCode(who);
        return nullptr;
    }
    // Both sides are bool, so the test works as an exclusive or. Native pixels and an encapsulated
    // syntax compare false with true, which gives TCNativeOverEncapsulated.
    if (pixels != NoPixelData && (pixels == EncapsulatedPixelData) != (type->IsEncapsulated() != 0)) {
        SetResultCode(pixels == EncapsulatedPixelData ? TCEncapsulatedOverNative : TCNativeOverEncapsulated);
        SetSystemErrorCode(0);
        TraceResultCode(who);
        return nullptr;
    }
    return type;
}

const TransferSyntaxType*
PDU_Service::MessageSyntax(DICOMObject& object, const UsablePresentationContext& context, const char* who) {
    if (object.GetType() != DICOMObject::CommandSet)
        return DataSetSyntax(context, FormOf(object.GetVR(0x7FE0, 0x0010)), who);
    // The same rule as on reading: a command set ignores the transfer syntax of its context, and
    // the Pixel Data check does not apply to it.
    return TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(TransferSyntaxType::TSLEImplicitUID);
}

// Sends one object as a complete message. The transfer syntax is settled before a byte is written,
// so an object refused there leaves the association usable. A StreamIOException after that costs
// the connection, because the peer may already hold part of the message.
int PDU_Service::WriteMessage(DICOMObject& object, UsablePresentationContext& context, int flush,
                              const char* who, bool traceException) {
    const bool command = object.GetType() == DICOMObject::CommandSet;
    const TransferSyntaxType* type = MessageSyntax(object, context, who);
    if (!type)
        return 0;
    // The writer works on the message stream, so it is reset before it on both the normal and the
    // failing path.
    std::unique_ptr<DICOMMessageOutputStream> message(new DICOMMessageOutputStream(*itsPDUOutputStream));
    std::unique_ptr<OutputTransferSyntax> writer;
    if (TracePDU())
        gTCTracer << startinfoentry << who << " Sending DICOM Command Object"
                  << endentry;
    try {
        writer.reset(type->CreateOutputTransferSyntax(*message));
        // The type and the context id go into the PDV headers, so they have to be set before the
        // object is saved.
        message->SetMessageType(command ? PDVOutputStream::Command : PDVOutputStream::DataSet);
        message->SetPresentationContextID(context.GetPresentationContextID());
        writer->SaveDICOMObject(object);
        message->FinishMessage();
        // With flush 0 a command can stay in the PDU being built and leave together with the data
        // set behind it. A command without a data set needs flush, or it waits until a later write
        // or Close sends it. A data set ends its PDU in either case.
        if (!command || flush)
            itsPDUOutputStream->FinishPDU();
    } catch (const StreamIOException& e) {
        // The transport is closed first, so that the unfinished message can send nothing more.
        CloseTransport();
        writer.reset();
        message.reset();
        // Comes after both streams are gone, so that bytes written while they were destroyed are
        // dropped as well.
        itsPDUOutputStream->DiscardPDU();
        Record(e);
        if (traceException && TracePDU())
            gTCTracer << startinfoentry << "PDU_Service::Write(DICOMObject&, UID&):"
                      << "Caught StreamIOException while sending DICOM dataset: \n"
                      << e.ToString() << endentry;
        return 0;
    }
    writer.reset();
    message.reset();
    return 1;
}

// Looks up the context for an id and sets the codes for a refusal. Id 0 is told apart from an
// unknown id, because lookups such as GetUsablePresentationContextID return 0 when they find
// nothing.
UsablePresentationContext* PDU_Service::ContextToWrite(unsigned char presentationContextID) {
    if (!itsDULStream || !itsPDUOutputStream || !itsDULStream->OutputConnected()) {
        SetResultCode(TCTransportNotConnected);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::Write(DICOMObject&, uchar_t): ");
        return nullptr;
    }
    if (presentationContextID == 0) {
        SetResultCode(TCNoContextChosen);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::Write(DICOMCommandObject&, uchar_t): no presentation context chosen (ID == 0)");
        return nullptr;
    }
    UsablePresentationContext* context = GetUsablePresentationContext(presentationContextID);
    if (!context) {
        SetResultCode(TCNoContextForAbstractSyntax);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::Write(DICOMCommandObject&, uchar_t): invalid PC ID");
    }
    return context;
}

// Prefers Explicit VR Little Endian and falls back to Implicit VR Little Endian. Contexts with
// other transfer syntaxes are not considered: when an abstract syntax was accepted with a
// compressed syntax alone, the result is TCNoContextForAbstractSyntax. The form that takes an id
// reaches those contexts.
UsablePresentationContext* PDU_Service::ContextToWrite(const UID& abstractSyntax) {
    if (!itsDULStream || !itsPDUOutputStream || !itsDULStream->OutputConnected()) {
        SetResultCode(TCTransportNotConnected);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::Write(DICOMObject&, UID&): ");
        return nullptr;
    }
    const char* abstractText = abstractSyntax;
    auto found = itsUsablePresentationContextIndex.find(KeyOf(abstractText, TransferSyntaxType::TSLEExplicitUID));
    if (found == itsUsablePresentationContextIndex.end())
        found = itsUsablePresentationContextIndex.find(KeyOf(abstractText, TransferSyntaxType::TSLEImplicitUID));
    if (found == itsUsablePresentationContextIndex.end()) {
        SetResultCode(TCNoContextForAbstractSyntax);
        SetSystemErrorCode(0);
        TraceResultCode("PDU_Service::Write(DICOMCommandObject&, UID&):");
        return nullptr;
    }
    return found->second;
}

// Leaves itsCurrentPresentationContext as it is, unlike the form that takes an abstract syntax and
// makes the context it finds the current one.
int PDU_Service::Write(DICOMObject& object, unsigned char presentationContextID, int flush) {
    UsablePresentationContext* context = ContextToWrite(presentationContextID);
    if (!context)
        return 0;
    return WriteMessage(object, *context, flush, "PDU_Service::Write(DICOMCommandObject&, uchar_t):", false);
}

int PDU_Service::Write(DICOMObject& object, const UID& abstractSyntax, int flush) {
    UsablePresentationContext* context = ContextToWrite(abstractSyntax);
    if (!context)
        return 0;
    itsCurrentPresentationContext = context;
    return WriteMessage(object, *context, flush, "PDU_Service::Write(DICOMCommandObject&, UID&):", true);
}

// Makes the checks that Write makes before its first byte, and sends nothing. A return of 0 leaves
// the result code that Write would have left.
int PDU_Service::CanWrite(DICOMObject& object, unsigned char presentationContextID) {
    const UsablePresentationContext* context = ContextToWrite(presentationContextID);
    return context && MessageSyntax(object, *context, "PDU_Service::Write(DICOMCommandObject&, uchar_t):")
               ? 1
               : 0;
}

int PDU_Service::CanWrite(DICOMObject& object, const UID& abstractSyntax) {
    const UsablePresentationContext* context = ContextToWrite(abstractSyntax);
    return context && MessageSyntax(object, *context, "PDU_Service::Write(DICOMCommandObject&, UID&):") ? 1
                                                                                                        : 0;
}

// Takes the form of the Pixel Data instead of an object, so the check can be made before the data
// set is at hand. NoPixelData asks just for a usable context with a supported transfer syntax.
int PDU_Service::CanWriteDataSet(PixelDataForm pixels, unsigned char presentationContextID) {
    const UsablePresentationContext* context = ContextToWrite(presentationContextID);
    return context && DataSetSyntax(*context, pixels, "PDU_Service::CanWriteDataSet():") ? 1 : 0;
}

int PDU_Service::CanWriteDataSet(VR* pixelData, unsigned char presentationContextID) {
    return CanWriteDataSet(FormOf(pixelData), presentationContextID);
}

// ---- Context queries -------------------------------------------------------------------------------

unsigned char PDU_Service::GetRequestedPresentationContextID(const UID& abstractSyntax) {
    // The first match in the order of the request is returned, even when the abstract syntax was
    // proposed in several contexts. Context ids are odd, so 0 can stand for none.
    const auto& proposed = AAssociateRQPDU::PresentationContextList();
    for (size_t i = 0; i < proposed.entries(); ++i)
        if (SameText(proposed[i]->GetAbstractSyntax().GetName(), abstractSyntax))
            return proposed[i]->GetPresentationContextID();
    return 0;
}

PresentationContextItem* PDU_Service::GetRequestedPresentationContextItem(unsigned char id) const {
    const auto& proposed = AAssociateRQPDU::PresentationContextList();
    // The entry is found by its position and not by comparing ids, as in
    // InterogateAAssociateACPDU: id 3 is entry 1. Even ids, 0 among them, and ids past the end
    // give null.
    if (id % 2 == 0 || static_cast<size_t>((id - 1) / 2) >= proposed.entries())
        return nullptr;
    return proposed[(id - 1) / 2];
}

// uid is left untouched when the id does not belong to a proposal.
int PDU_Service::GetRequestedAbstractSyntaxUID(unsigned char id, UID& uid) {
    const PresentationContextItem* item = GetRequestedPresentationContextItem(id);
    if (!item)
        return 0;
    uid.Set(static_cast<const char*>(item->GetAbstractSyntax().GetName()), -1);
    return 1;
}

// AddAbstractSyntaxAlias appends copies that share the id of their source. The search runs from
// the front, so it returns the negotiated context and not an alias of it.
UsablePresentationContext* PDU_Service::GetUsablePresentationContext(unsigned char id) const {
    for (UsablePresentationContext* context : itsUsablePresentationContexts)
        if (context->GetPresentationContextID() == id)
            return context;
    return nullptr;
}

// Uses the index, so among contexts with the same pair of syntaxes the one added last is returned.
const UsablePresentationContext* PDU_Service::GetUsablePresentationContext(const UID& abstractSyntax,
                                                                           const UID& transferSyntax) {
    auto found = itsUsablePresentationContextIndex.find(KeyOf(abstractSyntax, transferSyntax));
    return found == itsUsablePresentationContextIndex.end() ? nullptr : found->second;
}

unsigned char PDU_Service::GetUsablePresentationContextID(const UID& abstractSyntax, const UID& transferSyntax) {
    const UsablePresentationContext* context = GetUsablePresentationContext(abstractSyntax, transferSyntax);
    return context ? context->GetPresentationContextID() : 0;
}

// Walks the list, so the context added first is returned, whatever its transfer syntax is.
unsigned char PDU_Service::GetUsablePresentationContextID(const UID& abstractSyntax) {
    for (UsablePresentationContext* context : itsUsablePresentationContexts)
        if (SameText(context->GetAbstractSyntaxUID(), abstractSyntax))
            return context->GetPresentationContextID();
    return 0;
}

// The list receives pointers to contexts owned by this service. They end with the negotiation
// results, so the caller must neither delete them nor keep them beyond the association.
void PDU_Service::GetUsablePresentationContexts(const UID& abstractSyntax,
                                                RWTPtrOrderedVector<UsablePresentationContext>& list) {
    list.clear();
    for (UsablePresentationContext* context : itsUsablePresentationContexts)
        if (SameText(context->GetAbstractSyntaxUID(), abstractSyntax))
            list.append(context);
}

// The three lists run in parallel: the entries at the same position describe one context. They are
// filled with values and not with pointers into this service, so they stay valid after the
// association has ended.
void PDU_Service::GetUsablePresentationContexts(RWTValOrderedVector<RWInteger>& ids,
                                                RWTValOrderedVector<RWCString>& abstractSyntaxes,
                                                RWTValOrderedVector<RWCString>& transferSyntaxes) {
    ids.clear();
    abstractSyntaxes.clear();
    transferSyntaxes.clear();
    for (UsablePresentationContext* context : itsUsablePresentationContexts) {
        ids.append(RWInteger(context->GetPresentationContextID()));
        abstractSyntaxes.append(RWCString(static_cast<const char*>(context->GetAbstractSyntaxUID())));
        transferSyntaxes.append(RWCString(static_cast<const char*>(context->GetTransferSyntaxUID())));
    }
}

// Copies the context out, which gives the caller something to keep after the association has
// ended. The argument is unchanged when the id is unknown.
int PDU_Service::GetUsablePresentationContextInfo(unsigned char id, UsablePresentationContext& context) {
    const UsablePresentationContext* found = GetUsablePresentationContext(id);
    if (!found)
        return 0;
    context = *found;
    return 1;
}

int PDU_Service::GetUsableTransferSyntaxUID(unsigned char id, UID& uid) {
    const UsablePresentationContext* found = GetUsablePresentationContext(id);
    if (!found)
        return 0;
    uid.Set(static_cast<const char*>(found->GetTransferSyntaxUID()), -1);
    return 1;
}

// Id 0 clears the choice. An unknown id returns false and leaves the current context in place.
bool PDU_Service::SetCurrentPresentationContextID(unsigned char id) {
    if (id == 0) {
        itsCurrentPresentationContext = nullptr;
        return true;
    }
    UsablePresentationContext* context = GetUsablePresentationContext(id);
    if (!context)
        return false;
    itsCurrentPresentationContext = context;
    return true;
}

unsigned char PDU_Service::GetCurrentPresentationContextID() const {
    return itsCurrentPresentationContext ? itsCurrentPresentationContext->GetPresentationContextID() : 0;
}

// Picks the context in which data held in transferSyntax is best sent. An exact match wins while
// compression is enabled. Otherwise consultRejected allows an uncompressed context to be returned
// when compression is disabled or this peer is known to have refused the syntax. For compressed
// data with no exact match, an accepted Implicit VR Little Endian context is given if the refusal
// is on record, and null if it is not.
UsablePresentationContext* PDU_Service::GetBestPresentationContext(const RWCString& abstractSyntax,
                                                                   const RWCString& transferSyntax,
                                                                   bool consultRejected) {
    const bool compressedEnabled = itsEnableCompressedTransferSyntaxFlag != 0;
    UsablePresentationContext* exact = nullptr;
    UsablePresentationContext* uncompressed = nullptr;
    for (UsablePresentationContext* context : itsUsablePresentationContexts) {
        if (!SameText(context->GetAbstractSyntaxUID(), abstractSyntax))
            continue;
        const char* transfer = context->GetTransferSyntaxUID();
        if (SameText(transfer, transferSyntax)) {
            exact = context;
            // With compression disabled the exact match may not be the answer, so the search goes
            // on for an uncompressed context.
            if (compressedEnabled)
                break;
        }
        // Explicit VR Little Endian replaces an Implicit VR Little Endian context found earlier,
        // while the latter fills just an empty place. The preference therefore does not depend on
        // the order of the contexts.
        if (SameText(transfer, TransferSyntaxType::TSLEExplicitUID))
            uncompressed = context;
        else if (SameText(transfer, TransferSyntaxType::TSLEImplicitUID) && !uncompressed)
            uncompressed = context;
    }
    if (exact && compressedEnabled)
        return exact;
    // The context returned here may not match the form the data is in. Encapsulated pixels have to
    // be decompressed by the caller first, because DataSetSyntax refuses them in an uncompressed
    // syntax.
    if (consultRejected &&
        (!compressedEnabled || PresentationContextUsageManager::itsInstance.IsRejectedContext(
                                   GetRemoteAddress(), abstractSyntax, transferSyntax)))
        return uncompressed;
    // Uncompressed syntaxes can stand in for one another, so data asked for in Implicit VR Little
    // Endian may be given an Explicit VR Little Endian context.
    if (TransferSyntaxType::IsUncompressed(transferSyntax))
        return uncompressed;
    // Reached for compressed syntaxes. With compression enabled this is null, as an exact match
    // has returned above. With it disabled and consultRejected false, an exact match is still
    // given.
    return exact;
}

unsigned char PDU_Service::GetBestPresentationContextID(const RWCString& abstractSyntax,
                                                        const RWCString& transferSyntax, bool consultRejected) {
    const UsablePresentationContext* context = GetBestPresentationContext(abstractSyntax, transferSyntax, consultRejected);
    return context ? context->GetPresentationContextID() : 0;
}

// Makes the contexts of abstractSyntax available under alias too, through copies that keep the id
// and the transfer syntax. It returns 1 without adding anything when alias already has a context,
// and 0 when abstractSyntax has none.
int PDU_Service::AddAbstractSyntaxAlias(const UID& abstractSyntax, const UID& alias) {
    for (UsablePresentationContext* context : itsUsablePresentationContexts)
        if (SameText(context->GetAbstractSyntaxUID(), alias))
            return 1;
    // AddUsable appends to the list being walked, so the count is fixed beforehand to leave the
    // copies out. The loop uses positions because iterators would become invalid when the list
    // grows.
    const size_t present = itsUsablePresentationContexts.size();
    int added = 0;
    for (size_t i = 0; i < present; ++i) {
        if (!SameText(itsUsablePresentationContexts[i]->GetAbstractSyntaxUID(), abstractSyntax))
            continue;
        std::unique_ptr<UsablePresentationContext> copy(
            new UsablePresentationContext(*itsUsablePresentationContexts[i]));
        copy->SetAbstractSyntaxUID(alias);
        AddUsable(copy.release());
        added = 1;
    }
    return added;
}
