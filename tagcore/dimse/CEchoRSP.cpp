/*
 * Builds, sends and recognises the C-ECHO response. The header is derived from the request being
 * answered, so the caller must still hold that request when it calls Write. No data set follows.
 */
#include "tagcore/dimse/CEchoRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

CEchoRSP::~CEchoRSP() = default;

TCResultCode CEchoRSP::BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request,
                                    unsigned short status) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    CServiceCommand::Clear(command);
    // The request's message ID is copied to (0000,0120): a request with ID 7 is answered with 7
    // there and the status in (0000,0900).
    CServiceCommand::PutResponseHeader(command, request, CServiceCommand::Text(sopClass),
                                       CServiceCommand::CEchoRSPField, CServiceCommand::NoDataSet, status);
    return TCNoError;
}

int CEchoRSP::Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode code = BuildCommand(command, request, status);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    CServiceCommand::Trace("CEchoRSP::Write(): ", "CEchoRSP Response Command Written", &command);
    // The answer goes out on the current context, so it must be written before the association
    // moves on to a message on another one.
    return association.Write(command, association.GetCurrentPresentationContextID(), 1);
}

int CEchoRSP::Read(const DICOMCommandObject& command) const {
    CServiceCommand::Trace("CEchoRSP::Read(): ", "CEchoRSP Response Command Read", &command);
    return CServiceCommand::HasCommandField(command, CServiceCommand::CEchoRSPField);
}
