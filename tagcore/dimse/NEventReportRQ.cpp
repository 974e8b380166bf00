/*
 * Sends and accepts N-EVENT-REPORT requests: GetUID supplies the SOP class, the caller the
 * instance and event type, and NServiceCommand builds and transfers the message. When reading, the
 * command has already been taken from the association and only the event information is still to
 * come.
 */
#include "tagcore/dimse/NEventReportRQ.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NEventReportRQ::WriteCommand(PDU_Service& association, const UID& instance, unsigned short eventTypeID,
                                 unsigned short dataSetType, UID& sopClass) const {
    // One call gives both the class and the permission to send it: with zero, WriteRequestCommand
    // sets TCSOPClassNotSupported on the association and returns 0.
    const int known = GetUID(sopClass);
    return NServiceCommand::WriteRequestCommand(association, NServiceCommand::EventReport, known, sopClass,
                                                instance, eventTypeID, dataSetType, nullptr);
}

int NEventReportRQ::Write(PDU_Service& association, DICOMDataObject& eventInformation, const UID& instance,
                          unsigned short eventTypeID) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    // The event information is sent as a second step, and only if the command was written and the
    // object has elements.
    return NServiceCommand::WriteRequest(association, NServiceCommand::EventReport, known, sopClass, instance,
                                         eventTypeID, &eventInformation, nullptr);
}

int NEventReportRQ::Write(PDU_Service& association, const UID& instance, unsigned short eventTypeID) const {
    UID sopClass;
    return WriteCommand(association, instance, eventTypeID, NServiceCommand::NoDataSet, sopClass);
}

int NEventReportRQ::Read(const DICOMCommandObject& command, PDU_Service& association,
                         DICOMDataObject& eventInformation) const {
    // A report without event information is accepted too; eventInformation is then not emptied.
    return NServiceCommand::ReadRequest(NServiceCommand::EventReport, command, association,
                                        &eventInformation);
}
