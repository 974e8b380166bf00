/*
 * Answers a received N-ACTION request and accepts such an answer from a peer. Both Write forms
 * need the request command, because the response takes its message ID and, where present, its SOP
 * class from there. The form without a reply goes through WriteCommand; the other lets
 * NServiceCommand send command and reply in turn.
 */
#include "tagcore/dimse/NActionRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NActionRSP::WriteCommand(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                             unsigned short actionTypeID, unsigned short status,
                             const RWCString& errorComment,
                             const RWTValOrderedVector<MAttributeTag>& offendingElements,
                             unsigned short dataSetType, UID& sopClass) const {
    // Kept apart from sopClass: this is the service's own class, while sopClass receives the one
    // put into the response, which is the request's class if it names one.
    UID service;
    const int known = GetUID(service);
    return NServiceCommand::WriteResponseCommand(association, NServiceCommand::Action, known, service,
                                                 request, instance, actionTypeID, status, errorComment,
                                                 offendingElements, dataSetType, sopClass);
}

int NActionRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                      DICOMDataObject& actionReply, unsigned short actionTypeID, unsigned short status,
                      const RWCString& errorComment,
                      const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    const int known = GetUID(service);
    // An empty actionReply is not announced, and the response then consists of the command alone.
    return NServiceCommand::WriteResponse(association, NServiceCommand::Action, known, service, request,
                                          instance, actionTypeID, status, errorComment, offendingElements,
                                          &actionReply);
}

int NActionRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                      unsigned short actionTypeID, unsigned short status, const RWCString& errorComment,
                      const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    // Only satisfies WriteCommand's output parameter; the class used is not reported to the
    // caller.
    UID sopClass;
    return WriteCommand(association, request, instance, actionTypeID, status, errorComment, offendingElements,
                        NServiceCommand::NoDataSet, sopClass);
}

int NActionRSP::Read(const DICOMCommandObject& command, PDU_Service& association,
                     DICOMDataObject& actionReply) const {
    // Returns 1 whatever status the response carries, so the caller has to look at the status in
    // command.
    return NServiceCommand::ReadResponse(NServiceCommand::Action, command, association, &actionReply);
}
