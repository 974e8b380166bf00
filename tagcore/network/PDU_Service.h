#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"

class AbstractSyntaxSubItem;
class ApplicationContextItem;
class DICOMCommandObject;
class DICOMMessageOutputStream;
class DICOMObject;
class DULStream;
class DULStreamFactory;
class ImplementationClassUIDSubItem;
class ImplementationVersionNameSubItem;
class InputTransferSyntax;
class PDUInputStream;
class PDUOutputStream;
class PresentationContextAcceptItem;
class PresentationContextItem;
class PresentationContextProposals;
class SCPSCURoleSelectSubItem;
class StreamIOException;
class TransferSyntaxItem;
class TransferSyntaxType;
class ULUID;
class UsablePresentationContext;
class VR;

// One DICOM association seen from one side, over a transport stream it owns. The service is the six
// association PDUs of its association: as requester it fills and sends its A-ASSOCIATE-RQ part and reads
// the peer's answer into its AC or RJ part. After every operation the outcome is in GetResultCode (with a
// system error code for TCSystemCallFailed).
//
// Requester road:
//   PDU_Service service(factory);
//   service.SetLocalAddress("ME"); service.SetRemoteAddress("PACS");
//   service.AddPresentationContextProposal(sopClass, TransferSyntaxType::TSLEExplicitUID);
//   if (service.RequestAssociation(factory.GetConnectedDULStream(host, port))) {
//       UsablePresentationContext* pc = service.GetBestPresentationContext(sopClass, syntax, true);
//       service.Write(command, id, 0); service.Write(dataSet, id, 0); service.ReadCommand(response);
//   }
//   service.Close();
class TAGCORE_API PDU_Service : public AAssociateRQPDU,
                                public AAssociateACPDU,
                                public AAssociateRJPDU,
                                public AReleaseRQPDU,
                                public AReleaseRPPDU,
                                public AAbortRQPDU {
public:
    enum AssociationStatus {
        AssociationPending = 1,
        AssociationEstablishedAcceptor = 2,
        AssociationEstablishedRequester = 3,
        AssociationRejected = 4,
        AssociationReleasedLocally = 5,
        AssociationReleasedByPeer = 6,
        AssociationAbortedLocally = 7,
        AssociationAbortedByPeer = 8,
        AssociationClosed = 9,
        AssociationFailed = 10,
    };
    enum DULState { DULStateIdle = 0, DULStateAwaitingRequest = 2 };

    using ProposalList = RWTPtrOrderedVector<PresentationContextProposals>;

    explicit PDU_Service(DULStreamFactory& factory);
    // Close, then frees what is left.
    ~PDU_Service() override;

    // ---- Queries on proposed contexts ----
    virtual unsigned char GetRequestedPresentationContextID(const UID& abstractSyntax);
    virtual int GetRequestedAbstractSyntaxUID(unsigned char id, UID& uid);
    PresentationContextItem* GetRequestedPresentationContextItem(unsigned char id) const;

    // ---- Queries on usable (accepted) contexts ----
    virtual unsigned char GetUsablePresentationContextID(const UID& abstractSyntax, const UID& transferSyntax);
    virtual unsigned char GetUsablePresentationContextID(const UID& abstractSyntax);
    virtual void GetUsablePresentationContexts(RWTValOrderedVector<RWInteger>& ids,
                                               RWTValOrderedVector<RWCString>& abstractSyntaxes,
                                               RWTValOrderedVector<RWCString>& transferSyntaxes);
    virtual void GetUsablePresentationContexts(const UID& abstractSyntax,
                                               RWTPtrOrderedVector<UsablePresentationContext>& list);
    virtual const UsablePresentationContext* GetUsablePresentationContext(const UID& abstractSyntax,
                                                                          const UID& transferSyntax);
    virtual int GetUsablePresentationContextInfo(unsigned char id, UsablePresentationContext& context);
    virtual int GetUsableTransferSyntaxUID(unsigned char id, UID& uid);
    unsigned GetUsablePresentationContextCount() const {
        return static_cast<unsigned>(itsUsablePresentationContexts.size());
    }
    UsablePresentationContext* GetUsablePresentationContext(unsigned char id) const;

    // ---- Peer ----
    virtual RWCString GetPeerName();
    virtual RWCString GetPeerHostName();
    virtual RWCString GetPeerIPAddress();
    virtual RWCString GetPeerPort();

    // Gives a received data set the file meta information of a Part 10 file: group 0002 is replaced by
    // the version, the media storage SOP class and instance (from (0008,0016) and (0008,0018)), the
    // transfer syntax of the file type (DICOMFileType; type 2 takes transferSyntax when given), this
    // implementation's class UID and version name, and the source AE title (the default title when
    // empty). 1; 0 with an error-log entry when a UID is missing or the file type is unknown.
    virtual int MakeChapter10(DICOMObject& object, const RWCString& sourceAETitle, int fileType,
                              const UID* transferSyntax);

    // ---- Configuration of the request ----
    // Takes the proposals and the list object; the caller's pointer becomes null.
    virtual void SetProposedPresentationContexts(ProposalList*& list);
    // Copies the proposals.
    virtual void SetProposedPresentationContexts(const ProposalList& list);
    virtual void ClearProposedPresentationContexts();
    virtual int AddSCPSCURoleRequest(const SCPSCURoleSelectSubItem& item);
    virtual int SetApplicationContext(const UID& uid);
    virtual int SetLocalAddress(const RWCString& title);
    virtual int SetRemoteAddress(const RWCString& title);
    virtual RWCString GetRemoteAddress();

    // ---- Ending ----
    // Sends an A-ABORT; 1. A P-DATA-TF PDU still being built is dropped first, unsent. A transport failure
    // raises StreamIOException. Without an association ever started: result TCTransportNotConnected and 0.
    virtual int Abort(AAbortRQPDU::AbortSource source, AAbortRQPDU::AbortReason reason);
    // Releases an open association (release collisions handled) and drops the transport.
    virtual void Close();

    // ---- Messages ----
    virtual int ReadCommand(DICOMCommandObject& command);
    virtual int Read(DICOMObject& object);
    // Waits for the peer to close the transport, at most the association timer (GetARRTimer), then closes
    // it. After an A-ABORT of this side the wait lasts at most the transport's time-out (SetTimeout) when
    // that is shorter: nothing more is expected of the peer.
    virtual int WaitForTransportCloseOrTimeout();

    virtual void SetTimeout(int seconds);
    virtual TCResultCode GetResultCode();
    virtual void SetResultCode(TCResultCode code);
    virtual int GetSystemErrorCode();
    virtual void SetSystemErrorCode(int code);
    virtual int GetTimeout();

    // Reads up to the start of the next message fragment; a reader of its elements (the caller owns it)
    // or null.
    InputTransferSyntax* GetInputTransferSyntax();
    int Write(DICOMObject& object, unsigned char presentationContextID, int flush);
    int Write(DICOMObject& object, const UID& abstractSyntax, int flush);
    // Whether Write would send the object on that context (or on the one it chooses for the abstract
    // syntax): 1, or 0 with the result code the write would fail with (no transport, no such context, its
    // transfer syntax not supported, pixel data it cannot carry). Nothing is sent and the current context
    // stays. A request checks its data set so before its command leaves: a command whose data set cannot
    // follow would leave the peer waiting for it.
    int CanWrite(DICOMObject& object, unsigned char presentationContextID);
    int CanWrite(DICOMObject& object, const UID& abstractSyntax);
    // How a data set holds its Pixel Data (7FE0,0010).
    enum PixelDataForm { NoPixelData, NativePixelData, EncapsulatedPixelData };
    // The same check for a data set streamed after its command rather than held in one object, made before
    // the command leaves: the data set's Pixel Data element (null, or an element of another tag, when it has
    // none), or the form its pixel data has (a file's, as the transfer syntax of its meta information says).
    int CanWriteDataSet(VR* pixelData, unsigned char presentationContextID);
    int CanWriteDataSet(PixelDataForm pixels, unsigned char presentationContextID);
    // A message stream over the association's PDU stream (the caller owns it); raises StreamIOException
    // with TCTransportNotConnected when the association has no transport for output.
    DICOMMessageOutputStream* CreateDICOMMessageOutputStream();

    // ---- Current context, choice and aliases ----
    bool SetCurrentPresentationContextID(unsigned char id);
    void SetCurrentPresentationContext(UsablePresentationContext* context) { itsCurrentPresentationContext = context; }
    UsablePresentationContext* GetCurrentPresentationContext() const { return itsCurrentPresentationContext; }
    unsigned char GetCurrentPresentationContextID() const;
    UsablePresentationContext* GetBestPresentationContext(const RWCString& abstractSyntax,
                                                          const RWCString& transferSyntax, bool consultRejected);
    unsigned char GetBestPresentationContextID(const RWCString& abstractSyntax, const RWCString& transferSyntax,
                                               bool consultRejected);
    int AddAbstractSyntaxAlias(const UID& abstractSyntax, const UID& alias);

    // ---- Proposals ----
    int AddPresentationContextProposal(const RWCString& abstractSyntax, const RWCString& transferSyntax);
    // Takes the proposal (deleted when it does not fit under the limit of 128 contexts).
    int AddPresentationContextProposals(PresentationContextProposals* proposals);
    unsigned GetProposedPresentationContextCount() const { return itsProposedPresentationContextCount; }
    const ProposalList& GetProposedPresentationContexts() const { return itsProposedPresentationContexts; }

    // ---- Association ----
    // Takes the stream (connected by the caller); 1 when the association is established.
    int RequestAssociation(DULStream* stream);
    // Acceptor side: takes the stream of a connection a peer opened, reads the peer's A-ASSOCIATE-RQ and
    // answers it as the acceptance hooks decide; 1 when the association is established (status 2),
    // 0 otherwise with the reason in the result code (the transport is then closed). A null or
    // unconnected stream gives result TCClosedByUs.
    //
    //   PDU_Service association(factory);              // or a CheckedPDU_Service
    //   if (association.WaitForAssociationRequest(acceptedStream))
    //       while (association.ReadCommand(command)) ... Verification / StandardStorage::Read ...
    int WaitForAssociationRequest(DULStream* stream);
    // The maximum receive length an acceptor announces: the default receive length, or 32768 when the
    // default is 0 (no limit), so that a peer never may send PDUs of any size to an acceptor.
    static unsigned GetAcceptorMaxPDUReceiveLength();

    DULStreamFactory& GetDULStreamFactory() { return itsDULStreamFactory; }
    DULStream* GetDULStream() const { return itsDULStream; }
    PDUInputStream* GetPDUInputStream() const { return itsPDUInputStream; }
    PDUOutputStream* GetPDUOutputStream() const { return itsPDUOutputStream; }
    AssociationStatus GetAssociationStatus() const { return itsAssociationStatus; }
    void SetAssociationStatus(AssociationStatus status) { itsAssociationStatus = status; }
    bool Connected() const {
        return itsAssociationStatus == AssociationEstablishedAcceptor ||
               itsAssociationStatus == AssociationEstablishedRequester;
    }
    DULState GetDULState() const { return itsDULState; }
    // 1 when this side has sent an A-ABORT since the transport of the current (or last) association was
    // taken, so that a log can tell an abort of ours from the peer's end.
    int AbortSent() const { return itsAbortSent; }
    int GetARRTimer() const { return itsARRTimer; }
    void SetARRTimer(int seconds) { itsARRTimer = seconds; }
    const RWTPtrOrderedVector<PresentationContextAcceptItem>& GetAcceptedPresentationContexts() const {
        return itsAcceptedPresentationContexts;
    }

    // The service's PDU parts, for callers that read the fields of an answer.
    AAssociateRQPDU& GetAAssociateRQPDU() { return *this; }
    AAssociateACPDU& GetAAssociateACPDU() { return *this; }
    AAssociateRJPDU& GetAAssociateRJPDU() { return *this; }
    AAbortRQPDU& GetAAbortRQPDU() { return *this; }

    // ---- Statistics (no operation advances them) ----
    unsigned GetReadOKCount() const { return itsReadOKCount; }
    unsigned GetReadErrorCount() const { return itsReadErrorCount; }
    double GetBytesRead() const { return itsBytesRead; }
    double GetReadSeconds() const { return itsReadSeconds; }
    unsigned GetWriteOKCount() const { return itsWriteOKCount; }
    unsigned GetWriteErrorCount() const { return itsWriteErrorCount; }
    double GetBytesWritten() const { return itsBytesWritten; }
    double GetWriteSeconds() const { return itsWriteSeconds; }
    void ClearReadIOStats();
    void ClearWriteIOStats();
    void ClearIOStats();

    static int GetDefaultARRTimer();
    static void SetDefaultARRTimer(int seconds);
    static int GetEnableCompressedTransferSyntax();
    static void SetEnableCompressedTransferSyntax(int flag);
    // "A-ASSOCIATE-RQ" ... "A-ABORT-RQ" for 1 to 7, otherwise "Unrecognized (n)".
    static RWCString PDUTypeToString(int type);

    // Association request and release timer in seconds for new associations.
    static int itsDefaultARRTimer;
    // Whether presentation contexts with compressed transfer syntaxes may be chosen.
    static int itsEnableCompressedTransferSyntaxFlag;

    static const char* const itsImplementationClassUID;
    static const char* const itsImplementationVersionName;

protected:
    virtual int InterogateAAssociateRQPDU();
    virtual int InterogateAAssociateACPDU();
    virtual int CanYouHandleTransferSyntax(const TransferSyntaxItem& transferSyntax);
    virtual TransferSyntaxItem* GetPreferredTransferSyntax(const ULUID& abstractSyntax,
                                                           RWTPtrOrderedVector<TransferSyntaxItem>& candidates);
    virtual int AddTransferSyntaxes(PresentationContextItem& item);
    virtual int GetImplementationClassUIDSubItem(ImplementationClassUIDSubItem& item);
    virtual int GetImplementationVersionNameSubItem(ImplementationVersionNameSubItem& item);
    virtual int ShouldIAcceptRemoteAppTitle(const RWCString& title);
    virtual int ShouldIAcceptLocalAppTitle(const RWCString& title);
    virtual int ShouldIAcceptApplicationContext(const ApplicationContextItem& item);
    virtual int ShouldIAcceptPresentationContext(const PresentationContextItem& item,
                                                 PresentationContextAcceptItem& answer);
    virtual int ShouldIAcceptAbstractSyntax(const AbstractSyntaxSubItem& abstractSyntax, unsigned char& scpRole,
                                            unsigned char& scuRole);

    void Trace(const RWCString& text) const;
    void TraceResultCode(const RWCString& text);
    void CloseTransport();
    int WeAreRequester() const { return itsWeAreRequester; }
    // The acceptor side marks the association as not requested by this side.
    void SetWeAreRequester(int flag) { itsWeAreRequester = flag; }
    void SaveResultCodes();
    void RestoreResultCodes();
    void SetDULState(DULState state) { itsDULState = state; }
    void Record(const StreamIOException& exception);
    // Accepted copies, usable contexts and index emptied; no current context.
    void ClearNegotiationResults();
    // Drops the PDU streams and the transport (deleted).
    void DeleteTransport();

private:
    // The acceptor's decision and answer (RespondToAssociationRequest) and its parts.
    int RespondToAssociationRequest();
    // The title and application-context checks: the rejection reason, 0 when all pass. With
    // firstFailureDecides the order is calling, called, context and the first failure counts; otherwise
    // called, calling, context and the last failure counts.
    unsigned char CheckTitlesAndContext(bool firstFailureDecides);
    // Writes an A-ASSOCIATE-RJ (1, 1, reason) and sets the matching result code; status 4. The write's
    // exception passes to the caller.
    void RejectAssociation(unsigned char reason, TCResultCode code);
    // The AC's titles, application context and user information from the request; results of an
    // earlier negotiation cleared.
    void PrepareAssociateAC();
    // Decides every proposed context and fills the AC; the number accepted.
    unsigned NegotiateProposedContexts();
    // Decides one proposed context: 0 with the chosen syntax, or the refusal's result (3 or 4).
    unsigned char DecideProposedContext(const PresentationContextItem& item, RWCString& chosen);
    // Puts this side's maximum length and implementation sub-items into the AC's user information.
    void FillAssociateACUserInformation();
    // After the contexts were decided: the AC accepting nothing (result 34), an RJ for a peer maximum of 1
    // to 7 (result 25), or the AC with the negotiated send length. 1 when the accepting AC was written, 0
    // when it could not be encoded, -1 when the association was refused. Transport failures raise.
    int AnswerAssociateRQ(unsigned accepted);

    PDU_Service(const PDU_Service&);
    PDU_Service& operator=(const PDU_Service&) { return *this; }

    int AbortAndWaitForTransportCloseOrTimeout(AAbortRQPDU::AbortSource source, AAbortRQPDU::AbortReason reason);
    void NegotiateMaxPDULength();
    void AddUsable(UsablePresentationContext* context);
    int ProposalFits(const PresentationContextProposals& proposals) const;
    // The failure path shared by message reading: abort as the result code asks, close, restore.
    void AbortAfterReadFailure();
    // Whether a read failed on what the peer sent (a PDU that is not what it should be) while the peer
    // is still connected, rather than on the transport (end of input, time-out, cancel, system failure).
    bool ReadFailedOnContents(const StreamIOException& e) const;
    // Records a read failure. A PDU that ended before its contents did (end of data inside the PDU while
    // the transport goes on) is recorded as a length that does not match the bytes received (24), so that
    // it is not taken for the peer closing the connection.
    void RecordReadFailure(const StreamIOException& e);
    // The acceptor's answer to a first PDU that is no readable A-ASSOCIATE-RQ.
    void AnswerUnreadableRequest(const StreamIOException& e);
    // The requester's answer to an A-ASSOCIATE-AC or -RJ that could not be read, or to a header of an
    // unknown PDU type or too long a PDU in their place.
    void AbortUnreadableAnswer(const StreamIOException& e);
    void Note(const char* prefix, const char* text);
    int WriteMessage(DICOMObject& object, UsablePresentationContext& context, int flush, const char* who,
                     bool traceException);
    // The usable context a write goes on: by ID, or the one for the abstract syntax in explicit, else
    // implicit VR little endian. Null with the result code (no transport, no context) otherwise.
    UsablePresentationContext* ContextToWrite(unsigned char presentationContextID);
    UsablePresentationContext* ContextToWrite(const UID& abstractSyntax);
    // The transfer syntax the object travels in on the context, when registered and able to carry the
    // object's pixel data; null with the result code otherwise (who names the write in the trace).
    const TransferSyntaxType* MessageSyntax(DICOMObject& object, const UsablePresentationContext& context,
                                            const char* who);
    // The same for a data set whose pixel data has the given form.
    const TransferSyntaxType* DataSetSyntax(const UsablePresentationContext& context, PixelDataForm pixels,
                                            const char* who);

    RWTPtrOrderedVector<PresentationContextAcceptItem> itsAcceptedPresentationContexts;
    int itsARRTimer;
    std::vector<UsablePresentationContext*> itsUsablePresentationContexts;
    std::map<std::string, UsablePresentationContext*> itsUsablePresentationContextIndex;
    unsigned itsReadOKCount, itsReadErrorCount;
    double itsBytesRead, itsReadSeconds;
    unsigned itsWriteOKCount, itsWriteErrorCount;
    double itsBytesWritten, itsWriteSeconds;
    PDUInputStream* itsPDUInputStream;
    PDUOutputStream* itsPDUOutputStream;
    DULStream* itsDULStream;
    TCResultCode itsSavedResultCode;
    int itsSavedSystemErrorCode;
    int itsAwaitingCommand;
    int itsWeAreRequester;
    AssociationStatus itsAssociationStatus;
    DULState itsDULState;
    DULStreamFactory& itsDULStreamFactory;
    TCResultCode itsResultCode;
    int itsSystemErrorCode;
    int itsAbortSent = 0;
    UsablePresentationContext* itsCurrentPresentationContext;
    ProposalList itsProposedPresentationContexts;
    unsigned itsProposedPresentationContextCount;
};
