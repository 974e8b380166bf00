#include "tagcore/dimse/CFindRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/network/PDU_Service.h"

CFindRQ::~CFindRQ() = default;

TCResultCode CFindRQ::BuildCommand(DICOMCommandObject& command) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    CServiceCommand::Clear(command);
    CServiceCommand::PutRequestHeader(command, CServiceCommand::Text(sopClass), CServiceCommand::CFindRQField, 1);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::DataSetPresent);
    return TCNoError;
}

int CFindRQ::Write(PDU_Service& association, DICOMDataObject& identifier) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode code = BuildCommand(command);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    CServiceCommand::Trace("CFindRQ::Write(): ", "CFindRQ Request Command Written", command,
                           "CFindRQ Request Dataset Written", identifier);
    UID sopClass;
    GetUID(sopClass);
    if (!association.Write(command, sopClass, 0))
        return 0;
    return association.Write(identifier, sopClass, 1);
}

int CFindRQ::Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& identifier) const {
    CServiceCommand::Trace("CFindRQ::Read(): ", "CFindRQ Request Command Read", &request);
    if (!CServiceCommand::HasCommandField(request, CServiceCommand::CFindRQField)) {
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
        CServiceCommand::Trace("CFindRQ::Read(): ", "CFindRQ Request Dataset Read", &identifier);
    return result;
}
