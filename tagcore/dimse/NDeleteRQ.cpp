/*
 * Sends and accepts N-DELETE requests, which consist of a command alone, through NServiceCommand.
 */
#include "tagcore/dimse/NDeleteRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NDeleteRQ::Write(PDU_Service& association, const UID& instance) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    // Both null pointers matter: there is neither a data set nor an identifier list. The 0 type ID
    // is not written for Delete.
    return NServiceCommand::WriteRequest(association, NServiceCommand::Delete, known, sopClass, instance, 0,
                                         nullptr, nullptr);
}

int NDeleteRQ::Read(const DICOMCommandObject& command, PDU_Service& association) const {
    return NServiceCommand::ReadRequest(NServiceCommand::Delete, command, association, nullptr);
}
