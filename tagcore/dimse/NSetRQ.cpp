/*
 * Sends and accepts the N-SET request by handing the Set service, with the SOP class that the
 * deriving class reports through GetUID, to the shared NServiceCommand routines.
 */
#include "tagcore/dimse/NSetRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NSetRQ::Write(PDU_Service& association, DICOMDataObject& modificationList, const UID& instance) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    // The 0 fills the type ID, which N-SET lacks; nullptr stands for the identifier list that only
    // N-GET carries.
    return NServiceCommand::WriteRequest(association, NServiceCommand::Set, known, sopClass, instance, 0,
                                         &modificationList, nullptr);
}

int NSetRQ::Read(const DICOMCommandObject& command, PDU_Service& association,
                 DICOMDataObject& modificationList) const {
    return NServiceCommand::ReadRequest(NServiceCommand::Set, command, association, &modificationList);
}
