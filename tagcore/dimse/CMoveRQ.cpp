/*
 * Builds, sends and reads the C-MOVE request: a command that names the destination, followed by an
 * identifier that selects what to move. The sending path runs from BuildCommand to
 * CServiceCommand::WriteRequest, the reading path from the command check to ReadDataSet.
 */
#include "tagcore/dimse/CMoveRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

CMoveRQ::~CMoveRQ() = default;

TCResultCode CMoveRQ::BuildCommand(DICOMCommandObject& command, const AETitle& moveDestination) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    CServiceCommand::Clear(command);
    CServiceCommand::PutRequestHeader(command, CServiceCommand::Text(sopClass), CServiceCommand::CMoveRQField, 1);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::DataSetPresent);
    // (0000,0600) holds the title of the application entity that is to receive the objects; it
    // sets this command apart from a C-FIND request.
    CServiceCommand::PutAE(command, 0x0600, moveDestination);
    return TCNoError;
}

int CMoveRQ::Write(PDU_Service& association, DICOMDataObject& identifier, const AETitle& moveDestination) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode built = BuildCommand(command, moveDestination);
    UID sopClass;
    // Needs no check: without a UID, built already holds TCSOPClassNotSupported and WriteRequest
    // stops before using sopClass.
    GetUID(sopClass);
    return CServiceCommand::WriteRequest(association, command, built, sopClass, identifier,
                                         "CMoveRQ::Write(): ", "CMoveRQ Request Command Written",
                                         "CMoveRQ Request Dataset Written");
}

int CMoveRQ::Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& identifier) const {
    const char* const prefix = "CMoveRQ::Read(): ";
    // A request that announces no identifier is refused, because the 1 makes the data set
    // mandatory.
    if (!CServiceCommand::Accepts(request, CServiceCommand::CMoveRQField, association, prefix,
                                  "CMoveRQ Request Command Read", 1))
        return 0;
    return CServiceCommand::ReadDataSet(request, association, identifier, prefix,
                                        "CMoveRQ Request Dataset Read");
}
