/*
 * Answers an N-SET request and reads such an answer. Both ways of writing first ask the deriving
 * service for its SOP class through GetUID, then leave the building and sending to
 * NServiceCommand. The form with an attribute list goes through WriteResponse, the one without
 * through WriteCommand. Nothing is kept between calls.
 */
#include "tagcore/dimse/NSetRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NSetRSP::WriteCommand(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                          unsigned short status, const RWCString& errorComment,
                          const RWTValOrderedVector<MAttributeTag>& offendingElements,
                          unsigned short dataSetType, UID& sopClass) const {
    // Kept apart from the sopClass parameter: service is the class offered as a fallback, while
    // sopClass receives the class the response names, which is the request's own when it holds
    // one.
    UID service;
    const int known = GetUID(service);
    return NServiceCommand::WriteResponseCommand(association, NServiceCommand::Set, known, service, request,
                                                 instance, 0, status, errorComment, offendingElements,
                                                 dataSetType, sopClass);
}

int NSetRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                   DICOMDataObject& attributeList, unsigned short status, const RWCString& errorComment,
                   const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    const int known = GetUID(service);
    // The 0 before status is the type ID, which N-SET lacks. An empty attributeList is allowed and
    // sends no data set.
    return NServiceCommand::WriteResponse(association, NServiceCommand::Set, known, service, request,
                                          instance, 0, status, errorComment, offendingElements,
                                          &attributeList);
}

int NSetRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                   unsigned short status, const RWCString& errorComment,
                   const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    // Only needed to satisfy WriteCommand; the class named in the response is dropped here.
    UID sopClass;
    return WriteCommand(association, request, instance, status, errorComment, offendingElements,
                        NServiceCommand::NoDataSet, sopClass);
}

int NSetRSP::Read(const DICOMCommandObject& command, PDU_Service& association,
                  DICOMDataObject& attributeList) const {
    return NServiceCommand::ReadResponse(NServiceCommand::Set, command, association, &attributeList);
}
