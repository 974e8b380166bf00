/*
 * Builds, sends and receives the C-STORE request for the SOP class that a derived class names
 * through GetUID. When sending, Write has BuildCommand derive the command from the data set,
 * checks that the data set can go out, then sends the command and after it the data set. Compose
 * and ComposeCommand fill a command from UIDs the caller supplies and send nothing. When
 * receiving, Read and GetDatasetInputTransferSyntax apply the same acceptance check, then either
 * fill a data set or hand out a reader.
 */
#include "tagcore/dimse/CStoreRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/network/PDU_Service.h"

namespace {

// GetDatasetInputTransferSyntax traces with the Read prefix too, so a trace entry does not tell
// which of the two was called.
const char* const kWritePrefix = "CStoreRQ::Write(): ";
const char* const kReadPrefix = "CStoreRQ::Read(): ";

// 1 when the title has a character other than a blank.
int IsNotBlank(const AETitle& title) {
    // An AETitle is padded with blanks, so an unset one is not an empty string: 16 blanks give 0,
    // "A" and 15 blanks give 1 at the first character. A null text counts as blank.
    const char* text = static_cast<const char*>(title);
    for (unsigned i = 0; text && text[i] != '\0'; ++i)
        if (text[i] != ' ')
            return 1;
    return 0;
}

} // namespace

CStoreRQ::~CStoreRQ() = default;

TCResultCode CStoreRQ::BuildCommand(DICOMCommandObject& command, const DICOMDataObject& dataSet,
                                    const AETitle& moveOriginator, unsigned short moveOriginatorMessageID) const {
    // The three checks up to the UID comparison run before Clear, so when one of them fails the
    // caller's command keeps its old content.
    UID service;
    if (!GetUID(service))
        return TCSOPClassNotSupported;
    RWCString sopClass;
    if (!dataSet.GetString(0x0008, 0x0016, sopClass))
        return TCNoSOPClassUID;
    const RWCString serviceText = CServiceCommand::Text(service);
    if (!CServiceCommand::SameUID(serviceText, sopClass))
        return TCSOPClassMismatch;
    CServiceCommand::Clear(command);
    // The message ID is drawn here, before the instance UID is looked at.
    CServiceCommand::PutRequestHeader(command, serviceText, CServiceCommand::CStoreRQField, 1);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::DataSetPresent);
    // A failure here comes after the header and (0000,0800) were put: the command is left partly
    // filled and its message ID is used up. The caller must not send it.
    RWCString sopInstance;
    if (!dataSet.GetString(0x0008, 0x0018, sopInstance))
        return TCNoSOPInstanceUID;
    CServiceCommand::PutUID(command, 0x1000, sopInstance);
    // The two originator elements are decided separately: a blank title with message ID 7 gives
    // (0000,1031) alone, a title with ID 0 gives (0000,1030) alone. ComposeCommand ties both to
    // the title instead.
    if (IsNotBlank(moveOriginator))
        CServiceCommand::PutAE(command, 0x1030, moveOriginator);
    if (moveOriginatorMessageID != 0)
        CServiceCommand::PutUS(command, 0x1031, moveOriginatorMessageID);
    return TCNoError;
}

int CStoreRQ::Write(PDU_Service& association, DICOMDataObject& dataSet, const AETitle& moveOriginator,
                    unsigned short moveOriginatorMessageID, unsigned char presentationContextID) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode code = BuildCommand(command, dataSet, moveOriginator, moveOriginatorMessageID);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    // The result needs no check, since BuildCommand succeeds only after its own GetUID call did.
    UID sopClass;
    GetUID(sopClass);
    // The data set is checked against its context before the command leaves: a command whose data set
    // cannot follow would leave the peer waiting for it, and take the next request for that data set.
    if (!(presentationContextID != 0 ? association.CanWrite(dataSet, presentationContextID)
                                     : association.CanWrite(dataSet, sopClass))) {
        CServiceCommand::Trace(kWritePrefix, "Error while writing CStoreRQ Request Dataset");
        return 0;
    }
    // Traced before anything is sent, so the entry appears even when a write then fails; the entry
    // that follows tells the outcome.
    CServiceCommand::Trace(kWritePrefix, "CStoreRQ Request Command Written", command,
                           "CStoreRQ Request Dataset Written", dataSet);
    const int commandWritten = presentationContextID != 0 ? association.Write(command, presentationContextID, 0)
                                                          : association.Write(command, sopClass, 0);
    if (!commandWritten) {
        CServiceCommand::Trace(kWritePrefix, "Error while writing CStoreRQ Request Command");
        return 0;
    }
    // Reached only once the command is out. The same choice between context ID and SOP class is
    // made for the check, the command and the data set, so all three concern the same context.
    const int dataSetWritten = presentationContextID != 0 ? association.Write(dataSet, presentationContextID, 1)
                                                          : association.Write(dataSet, sopClass, 1);
    CServiceCommand::Trace(kWritePrefix, dataSetWritten ? "Command and Dataset written OK"
                                                        : "Error while writing CStoreRQ Request Dataset");
    return dataSetWritten;
}

TCResultCode CStoreRQ::ComposeCommand(DICOMCommandObject& command, const UID& sopClass, const UID& sopInstance,
                                      unsigned short moveOriginatorMessageID, const AETitle& moveOriginator) const {
    UID service;
    if (!GetUID(service))
        return TCSOPClassNotSupported;
    // There is no data set to compare with here, so the caller's SOP class stands in for its
    // (0008,0016). The instance UID is taken as given.
    if (!CServiceCommand::SameUID(CServiceCommand::Text(service), CServiceCommand::Text(sopClass)))
        return TCSOPClassMismatch;
    CServiceCommand::Clear(command);
    CServiceCommand::PutRequestHeader(command, CServiceCommand::Text(service), CServiceCommand::CStoreRQField, 1);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::DataSetPresent);
    CServiceCommand::PutUID(command, 0x1000, CServiceCommand::Text(sopInstance));
    if (IsNotBlank(moveOriginator)) {
        CServiceCommand::PutAE(command, 0x1030, moveOriginator);
        // Written even when the ID is 0, as long as the title is not blank.
        CServiceCommand::PutUS(command, 0x1031, moveOriginatorMessageID);
    }
    return TCNoError;
}

int CStoreRQ::Compose(DICOMCommandObject& command, PDU_Service& association, const UID& sopClass,
                      const UID& sopInstance, unsigned short moveOriginatorMessageID,
                      const AETitle& moveOriginator) const {
    const TCResultCode code = ComposeCommand(command, sopClass, sopInstance, moveOriginatorMessageID, moveOriginator);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    return 1;
}

InputTransferSyntax* CStoreRQ::GetDatasetInputTransferSyntax(const DICOMCommandObject& request,
                                                             PDU_Service& association) const {
    if (!CServiceCommand::Accepts(request, CServiceCommand::CStoreRQField, association, kReadPrefix,
                                  "CStoreRQ Request Command Read", 1))
        return nullptr;
    // The data set is still unread at this point; the caller takes it from the reader instead of
    // calling Read.
    return association.GetInputTransferSyntax();
}

int CStoreRQ::Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& dataSet) const {
    if (!CServiceCommand::Accepts(request, CServiceCommand::CStoreRQField, association, kReadPrefix,
                                  "CStoreRQ Request Command Read", 1))
        return 0;
    return CServiceCommand::ReadDataSet(request, association, dataSet, kReadPrefix,
                                        "CStoreRQ Request Dataset Read");
}
