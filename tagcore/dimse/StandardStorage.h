#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dimse/CStoreRQ.h"
#include "tagcore/dimse/CStoreRSP.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class AETitle;
class DICOMCommandObject;
class DICOMDataObject;
class DICOMMessageOutputStream;
class InputTransferSyntax;
class OutputTransferSyntax;
class PDU_Service;
class UID;

// The C-STORE service class on both sides of an association; the SOP class comes from the subclass.
//
// Requester, whole object:
//   RunTimeClassStorage storage(sopClass);
//   int stored = storage.Write(association, dataSet);   // 1 for success and the warnings B000, B006, B007
//
// Requester, streamed element by element (the object need not be in memory):
//   OutputTransferSyntax& out = storage.GetDatasetOutputTransferSyntax(association, id, sopClass, sopInstance,
//                                                                       0, AETitle());
//   out.SaveVR(element); ...                       // or SaveDICOMObject
//   storage.FinishDatasetTransmission();           // after a write that threw: AbandonDatasetTransmission
//   storage.ReadResponse(association, response);   // the status is in the response
// A caller that knows the data set before the command checks it first (PDU_Service::CanWriteDataSet), as
// WriteFile, the Java bridge and the C-MOVE sub-operations do: what cannot travel is refused unsent.
//
// Provider: after the association read a C-STORE-RQ command, Read(association, request, dataSet) hands the
// data set's reader to DoStore and answers with its outcome.
class TAGCORE_API StandardStorage : public CStoreRQ, public CStoreRSP {
public:
    StandardStorage();
    // A copy starts with no transmission in progress.
    StandardStorage(const StandardStorage& other);
    StandardStorage& operator=(const StandardStorage& other);
    // Finishes a transmission still in progress (failures are ignored).
    ~StandardStorage() override;

    // The SOP class of the subclass (uGetUID).
    int GetUID(UID& uid) const override;
    // The application's storage of one received instance. The data set object is the caller's; the
    // reader is positioned at the start of the data set, which the hook reads through it. remoteTitle is
    // the peer's AE title, peerName its host name. 1 when stored; 0 on failure, optionally with a status,
    // an error comment and offending elements.
    virtual int DoStore(DICOMDataObject& dataSet, InputTransferSyntax& source, const RWCString& remoteTitle,
                        const RWCString& peerName, unsigned short& status, RWCString& errorComment,
                        RWTValOrderedVector<MAttributeTag>& offendingElements) = 0;
    // The SOP Class UID: 1 with it, 0 when the class has none.
    virtual int uGetUID(UID& uid) const = 0;

    // ---- Requester ----

    // The whole C-STORE on the context accepted for the SOP class: 1 when the status is 0x0000, 0xB000,
    // 0xB006 or 0xB007; 0 otherwise (45 when the response has no status; a failure status sets no code).
    int Write(PDU_Service& association, DICOMDataObject& dataSet) const;
    // Sends the request (context ID 0: chosen by SOP class) and reads the response command into response:
    // 1 when a C-STORE-RSP came back, whatever its status.
    int Write(PDU_Service& association, DICOMDataObject& dataSet, DICOMCommandObject& response,
              unsigned char presentationContextID) const;
    // Sends the C-STORE-RQ command on the accepted context and returns the writer of the data set, valid
    // until the transmission ends. Failures throw StreamIOException (with the association's codes).
    OutputTransferSyntax& GetDatasetOutputTransferSyntax(PDU_Service& association, unsigned char presentationContextID,
                                                         const UID& sopClass, const UID& sopInstance,
                                                         unsigned short moveOriginatorMessageID,
                                                         const AETitle& moveOriginator);
    // Ends the data set being written (its last fragment and PDU are sent); nothing when none is.
    void FinishDatasetTransmission();
    // Reads the next command into response: 1 when it is a C-STORE-RSP.
    int ReadResponse(PDU_Service& association, DICOMCommandObject& response) const;

    // Streams a Part 10 file as one C-STORE on the best accepted context for its SOP class and transfer
    // syntax: the elements are read from the file one by one and the pixel data is copied from the file
    // without being loaded. The response command is read into response; 1 when a C-STORE-RSP came back.
    // 0 with the association's result code otherwise (a file that cannot be read gives its stream code).
    // Before the request leaves: an association that is closed or aborted gives TCTransportNotConnected;
    // pixel data the context cannot carry (a compressed file where the peer accepted only uncompressed
    // syntaxes) gives TCEncapsulatedOverNative; nothing is sent and the association serves on. A file under
    // a compressed syntax that holds no pixel data still goes on an uncompressed context. A file that
    // fails after its request was sent (truncated, malformed) aborts the association before the data set's
    // last fragment leaves, so the peer never stores a part of the file.
    int WriteFile(PDU_Service& association, const RWCString& path, DICOMCommandObject& response);

    // Ends a data set that cannot be completed, as the caller of the streamed road must when a write
    // throws: an A-ABORT takes the place of the data set's unsent rest and the transport is closed, so
    // that the peer never takes a part of an object for the whole. The association is closed afterwards
    // (status AssociationAbortedLocally) and keeps the result code it held.
    void AbandonDatasetTransmission(PDU_Service& association);

    // True while a data set is being written.
    int IsTransmitting() const { return itsMessageStream != nullptr || itsOutputTransferSyntax != nullptr; }

    // ---- Provider ----

    // Handles a received C-STORE-RQ whose command has been read: 1 when the response was sent.
    int Read(PDU_Service& association, DICOMCommandObject& request, DICOMDataObject& dataSet);

private:
    void WriteRequestCommand(PDU_Service& association, unsigned char presentationContextID, const UID& sopClass,
                             const UID& sopInstance, unsigned short moveOriginatorMessageID,
                             const AETitle& moveOriginator);

    DICOMMessageOutputStream* itsMessageStream;
    OutputTransferSyntax* itsOutputTransferSyntax;
};
