/*
 * Answers an N-GET request with the attributes asked for, and accepts such an answer. Writing
 * needs the request command for its message ID and SOP class; NServiceCommand builds the command
 * and sends the attribute list after it. Reading begins with a response command that the caller
 * has already received.
 */
#include "tagcore/dimse/NGetRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NGetRSP::WriteCommand(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                          unsigned short status, const RWCString& errorComment,
                          const RWTValOrderedVector<MAttributeTag>& offendingElements,
                          unsigned short dataSetType, UID& sopClass) const {
    // The class of this service, used when the request has none; the class finally written comes
    // back in sopClass.
    UID service;
    const int known = GetUID(service);
    // The 0 is the type ID, which the Get row leaves out of the command.
    return NServiceCommand::WriteResponseCommand(association, NServiceCommand::Get, known, service, request,
                                                 instance, 0, status, errorComment, offendingElements,
                                                 dataSetType, sopClass);
}

int NGetRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                   DICOMDataObject& attributeList, unsigned short status, const RWCString& errorComment,
                   const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    const int known = GetUID(service);
    // If attributeList has no elements, the response announces no data set and ends with the
    // command.
    return NServiceCommand::WriteResponse(association, NServiceCommand::Get, known, service, request,
                                          instance, 0, status, errorComment, offendingElements,
                                          &attributeList);
}

int NGetRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                   unsigned short status, const RWCString& errorComment,
                   const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID sopClass;
    // Suits a failure status, where there are no attributes to return.
    return WriteCommand(association, request, instance, status, errorComment, offendingElements,
                        NServiceCommand::NoDataSet, sopClass);
}

int NGetRSP::Read(const DICOMCommandObject& command, PDU_Service& association,
                  DICOMDataObject& attributeList) const {
    // The attribute list is emptied only when the response announces a data set; without one it
    // stays as it was and the result is 1.
    return NServiceCommand::ReadResponse(NServiceCommand::Get, command, association, &attributeList);
}
