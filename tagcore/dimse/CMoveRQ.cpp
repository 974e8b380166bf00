#include "tagcore/dimse/CMoveRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/network/PDU_Service.h"

CMoveRQ::~CMoveRQ() = default;

TCResultCode CMoveRQ::BuildCommand(DICOMCommandObject& command, const AETitle& moveDestination) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    CServiceCommand::Clear(command);
    CServiceCommand::PutRequestHeader(command, CServiceCommand::Text(sopClass), CServiceCommand::CMoveRQField, 1);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::DataSetPresent);
    CServiceCommand::PutAE(command, 0x0600, moveDestination);
    return TCNoError;
}

int CMoveRQ::Write(PDU_Service& association, DICOMDataObject& identifier, const AETitle& moveDestination) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode code = BuildCommand(command, moveDestination);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    CServiceCommand::Trace("CMoveRQ::Write(): ", "CMoveRQ Request Command Written", command,
                           "CMoveRQ Request Dataset Written", identifier);
    UID sopClass;
    GetUID(sopClass);
    if (!association.Write(command, sopClass, 0))
        return 0;
    return association.Write(identifier, sopClass, 1);
}

int CMoveRQ::Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& identifier) const {
    CServiceCommand::Trace("CMoveRQ::Read(): ", "CMoveRQ Request Command Read", &request);
    if (!CServiceCommand::HasCommandField(request, CServiceCommand::CMoveRQField)) {
        association.SetResultCode(TCCommandNotSupported);
        return 0;
    }
    if (!CServiceCommand::HasDataSet(request)) {
        association.SetResultCode(TCDataSetMissing);
        return 0;
    }
    identifier.Reset();
    const int result = association.Read(identifier);
    if (result)
        CServiceCommand::Trace("CMoveRQ::Read(): ", "CMoveRQ Request Dataset Read", &identifier);
    return result;
}
