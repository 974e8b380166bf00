/*
 * Builds, sends and recognises the C-ECHO request of a service whose SOP class comes from the
 * derived GetUID. Write builds the command first and sends it only when that succeeds; the message
 * has no data set, so one write completes it.
 */
#include "tagcore/dimse/CEchoRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

CEchoRQ::~CEchoRQ() = default;

TCResultCode CEchoRQ::BuildCommand(DICOMCommandObject& command) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    // GetUID comes before Clear, so a refused build leaves the caller's command as it was.
    CServiceCommand::Clear(command);
    CServiceCommand::PutRequestHeader(command, CServiceCommand::Text(sopClass), CServiceCommand::CEchoRQField, 0);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::NoDataSet);
    return TCNoError;
}

int CEchoRQ::Write(PDU_Service& association) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode code = BuildCommand(command);
    if (code != TCNoError) {
        association.SetResultCode(code);
        return 0;
    }
    UID sopClass;
    // The result needs no check here: BuildCommand has already failed if GetUID gives 0.
    GetUID(sopClass);
    CServiceCommand::Trace("CEchoRQ::Write(): ", "CEcho Request Command Written", &command);
    return association.Write(command, sopClass, 1);
}

int CEchoRQ::Read(const DICOMCommandObject& command) const {
    CServiceCommand::Trace("CEchoRQ::Read(): ", "CEcho Request Command Read", &command);
    return CServiceCommand::HasCommandField(command, CServiceCommand::CEchoRQField);
}
