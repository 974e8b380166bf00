#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dimse/CMoveRQ.h"
#include "tagcore/dimse/CMoveRSP.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class AETitle;
class DICOMCommandObject;
class DICOMDataObject;
class DICOMObject;
class InputTransferSyntax;
class PDU_Service;
class PixelDataFragmentInputStreamVR;
class TransferSyntaxType;
class UID;
class UsablePresentationContext;
class VR;

// The C-MOVE service class on both sides of an association; the information model comes from the
// subclass (PatientRootRetrieve, StudyRootRetrieve, PatientStudyOnlyRetrieve).
//
// Requester: Write sends one C-MOVE-RQ and reports every response to CMoveClientProgressCallback:
//   1 before the request, 2 the request could not be sent, 3 a response could not be read or was no
//   C-MOVE-RSP, 4 a response without status, 5 any status other than 0x0000 and 0xFF00, 7 the final
//   0x0000, 8 a pending 0xFF00, 9 the end of every exchange.
//
// Provider: after the association read a C-MOVE-RQ command, Read resolves the move destination
// (DoResolveMoveDestination), finds the images (DoQuery) and sends each one to the destination as a
// C-STORE sub-operation over the second association: the image is opened by DoRetrieveHeader, its
// elements before the pixel data are gathered into a header and everything after it passes from the
// image's reader to the destination one element at a time. Compressed pixel data goes to a destination
// that accepted only uncompressed syntaxes through DoStreamingDecompression (lossy images are marked with
// the private ReconstImageFlag of creator QUORIN0); it is never sent under another compressed syntax
// than its own. An image is read up to its pixel data, and decompressed, before its request leaves: one
// whose pixel data the accepted context cannot carry is not sent, counts as a failed sub-operation, and
// the next image goes on the same association. A pending response follows every image; the final one
// carries the counts and the failed SOP Instance UIDs.
//
//   MyRetrieve retrieve;                                    // derived from StudyRootRetrieve
//   PDU_Service second(factory);
//   if (retrieve.Read(association, second, request, status, comment, completed, failed, warning)) ...
//   second.Close();                                         // the second association is the caller's
class TAGCORE_API StandardRetrieve : public CMoveRQ, public CMoveRSP {
public:
    // The provider's progress reports (CMoveServiceProgressCallback).
    enum CMoveProgressType {
        RequestAccepted = 1,
        UnknownQueryModel = 2,
        QueryFailed = 3,
        DestinationRefused = 4,
        PendingResponseFailed = 5,
        SubOperationStarted = 6,
        SubOperationRequestSent = 7,
        SubOperationFailed = 8,
        SubOperationResponseUnreadable = 9,
        SubOperationFailureStatus = 10,
        SubOperationCompleted = 11,
        FinalResponseSent = 12,
    };
    using MatchList = RWTPtrOrderedVector<DICOMDataObject>;

    StandardRetrieve() = default;
    ~StandardRetrieve() override;

    // The SOP class of the subclass (uGetUID).
    int GetUID(UID& uid) const override;
    // The application's search: one new data set per matched image, with its SOP Class UID and SOP
    // Instance UID; Read owns and deletes them. As StandardQuery::DoQuery.
    virtual int DoQuery(DICOMDataObject& identifier, int queryModel, const RWCString& remoteTitle, MatchList& matches,
                        unsigned short& status, RWCString& errorComment,
                        RWTValOrderedVector<MAttributeTag>& offendingElements) = 0;
    // Opens one matched image: fills the header with at least its SOP Class UID and SOP Instance UID,
    // and gives a reader (deleted by the caller) that delivers the image's further elements in order,
    // the image's transfer syntax and a value handed back to CMoveServiceProgressCallback. 0 for
    // success, else a result code.
    virtual int DoRetrieveHeader(const DICOMDataObject& match, DICOMDataObject& header, InputTransferSyntax*& reader,
                                 const TransferSyntaxType*& imageSyntax, unsigned int& value) = 0;
    // Takes over the compressed Pixel Data element (still in the reader's stream: the hook reads all its
    // items) and gives a new Pixel Data element with the decompressed pixels in decompressed, or leaves it
    // null (the image is then not sent). The header may be adjusted to the decompressed pixels
    // (photometric interpretation ...).
    virtual void DoStreamingDecompression(DICOMDataObject& header, const TransferSyntaxType& imageSyntax,
                                          PixelDataFragmentInputStreamVR* compressed, VR*& decompressed) = 0;
    virtual void CMoveClientProgressCallback(PDU_Service& association, DICOMCommandObject& response,
                                             DICOMDataObject& identifier, int event) = 0;
    // Nothing unless overridden.
    virtual void CMoveServiceProgressCallback(PDU_Service& association, const DICOMObject& object, unsigned int value,
                                              unsigned short status, const RWCString& text, CMoveProgressType type);
    virtual int uGetUID(UID& uid) const = 0;
    // The network address of a move destination: the calling title to use towards it, its host and port.
    // 1 when the destination is known.
    virtual int DoResolveMoveDestination(const RWCString& moveDestination, RWCString& callingTitle, RWCString& host,
                                         RWCString& port) = 0;

    // The requester's C-MOVE: 1 when the final response had status 0x0000.
    int Write(PDU_Service& association, DICOMDataObject& identifier, const AETitle& moveDestination);
    // The provider's answer to one C-MOVE request whose command has been read; subAssociation carries the
    // sub-operations and is left open for the caller. On return status, errorComment and the counts are
    // those of the final response. A request of another SOP class or without a readable identifier is not
    // answered (0).
    int Read(PDU_Service& association, PDU_Service& subAssociation, const DICOMCommandObject& request,
             unsigned short& status, RWCString& errorComment, unsigned int& completed, unsigned int& failed,
             unsigned int& warning);

    // The query model number of a C-MOVE SOP class, 0 for any other UID.
    static int QueryModelOf(const RWCString& sopClass);

private:
    enum SubOperationOutcome { OutcomeCompleted, OutcomeFailed, OutcomeFailedAndStop };

    // Keeps the second association open with a context for the abstract syntax (the image's syntax or an
    // uncompressed one); forceNew makes a new association. 0 with the context; TCTransportNotConnected
    // when no association could be established; TCNoContextForSyntaxes when it offers no context.
    TCResultCode GetConnected(PDU_Service& subAssociation, const RWCString& host, const RWCString& port,
                              const RWCString& callingTitle, const RWCString& calledTitle,
                              const RWCString& abstractSyntax, const RWCString& transferSyntax, int forceNew,
                              const UsablePresentationContext*& context);
    // One C-STORE sub-operation for a match.
    SubOperationOutcome RunSubOperation(PDU_Service& subAssociation, const DICOMDataObject& match,
                                        const RWCString& moveDestination, const RWCString& callingTitle,
                                        const RWCString& host, const RWCString& port);

    StandardRetrieve(const StandardRetrieve&);
    StandardRetrieve& operator=(const StandardRetrieve&);
};
