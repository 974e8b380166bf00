/*
 * Answers a received N-EVENT-REPORT request and accepts the answer on the reporting side. The
 * request command has to be at hand when writing, since its message ID links the response to it
 * and its SOP class goes before the one from GetUID. A reply data set, if there is one, follows
 * the command on the same presentation context.
 */
#include "tagcore/dimse/NEventReportRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NEventReportRSP::WriteCommand(PDU_Service& association, const DICOMCommandObject& request,
                                  const UID& instance, unsigned short eventTypeID, unsigned short status,
                                  const RWCString& errorComment,
                                  const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                  unsigned short dataSetType, UID& sopClass) const {
    // A separate object, because sopClass is an output: it receives the class taken from the
    // request, or this one when the request names none.
    UID service;
    const int known = GetUID(service);
    return NServiceCommand::WriteResponseCommand(association, NServiceCommand::EventReport, known, service,
                                                 request, instance, eventTypeID, status, errorComment,
                                                 offendingElements, dataSetType, sopClass);
}

int NEventReportRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                           DICOMDataObject& eventReply, unsigned short eventTypeID, unsigned short status,
                           const RWCString& errorComment,
                           const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    const int known = GetUID(service);
    // The data set type is not chosen here: WriteResponse derives it from whether eventReply has
    // elements.
    return NServiceCommand::WriteResponse(association, NServiceCommand::EventReport, known, service, request,
                                          instance, eventTypeID, status, errorComment, offendingElements,
                                          &eventReply);
}

int NEventReportRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                           unsigned short eventTypeID, unsigned short status, const RWCString& errorComment,
                           const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID sopClass;
    // NoDataSet makes this command the whole message, so nothing may be sent after it as its
    // reply.
    return WriteCommand(association, request, instance, eventTypeID, status, errorComment, offendingElements,
                        NServiceCommand::NoDataSet, sopClass);
}

int NEventReportRSP::Read(const DICOMCommandObject& command, PDU_Service& association,
                          DICOMDataObject& eventReply) const {
    // When the response announces no reply, eventReply keeps what it held, so a reused object can
    // still show an earlier reply.
    return NServiceCommand::ReadResponse(NServiceCommand::EventReport, command, association, &eventReply);
}
