/*
 * Answers a C-STORE request and recognises a received response. Write has BuildCommand turn the
 * request, status and error details into a command without a data set, then sends it on the
 * association's current context, so it has to be called while that context is still the request's.
 * Read checks only the kind of command.
 */
#include "tagcore/dimse/CStoreRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

CStoreRSP::~CStoreRSP() = default;

TCResultCode CStoreRSP::BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request,
                                     unsigned short status, const RWCString& errorComment,
                                     const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    RWCString serviceText;
    // When GetUID gives nothing, serviceText stays empty and PutResponseHeader takes the SOP class
    // from the request. When it gives a UID, that serves only as the fallback for a request
    // without one.
    if (GetUID(service)) {
        serviceText = CServiceCommand::Text(service);
    } else if (!request.HasAttribute(0x0000, 0x0002)) {
        // Without a SOP class of its own the service answers with the request's.
        return TCNoSOPClassUID;
    }
    CServiceCommand::Clear(command);
    CServiceCommand::PutResponseHeader(command, request, serviceText, CServiceCommand::CStoreRSPField,
                                       CServiceCommand::NoDataSet, status);
    RWCString sopInstance;
    // A request without an instance UID is still answered, with an empty text for (0000,1000).
    if (!request.GetString(0x0000, 0x1000, sopInstance))
        sopInstance = RWCString();
    CServiceCommand::PutUID(command, 0x1000, sopInstance);
    CServiceCommand::PutErrorDetail(command, errorComment, offendingElements);
    return TCNoError;
}

int CStoreRSP::Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                     const RWCString& errorComment,
                     const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode code = BuildCommand(command, request, status, errorComment, offendingElements);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    CServiceCommand::Trace("CStoreRSP::Write(): ", "CStoreRSP Response Command Written", &command);
    return association.Write(command, association.GetCurrentPresentationContextID(), 1);
}

int CStoreRSP::Read(const DICOMCommandObject& command) const {
    CServiceCommand::Trace("CStoreRSP::Read(): ", "CStoreRSP Response Command Read", &command);
    return CServiceCommand::HasCommandField(command, CServiceCommand::CStoreRSPField);
}
