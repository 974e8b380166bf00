/*
 * Sends and accepts N-CREATE requests through NServiceCommand, with the SOP class supplied by the
 * deriving service. An attribute list travels as a data set after the command, and the form
 * without one sends the command alone.
 */
#include "tagcore/dimse/NCreateRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NCreateRQ::WriteCommand(PDU_Service& association, const UID& instance, unsigned short dataSetType,
                            UID& sopClass) const {
    const int known = GetUID(sopClass);
    // The 0 stands in the type ID position and is not written, since the Create row has no type
    // element.
    return NServiceCommand::WriteRequestCommand(association, NServiceCommand::Create, known, sopClass,
                                                instance, 0, dataSetType, nullptr);
}

int NCreateRQ::Write(PDU_Service& association, DICOMDataObject& attributeList, const UID& instance) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    return NServiceCommand::WriteRequest(association, NServiceCommand::Create, known, sopClass, instance, 0,
                                         &attributeList, nullptr);
}

int NCreateRQ::Write(PDU_Service& association, const UID& instance) const {
    UID sopClass;
    return WriteCommand(association, instance, NServiceCommand::NoDataSet, sopClass);
}

int NCreateRQ::Read(const DICOMCommandObject& command, PDU_Service& association,
                    DICOMDataObject& attributeList) const {
    // Without an announced data set this returns 0 before attributeList is touched; otherwise the
    // list is emptied before reading.
    return NServiceCommand::ReadRequest(NServiceCommand::Create, command, association, &attributeList);
}
