/*
 * Sends and accepts N-GET requests, whose wanted attributes travel as a tag list inside the
 * command.
 */
#include "tagcore/dimse/NGetRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NGetRQ::Write(PDU_Service& association, DICOMDataObject& attributes, const UID& instance) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    // The attributes go in the last argument, not in the data set position before it: only their
    // tags are used, their values are not sent.
    return NServiceCommand::WriteRequest(association, NServiceCommand::Get, known, sopClass, instance, 0,
                                         nullptr, &attributes);
}

int NGetRQ::Read(const DICOMCommandObject& command, PDU_Service& association,
                 DICOMDataObject& attributes) const {
    return NServiceCommand::ReadRequest(NServiceCommand::Get, command, association, &attributes);
}
