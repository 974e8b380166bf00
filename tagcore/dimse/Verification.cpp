/*
 * Sends and answers C-ECHO over an association. Write sends a request and then reads one command,
 * which must be a C-ECHO-RSP. Read checks the SOP class before the kind of command, so a mismatch
 * is reported first. Refusals decided here set a result code on the association.
 */
#include "tagcore/dimse/Verification.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

namespace {
const char* const kVerificationUID = "1.2.840.10008.1.1";
} // namespace

Verification::~Verification() = default;

int Verification::GetUID(UID& uid) const {
    uid.Set(kVerificationUID, -1);
    return 1;
}

int Verification::Write(PDU_Service& association) const {
    if (!CEchoRQ::Write(association))
        return 0;
    // Command sets are encoded little endian whatever transfer syntax was negotiated, so the order
    // is fixed here.
    DICOMCommandObject response(TCEndian::LittleEndian);
    if (!association.Read(response))
        return 0;
    if (!CEchoRSP::Read(response)) {
        association.SetResultCode(TCCommandNotSupported);
        return 0;
    }
    return 1;
}

int Verification::Read(PDU_Service& association, const DICOMCommandObject& command) const {
    RWCString sopClass;
    if (!command.GetString(0x0000, 0x0002, sopClass)) {
        association.SetResultCode(TCNoAffectedSOPClass);
        return 0;
    }
    if (!CServiceCommand::SameUID(sopClass, kVerificationUID)) {
        association.SetResultCode(TCSOPClassMismatch);
        return 0;
    }
    if (CEchoRQ::Read(command))
        return CEchoRSP::Write(association, command, 0x0000);
    if (CEchoRSP::Read(command))
        return 1;
    association.SetResultCode(TCCommandNotSupported);
    return 0;
}
