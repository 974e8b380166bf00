/*
 * Builds, sends and reads the C-FIND request, which is a command followed by an identifier data
 * set. Sending passes the outcome of BuildCommand to CServiceCommand::WriteRequest, which reports
 * a failure or writes both parts. Reading checks the command before it takes the identifier from
 * the association.
 */
#include "tagcore/dimse/CFindRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

CFindRQ::~CFindRQ() = default;

TCResultCode CFindRQ::BuildCommand(DICOMCommandObject& command) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    CServiceCommand::Clear(command);
    // The last argument asks for the priority element.
    CServiceCommand::PutRequestHeader(command, CServiceCommand::Text(sopClass), CServiceCommand::CFindRQField, 1);
    CServiceCommand::PutUS(command, 0x0800, CServiceCommand::DataSetPresent);
    return TCNoError;
}

int CFindRQ::Write(PDU_Service& association, DICOMDataObject& identifier) const {
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode built = BuildCommand(command);
    UID sopClass;
    // The result is ignored because a service without a UID has already put its error in built,
    // which WriteRequest tests before it uses sopClass.
    GetUID(sopClass);
    return CServiceCommand::WriteRequest(association, command, built, sopClass, identifier,
                                         "CFindRQ::Write(): ", "CFindRQ Request Command Written",
                                         "CFindRQ Request Dataset Written");
}

int CFindRQ::Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& identifier) const {
    const char* const prefix = "CFindRQ::Read(): ";
    // The 1 makes the data set mandatory: a C-FIND-RQ that announces none fails with
    // TCDataSetMissing.
    if (!CServiceCommand::Accepts(request, CServiceCommand::CFindRQField, association, prefix,
                                  "CFindRQ Request Command Read", 1))
        return 0;
    return CServiceCommand::ReadDataSet(request, association, identifier, prefix,
                                        "CFindRQ Request Dataset Read");
}
