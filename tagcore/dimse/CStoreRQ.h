#pragma once

#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class AETitle;
class DICOMCommandObject;
class DICOMDataObject;
class InputTransferSyntax;
class PDU_Service;
class UID;

// The C-STORE request.
class TAGCORE_API CStoreRQ {
public:
    CStoreRQ() = default;
    CStoreRQ(const CStoreRQ&) = default;
    CStoreRQ& operator=(const CStoreRQ&) = default;
    virtual ~CStoreRQ();
    virtual int GetUID(UID& uid) const = 0;

    // Sends the command and the data set: on the given context, or (ID 0) on the context accepted for the
    // SOP class. (0000,1030) is written when the originator title is not blank, (0000,1031) when the
    // originator message ID is not 0. 1 when both were sent.
    int Write(PDU_Service& association, DICOMDataObject& dataSet, const AETitle& moveOriginator,
              unsigned short moveOriginatorMessageID, unsigned char presentationContextID) const;
    // Fills the command of a request for the instance without sending it. With a non-blank originator
    // title both (0000,1030) and (0000,1031) are written. 1, or 0 with the association's result code.
    int Compose(DICOMCommandObject& command, PDU_Service& association, const UID& sopClass,
                const UID& sopInstance, unsigned short moveOriginatorMessageID,
                const AETitle& moveOriginator) const;
    // For a received C-STORE-RQ with a data set: a reader of the data set that follows (owned by the
    // caller), or null with the association's result code.
    InputTransferSyntax* GetDatasetInputTransferSyntax(const DICOMCommandObject& request,
                                                       PDU_Service& association) const;
    // Reads the data set of a received C-STORE-RQ.
    int Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& dataSet) const;

    // The command Write sends, without sending it: TCNoError or the code Write would set.
    TCResultCode BuildCommand(DICOMCommandObject& command, const DICOMDataObject& dataSet,
                              const AETitle& moveOriginator, unsigned short moveOriginatorMessageID) const;
    // Compose without an association: TCNoError or the code.
    TCResultCode ComposeCommand(DICOMCommandObject& command, const UID& sopClass, const UID& sopInstance,
                                unsigned short moveOriginatorMessageID, const AETitle& moveOriginator) const;
};
