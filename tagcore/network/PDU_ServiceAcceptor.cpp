// The acceptor side of PDU_Service: waiting for a peer's A-ASSOCIATE-RQ, deciding it through the
// acceptance hooks and answering it, and the file meta information of a received data set.

#include <cstring>
#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/AbstractSyntaxSubItem.h"
#include "tagcore/network/ApplicationContextItem.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/ImplementationVersionNameSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PDU_ServiceSupport.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/SCPSCURoleSelectSubItem.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UsablePresentationContext.h"
#include "tagcore/network/UserInformationItem.h"

using namespace pdu_service_support;

namespace {

// GetPreferredTransferSyntax compares candidates with these UIDs by text to rank them. With the
// CanYouHandleTransferSyntax defined below, only the two uncompressed little endian syntaxes
// become candidates, so these five matter once that hook admits more.
const char* const kJPEG2000Lossless = "1.2.840.10008.1.2.4.90";
const char* const kJPEGLosslessFirstOrder = "1.2.840.10008.1.2.4.70";
const char* const kJPEGLossless = "1.2.840.10008.1.2.4.57";
const char* const kRLELossless = "1.2.840.10008.1.2.5";
const char* const kJPEG2000 = "1.2.840.10008.1.2.4.91";
// The acceptor's receive limit when the default says "no limit".
const unsigned kBoundedReceiveLength = 32768;

// The system error number is appended only for TCSystemCallFailed; with other codes it is left
// out.
void Describe(LogStream& log, TCResultCode code, int systemError) {
    log << TCResult::Describe(code);
    if (code == TCSystemCallFailed)
        log << " (System error code " << systemError << ")";
}

void MakeChapter10Error(const char* text) {
    gTCErrorLog << startentry << "PDU_Service::MakeChapter10(): Error: " << text << endentry;
}

// Gives an element of a type the dictionary leaves open the type the file meta information needs.
void PushTyped(DICOMObject& object, VR* element, char first, char second) {
    // When the factory yields no element nothing is pushed, and the file meta group simply goes
    // without it.
    if (!element)
        return;
    // Only an unknown type (UN) or an unset code is replaced. A type the dictionary did supply
    // stays as it is, even if it differs from the one passed in.
    if (element->GetTypeCode() == VR::MakeTypeCode('U', 'N') || element->GetTypeCode() == 0)
        element->SetTypeCode(VR::MakeTypeCode(first, second));
    object.Push(element);
}

} // namespace

// Turns the configured default into a limit that is never 0: a default of 0 gives 32768, while
// 16384 stays 16384. WaitForAssociationRequest sets it on the input stream, from which
// FillAssociateACUserInformation later reads the value announced to the peer.
unsigned PDU_Service::GetAcceptorMaxPDUReceiveLength() {
    const unsigned length = PDUInputStream::itsDefaultMaxPDUReceiveLength;
    return length != 0 ? length : kBoundedReceiveLength;
}

// ---- Waiting for and answering a request -----------------------------------------------------------

int PDU_Service::WaitForAssociationRequest(DULStream* stream) {
    // The former connection is torn down before itsDULStream is overwritten, because the test for
    // something to close goes by the old pointer. Clearing itsAbortSent afterwards keeps an abort
    // on the former connection from counting for this one.
    SetDULState(DULStateAwaitingRequest);
    if (itsDULStream)
        Close();
    DeleteTransport();
    itsDULStream = stream;
    itsAbortSent = 0;
    // A null stream gets no PDU streams. The check further down returns before anything would use
    // them.
    if (stream) {
        itsPDUInputStream = new PDUInputStream(*stream);
        itsPDUInputStream->SetMaxPDUReceiveLength(GetAcceptorMaxPDUReceiveLength());
        itsPDUOutputStream = new PDUOutputStream(*stream, PDUOutputStream::itsDefaultMaxPDUSendLength);
    }
    itsWeAreRequester = 0;
    // The null test must come first, since the other two dereference the stream. A stream with
    // only one direction connected is refused as well: the request has to be read and an answer
    // written.
    if (!stream || !stream->InputConnected() || !stream->OutputConnected()) {
        SetResultCode(TCClosedByUs);
        SetSystemErrorCode(0);
        itsAssociationStatus = AssociationClosed;
        Trace("PDU_Service::WaitForAssociationRequest(): bad DULStream passed to us");
        return 0;
    }
    itsAssociationStatus = AssociationPending;

    try {
        // Every request is read into a fresh request part, so that nothing of an earlier peer's
        // request (an item the new one leaves out) survives.
        AAssociateRQPDU::operator=(AAssociateRQPDU());
        unsigned count = 0;
        AAssociateRQPDU::Read(*itsPDUInputStream, count);
    } catch (const StreamIOException& e) {
        // This call sets the result codes and does the closing or aborting. What remains here is
        // the trace, which takes its codes from the exception itself, and the final status.
        AnswerUnreadableRequest(e);
        if (TracePDU()) {
            gTCTracer << startinfoentry << "PDU_Service::HandleAssociationRequest(): Error while reading AAssociateRQPDU:\n";
            Describe(gTCTracer, e.GetResultCode(), e.GetSystemErrorCode());
            gTCTracer << endentry;
        }
        itsAssociationStatus = AssociationClosed;
        return 0;
    }
    if (TracePDU())
        gTCTracer << startinfoentry
                  << "PDU_Service::WaitForAssociationRequest(): Received Association Request from host "
                  << GetPeerName() << ":\n"
                  << "\tCalled AE Title:  " << AAssociateRQPDU::GetCalledAppTitle() << "\n"
                  << "\tCalling AE Title: " << AAssociateRQPDU::GetCallingAppTitle() << "\n"
                  << "\tPresentation contexts: " << AAssociateRQPDU::GetPresentationContextCount() << endentry;

    // A zero result covers a rejection, an answer refusing all contexts, an answer that could not
    // be encoded and a transport failure. They are told apart by the result code alone.
    if (RespondToAssociationRequest()) {
        SetResultCode(TCNoError);
        SetSystemErrorCode(0);
        return 1;
    }
    if (TracePDU()) {
        gTCTracer << startinfoentry << "PDU_Service::WaitForAssociationRequest(): RespondToAssociationRequest() failed:\n";
        Describe(gTCTracer, GetResultCode(), GetSystemErrorCode());
        gTCTracer << endentry;
    }
    // The codes are kept across CloseTransport so that the caller still sees why the request
    // failed, for example TCCalledTitleRejected. The status does not keep that:
    // AssociationRejected, set by RejectAssociation or AnswerAssociateRQ, is replaced by
    // AssociationClosed here.
    SaveResultCodes();
    itsAssociationStatus = AssociationClosed;
    CloseTransport();
    RestoreResultCodes();
    return 0;
}

// Sorts a failed read into two cases by ReadFailedOnContents. If the transport itself failed, it
// is closed without an answer; if bytes arrived but made no request, the peer is sent an abort,
// unless it sent one itself. In both cases the result codes describe the read failure when this
// returns.
void PDU_Service::AnswerUnreadableRequest(const StreamIOException& e) {
    const char* const who = "PDU_Service::WaitForAssociationRequest(): ";
    if (!ReadFailedOnContents(e)) {
        // The peer went away, or the transport failed or timed out: there is nobody to answer.
        CloseTransport();
        // An end of file while reading is reported as the peer closing the connection, not as an
        // I/O error, and carries no system error code.
        if (e.GetResultCode() == TCEndOfFile) {
            SetResultCode(TCClosedByPeer);
            SetSystemErrorCode(0);
        } else {
            Record(e);
        }
        return;
    }
    // The peer is there but sent no readable A-ASSOCIATE-RQ: another PDU (a P-DATA-TF, a release, an
    // answer), an unknown PDU type, or a request whose contents do not fit its lengths. As the upper-layer
    // state machine has it for a connection still awaiting its request, the peer gets an A-ABORT at once
    // and the connection is closed when the peer closes it or the association timer runs out. An A-ABORT
    // from the peer only closes the connection.
    RecordReadFailure(e);
    // The mismatch code only says that some other PDU arrived, so the type the input stream saw is
    // needed to recognise an abort. An abort is not answered with another abort.
    if (e.GetResultCode() == TCPDUTypeMismatch && itsPDUInputStream->GetPDUType() == AAbortRQPDU::itsPDUType) {
        Trace(RWCString(who) + "received AAbortRQPDU instead of a request (closing transport)");
        CloseTransport();
        return;
    }
    // Sending the abort and waiting for the close can set result codes of their own. Saving them
    // keeps the read failure recorded above as the reported cause.
    SaveResultCodes();
    Trace(RWCString(who) + "sending AAbortRQPDU: no readable association request");
    AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified);
    RestoreResultCodes();
}

// Returns 0 when all three hooks agree, otherwise the reason for the reject PDU. The flag changes
// which hooks run and which reason wins. If the called title and the application context are both
// refused, true yields CalledAETitleNotRecognized, while false yields
// ApplicationContextNameNotSupported.
unsigned char PDU_Service::CheckTitlesAndContext(bool firstFailureDecides) {
    const AAssociateRQPDU& request = *this;
    if (firstFailureDecides) {
        if (!ShouldIAcceptRemoteAppTitle(request.GetCallingAppTitle()))
            return AAssociateRJPDU::CallingAETitleNotRecognized;
        if (!ShouldIAcceptLocalAppTitle(request.GetCalledAppTitle()))
            return AAssociateRJPDU::CalledAETitleNotRecognized;
        if (!ShouldIAcceptApplicationContext(request.GetApplicationContext()))
            return AAssociateRJPDU::ApplicationContextNameNotSupported;
        return 0;
    }
    // All three hooks run here whatever the earlier ones say, and each failure overwrites the one
    // before. The order of the tests is therefore a ranking: application context over calling
    // title over called title.
    unsigned char reason = 0;
    if (!ShouldIAcceptLocalAppTitle(request.GetCalledAppTitle()))
        reason = AAssociateRJPDU::CalledAETitleNotRecognized;
    if (!ShouldIAcceptRemoteAppTitle(request.GetCallingAppTitle()))
        reason = AAssociateRJPDU::CallingAETitleNotRecognized;
    if (!ShouldIAcceptApplicationContext(request.GetApplicationContext()))
        reason = AAssociateRJPDU::ApplicationContextNameNotSupported;
    return reason;
}

// Sends a permanent rejection in the name of the service user. The codes and the status are set
// only after Write, so if it throws StreamIOException they are untouched and the exception is left
// to the caller.
void PDU_Service::RejectAssociation(unsigned char reason, TCResultCode code) {
    AAssociateRJPDU::SetResult(AAssociateRJPDU::RejectedPermanent);
    AAssociateRJPDU::SetSource(AAssociateRJPDU::ServiceUser);
    AAssociateRJPDU::SetReason(reason);
    if (TracePDU())
        gTCTracer << startinfoentry << "PDU_Service::RespondToAssociationRequest(): Send AAssociateRJPDU:"
                  << "\n\tResult: " << AAssociateRJPDU::ResultToString(AAssociateRJPDU::RejectedPermanent)
                  << "\n\tSource: " << AAssociateRJPDU::SourceToString(AAssociateRJPDU::ServiceUser)
                  << "\n\tReason: " << AAssociateRJPDU::ReasonToString(AAssociateRJPDU::ServiceUser, reason)
                  << endentry;
    AAssociateRJPDU::Write(*itsPDUOutputStream);
    SetResultCode(code);
    SetSystemErrorCode(0);
    itsAssociationStatus = AssociationRejected;
}

// Translates the reasons CheckTitlesAndContext can give. The default stands for the refused
// application context, the only other non-zero one; a rejection for a small maximum length passes
// its own code and does not come through here.
static TCResultCode CodeOfReason(unsigned char reason) {
    switch (reason) {
    case AAssociateRJPDU::CalledAETitleNotRecognized: return TCCalledTitleRejected;
    case AAssociateRJPDU::CallingAETitleNotRecognized: return TCCallingTitleRejected;
    default: return TCApplicationContextRejected;
    }
}

// Must run before NegotiateProposedContexts. DecideProposedContext looks up role selections in the
// answer's copy of the user information and writes the decided roles back there, so copying it
// later would wipe them out. Contexts and results of a previous negotiation are cleared so that
// they cannot slip into this answer.
void PDU_Service::PrepareAssociateAC() {
    const AAssociateRQPDU& request = *this;
    AAssociateACPDU& answer = *this;
    answer.SetCalledAppTitle(request.GetCalledAppTitle());
    answer.SetCallingAppTitle(request.GetCallingAppTitle());
    answer.SetApplicationContext(request.GetApplicationContext());
    answer.SetUserInformationItem(request.GetUserInformationItem());
    answer.ClearPresentationContextAccepts();
    ClearNegotiationResults();
}

// PrepareAssociateAC copied the peer's user information into the answer. This replaces the maximum
// length, class UID and version name with our own and leaves the negotiated role selections alone.
void PDU_Service::FillAssociateACUserInformation() {
    UserInformationItem& user = AAssociateACPDU::GetUserInformationItem();
    user.SetMax(MaximumLengthSubItem(itsPDUInputStream->GetMaxPDUReceiveLength()));
    ImplementationClassUIDSubItem classItem;
    GetImplementationClassUIDSubItem(classItem);
    user.SetClass(classItem);
    ImplementationVersionNameSubItem versionItem;
    GetImplementationVersionNameSubItem(versionItem);
    user.SetVersion(versionItem);
}

// Decides one proposed context and returns the result for its reply. The chosen syntax is filled
// in only when the result is Accepted.
unsigned char PDU_Service::DecideProposedContext(const PresentationContextItem& item, RWCString& chosen) {
    const AbstractSyntaxSubItem& abstractItem = item.GetAbstractSyntax();
    const char* abstractSyntax = abstractItem.GetName();

    // Roles: the defaults of an association (SCU only) unless the request asked for others.
    unsigned char scpRole = 0;
    unsigned char scuRole = 1;
    // The probe is only a search key: the lookup goes by the abstract syntax name. The item found
    // belongs to the answer, so changing it changes what the peer is sent, which is why the const
    // is cast away.
    SCPSCURoleSelectSubItem probe;
    probe.SetName(abstractItem.GetName());
    SCPSCURoleSelectSubItem* role = const_cast<SCPSCURoleSelectSubItem*>(
        AAssociateACPDU::GetUserInformationItem().GetSCPSCURole(probe));
    if (role) {
        scpRole = role->SCPRole();
        scuRole = role->SCURole();
    }
    // The hook receives the roles by reference and may take some away, so they are tested before
    // and after it. If the peer asks for both and the hook clears SCP, the context can go on with
    // SCU only; if it clears both, the context is refused even though the hook returned 1.
    if ((scpRole == 0 && scuRole == 0) || !ShouldIAcceptAbstractSyntax(abstractItem, scpRole, scuRole) ||
        (scpRole == 0 && scuRole == 0))
        return PresentationContextAcceptItem::AbstractSyntaxNotSupported;
    // Roles are answered only if the peer sent a selection for this abstract syntax. Without one,
    // what the hook leaves in them serves only for the test above.
    if (role) {
        role->SetSCPRole(scpRole);
        role->SetSCURole(scuRole);
    }

    // Candidates: the syntaxes this side handles that no context of this negotiation has accepted yet
    // for the abstract syntax; a pair accepted before may be accepted again under this ID.
    RWTPtrOrderedVector<TransferSyntaxItem> candidates;
    const UsablePresentationContext* earlier = nullptr;
    // Suppose contexts 1, 3 and 5 propose the same abstract syntax, each with explicit and
    // implicit little endian. Context 1 gets explicit, the preferred one. Context 3 finds that
    // pair taken and gets implicit. Context 5 has no candidate left and falls back to the earlier
    // pair whose syntax comes first in its own list.
    for (TransferSyntaxItem* syntax : item.GetTransferSyntaxList()) {
        if (!CanYouHandleTransferSyntax(*syntax))
            continue;
        auto found = itsUsablePresentationContextIndex.find(KeyOf(abstractSyntax, syntax->GetUID()));
        if (found != itsUsablePresentationContextIndex.end()) {
            if (!earlier)
                earlier = found->second;
            continue;
        }
        candidates.append(syntax);
    }
    if (!candidates.isEmpty()) {
        // A null choice refuses the context outright; the pair accepted earlier is not used as a
        // fallback here.
        const TransferSyntaxItem* preferred = GetPreferredTransferSyntax(abstractItem.GetName(), candidates);
        if (!preferred)
            return PresentationContextAcceptItem::TransferSyntaxesNotSupported;
        chosen = static_cast<const char*>(preferred->GetUID());
        return PresentationContextAcceptItem::Accepted;
    }
    if (earlier) {
        chosen = static_cast<const char*>(earlier->GetTransferSyntaxUID());
        return PresentationContextAcceptItem::Accepted;
    }
    return PresentationContextAcceptItem::TransferSyntaxesNotSupported;
}

// Gives each proposed context one reply under its own ID, in the order proposed, and returns how
// many were accepted. AddUsable has to run before the next item is decided, since
// DecideProposedContext looks for pairs already accepted.
unsigned PDU_Service::NegotiateProposedContexts() {
    const AAssociateRQPDU& request = *this;
    AAssociateACPDU& answer = *this;
    unsigned accepted = 0;
    for (const PresentationContextItem* item : request.PresentationContextList()) {
        RWCString chosen;
        const unsigned char result = DecideProposedContext(*item, chosen);
        const unsigned char id = item->GetPresentationContextID();
        if (result == PresentationContextAcceptItem::Accepted) {
            ++accepted;
            const ULUID& abstractSyntax = item->GetAbstractSyntax().GetName();
            AddUsable(new UsablePresentationContext(id, UID(abstractSyntax), UID(chosen)));
            PresentationContextAcceptItem reply(TransferSyntaxItem(chosen), id);
            reply.SetResult(PresentationContextAcceptItem::Accepted);
            answer.AddPresentationContextAccept(reply);
            // The list holds pointers and the reply is local to this pass, so a heap copy is
            // stored.
            itsAcceptedPresentationContexts.append(new PresentationContextAcceptItem(reply));
        } else {
            // A refused context still carries a transfer syntax item in its reply. Implicit little
            // endian only fills that place, and DICOM has the peer ignore it.
            PresentationContextAcceptItem reply(TransferSyntaxItem(TransferSyntaxType::TSLEImplicitUID), id);
            reply.SetResult(result);
            answer.AddPresentationContextAccept(reply);
        }
    }
    return accepted;
}

// Returns 1 only if an acceptance with at least one accepted context was written. On 0 the result
// code holds the cause. Closing the transport is mostly left to WaitForAssociationRequest; only
// the first handler does it here.
int PDU_Service::RespondToAssociationRequest() {
    try {
        if (const unsigned char reason = CheckTitlesAndContext(false)) {
            RejectAssociation(reason, CodeOfReason(reason));
            return 0;
        }
    } catch (const StreamIOException& e) {
        Record(e);
        CloseTransport();
        itsAssociationStatus = AssociationClosed;
        return 0;
    }

    PrepareAssociateAC();
    const unsigned accepted = NegotiateProposedContexts();
    try {
        const int answered = AnswerAssociateRQ(accepted);
        // A negative value means that AnswerAssociateRQ has already sent a refusal and set the
        // codes and the status, so nothing may be overwritten here.
        if (answered < 0)
            return 0;
        if (answered == 0) {
            // Nothing was sent: the answer could not be encoded.
            SetResultCode(TCInternalError);
            SetSystemErrorCode(0);
            return 0;
        }
    } catch (const StreamIOException& e) {
        Record(e);
        return 0;
    }
    Trace("PDU_Service::RespondToAssociationRequest(): Sent AAssociateACPDU (Acceptance)");
    SetResultCode(TCNoError);
    SetSystemErrorCode(0);
    itsAssociationStatus = AssociationEstablishedAcceptor;
    return 1;
}

// Shorter route through the same steps as RespondToAssociationRequest. The first refusing hook
// decides, the result codes are not reset on success, and a StreamIOException from writing goes on
// to the caller.
int PDU_Service::InterogateAAssociateRQPDU() {
    if (const unsigned char reason = CheckTitlesAndContext(true)) {
        RejectAssociation(reason, CodeOfReason(reason));
        return 0;
    }
    PrepareAssociateAC();
    if (AnswerAssociateRQ(NegotiateProposedContexts()) <= 0)
        return 0;
    itsAssociationStatus = AssociationEstablishedAcceptor;
    return 1;
}

// Returns 1 when the acceptance was written, 0 when Write reports failure, and -1 when the
// association was refused and the peer already has its answer. PrepareAssociateAC and
// NegotiateProposedContexts must have filled the answer before.
int PDU_Service::AnswerAssociateRQ(unsigned accepted) {
    const AAssociateRQPDU& request = *this;
    AAssociateACPDU& answer = *this;
    if (accepted == 0) {
        // Every context is refused in the answer; it names this side's limits and implementation.
        FillAssociateACUserInformation();
        // With no context accepted the peer still gets an A-ASSOCIATE-AC, not a reject PDU, so it
        // can read the result of each context. On this side the association counts as rejected.
        answer.Write(*itsPDUOutputStream);
        SetResultCode(TCAllContextsRejected);
        SetSystemErrorCode(0);
        itsAssociationStatus = AssociationRejected;
        return -1;
    }
    const unsigned peerMax = request.GetUserInformationItem().GetMax();
    // Limits from 1 to 7 are rejected and 8 is the smallest that passes. Zero must not be caught
    // here, because it means that the peer sets no limit.
    if (peerMax >= 1 && peerMax <= 7) {
        RejectAssociation(AAssociateRJPDU::NoReasonGiven, TCMaxLengthTooSmall);
        return -1;
    }
    const unsigned ours = PDUOutputStream::itsDefaultMaxPDUSendLength;
    // With our limit at 16384, a peer limit of 0 gives 16384, 8192 gives 8192 and 65536 gives
    // 16384.
    itsPDUOutputStream->SetMaxPDUSendLength(peerMax == 0 ? ours : (peerMax < ours ? peerMax : ours));
    FillAssociateACUserInformation();
    return answer.Write(*itsPDUOutputStream) ? 1 : 0;
}

// ---- Acceptance hooks -------------------------------------------------------------------------------

int PDU_Service::ShouldIAcceptRemoteAppTitle(const RWCString&) { return 1; }
int PDU_Service::ShouldIAcceptLocalAppTitle(const RWCString&) { return 1; }
int PDU_Service::ShouldIAcceptApplicationContext(const ApplicationContextItem&) { return 1; }
int PDU_Service::ShouldIAcceptPresentationContext(const PresentationContextItem&, PresentationContextAcceptItem&) {
    return 1;
}

// Accepts any abstract syntax for which at least one role is left. The roles are references so
// that a replacement can narrow them; this default leaves them unchanged.
int PDU_Service::ShouldIAcceptAbstractSyntax(const AbstractSyntaxSubItem&, unsigned char& scpRole,
                                             unsigned char& scuRole) {
    return (scpRole != 0 || scuRole != 0) ? 1 : 0;
}

// Decides what may become a candidate at all. Any other syntax is dropped here, before
// GetPreferredTransferSyntax could rank it.
int PDU_Service::CanYouHandleTransferSyntax(const TransferSyntaxItem& transferSyntax) {
    const char* uid = transferSyntax.GetUID();
    return SameText(uid, TransferSyntaxType::TSLEExplicitUID) || SameText(uid, TransferSyntaxType::TSLEImplicitUID) ? 1 : 0;
}

// Remembers the candidates by kind in one pass and then takes the best kind present, whatever
// order the peer listed them in. Given implicit little endian and RLE, it picks RLE. The result
// points at one of the candidates, not at a copy, and is null if none qualifies.
TransferSyntaxItem* PDU_Service::GetPreferredTransferSyntax(const ULUID&,
                                                            RWTPtrOrderedVector<TransferSyntaxItem>& candidates) {
    const TransferSyntaxManager& registry = TransferSyntaxManager::GetDefaultInstance();
    TransferSyntaxItem* jpegLosslessFirstOrder = nullptr;
    TransferSyntaxItem* jpegLossless = nullptr;
    TransferSyntaxItem* rle = nullptr;
    TransferSyntaxItem* jpeg2000 = nullptr;
    TransferSyntaxItem* otherCompressed = nullptr;
    TransferSyntaxItem* explicitLittle = nullptr;
    TransferSyntaxItem* implicitLittle = nullptr;
    for (TransferSyntaxItem* candidate : candidates) {
        if (!candidate)
            continue;
        const char* uid = candidate->GetUID();
        // A syntax the registry does not know is passed over, even if its UID is one of those
        // ranked below.
        const TransferSyntaxType* type = registry.GetTransferSyntaxType(RWCString(uid));
        if (!type)
            continue;
        // JPEG 2000 Lossless ranks highest, so the search can end as soon as it turns up.
        if (SameText(uid, kJPEG2000Lossless))
            return candidate;
        if (SameText(uid, kJPEGLosslessFirstOrder))
            jpegLosslessFirstOrder = candidate;
        else if (SameText(uid, kJPEGLossless))
            jpegLossless = candidate;
        else if (SameText(uid, kRLELossless))
            rle = candidate;
        else if (SameText(uid, kJPEG2000))
            jpeg2000 = candidate;
        else if (SameText(uid, TransferSyntaxType::TSLEExplicitUID))
            explicitLittle = candidate;
        else if (SameText(uid, TransferSyntaxType::TSLEImplicitUID))
            implicitLittle = candidate;
        else if (type->IsCompressed() && !otherCompressed)
            otherCompressed = candidate;
    }
    // The order of this list is the ranking: the named compressed syntaxes, then the first other
    // compressed one, then explicit before implicit little endian. An uncompressed syntax other
    // than these two was not remembered and cannot be chosen.
    for (TransferSyntaxItem* choice :
         {jpegLosslessFirstOrder, jpegLossless, rle, jpeg2000, otherCompressed, explicitLittle, implicitLittle})
        if (choice)
            return choice;
    return nullptr;
}

// Offers the same two syntaxes that CanYouHandleTransferSyntax admits. A change to one of them
// usually calls for a change to the other.
int PDU_Service::AddTransferSyntaxes(PresentationContextItem& item) {
    item.AddTransferSyntax(TransferSyntaxType::TSLEExplicitUID);
    item.AddTransferSyntax(TransferSyntaxType::TSLEImplicitUID);
    return 1;
}

// ---- File meta information -------------------------------------------------------------------------

int PDU_Service::MakeChapter10(DICOMObject& object, const RWCString& sourceAETitle, int fileType,
                               const UID* transferSyntax) {
    // The old group goes first, so that no stale or second copy of an element remains beside the
    // new ones. It is gone even when a later step returns 0, and the elements pushed up to that
    // point stay in the object.
    object.RemoveGroup(0x0002);
    MVRFactory<VR> factory(object);
    // Handed over as raw bytes with an explicit length, since the leading zero byte would end a C
    // string.
    const unsigned char version[2] = {0x00, 0x01};
    PushTyped(object, factory.InternalGetVR(0x0002, 0x0001, version, 2, '\0', nullptr), 'O', 'B');

    RWCString sopClass;
    // The class and instance UIDs of the file meta information are taken from the data set itself,
    // so a data set lacking either cannot be given a complete group.
    if (!object.GetString(0x0008, 0x0016, sopClass)) {
        MakeChapter10Error("Missing SOPClassUID attribute in dataset");
        return 0;
    }
    // The last argument is the padding character: DICOM pads UIDs to even length with a null byte,
    // and text such as the version name and the AE title below with a space.
    PushTyped(object, factory.GetVR(0x0002, 0x0002, sopClass, '\0'), 'U', 'I');

    RWCString sopInstance;
    if (!object.GetString(0x0008, 0x0018, sopInstance)) {
        MakeChapter10Error("Missing SOPInstanceUID attribute in dataset");
        return 0;
    }
    PushTyped(object, factory.GetVR(0x0002, 0x0003, sopInstance, '\0'), 'U', 'I');

    RWCString syntax;
    // The file type decides the syntax written to the group; a type that cannot be resolved ends
    // the work with 0.
    if (!TransferSyntaxOfFileType(fileType, transferSyntax, syntax)) {
        MakeChapter10Error("Invalid file type specifier argument");
        return 0;
    }
    PushTyped(object, factory.GetVR(0x0002, 0x0010, syntax, '\0'), 'U', 'I');

    PushTyped(object, factory.GetVR(0x0002, 0x0012, RWCString(itsImplementationClassUID), '\0'), 'U', 'I');
    RWCString versionName(itsImplementationVersionName);
    // The SH type holds at most 16 characters, so a version name of 20 keeps its first 16.
    if (versionName.length() > 16)
        versionName = RWCString(versionName.data(), 16);
    PushTyped(object, factory.GetVR(0x0002, 0x0013, versionName, ' '), 'S', 'H');

    // An empty source title is replaced by the default AE title.
    AETitle title(sourceAETitle.isNull() ? AETitle::GetDefaultAETitle() : sourceAETitle);
    PushTyped(object, factory.GetVR(0x0002, 0x0016, RWCString(static_cast<const char*>(title)), ' '), 'A', 'E');
    return 1;
}
