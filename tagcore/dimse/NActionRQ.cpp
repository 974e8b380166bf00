/*
 * Sends and accepts N-ACTION requests by passing the SOP class from GetUID, the instance and the
 * action type to NServiceCommand, which does the encoding and the transfer. Read starts from a
 * command the caller has already received and fetches only the data set behind it.
 */
#include "tagcore/dimse/NActionRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NActionRQ::WriteCommand(PDU_Service& association, const UID& instance, unsigned short actionTypeID,
                            unsigned short dataSetType, UID& sopClass) const {
    // Fills sopClass before it is passed on; a zero result stops the request with
    // TCSOPClassNotSupported before anything is sent.
    const int known = GetUID(sopClass);
    return NServiceCommand::WriteRequestCommand(association, NServiceCommand::Action, known, sopClass,
                                                instance, actionTypeID, dataSetType, nullptr);
}

int NActionRQ::Write(PDU_Service& association, DICOMDataObject& actionInformation, const UID& instance,
                     unsigned short actionTypeID) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    // Action information without elements is announced as no data set, so the command goes out
    // alone.
    return NServiceCommand::WriteRequest(association, NServiceCommand::Action, known, sopClass, instance,
                                         actionTypeID, &actionInformation, nullptr);
}

int NActionRQ::Write(PDU_Service& association, const UID& instance, unsigned short actionTypeID) const {
    UID sopClass;
    return WriteCommand(association, instance, actionTypeID, NServiceCommand::NoDataSet, sopClass);
}

int NActionRQ::Read(const DICOMCommandObject& command, PDU_Service& association,
                    DICOMDataObject& actionInformation) const {
    // Action information is optional: a request without it still returns 1, and actionInformation
    // keeps its previous content.
    return NServiceCommand::ReadRequest(NServiceCommand::Action, command, association, &actionInformation);
}
