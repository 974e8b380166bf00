/*
 * Implements the responses of N-EVENT-REPORT and N-ACTION, which carry a type ID beside the
 * status. The received request is passed along with each write, because the answer takes its
 * message ID and, when present, its SOP class from there. Writes with a reply go through
 * WriteResponse and those without through WriteCommand; reading hands S and the command to
 * ReadResponse.
 */
#include "tagcore/dimse/NTypedResponse.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"

template <NServiceCommand::Service S>
int NTypedResponse<S>::WriteCommand(PDU_Service& association, const DICOMCommandObject& request,
                                    const UID& instance, unsigned short typeID, unsigned short status,
                                    const RWCString& errorComment,
                                    const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                    unsigned short dataSetType, UID& sopClass) const {
    UID service;
    const int known = GetUID(service);
    // S also settles the command field: for Action it is 0x0130 with ResponseBit 0x8000 added,
    // giving 0x8130. The UID in service is used only when the request holds no SOP class, and
    // sopClass tells the caller which one was named.
    return NServiceCommand::WriteResponseCommand(association, S, known, service, request, instance, typeID,
                                                 status, errorComment, offendingElements, dataSetType,
                                                 sopClass);
}

template <NServiceCommand::Service S>
int NTypedResponse<S>::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                             DICOMDataObject& reply, unsigned short typeID, unsigned short status,
                             const RWCString& errorComment,
                             const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    const int known = GetUID(service);
    // typeID comes before status here and in the public overloads; both are unsigned short, so the
    // compiler would not notice an exchange. An empty reply sends the command without a data set.
    return NServiceCommand::WriteResponse(association, S, known, service, request, instance, typeID, status,
                                          errorComment, offendingElements, &reply);
}

template <NServiceCommand::Service S>
int NTypedResponse<S>::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                             unsigned short typeID, unsigned short status, const RWCString& errorComment,
                             const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID sopClass;
    return WriteCommand(association, request, instance, typeID, status, errorComment, offendingElements,
                        NServiceCommand::NoDataSet, sopClass);
}

template <NServiceCommand::Service S>
int NTypedResponse<S>::Read(const DICOMCommandObject& command, PDU_Service& association,
                            DICOMDataObject& reply) const {
    // GetUID is not consulted: a command field other than the response field of S gives
    // TCCommandNotSupported.
    return NServiceCommand::ReadResponse(S, command, association, &reply);
}

// These two match the extern template declarations that keep other source files from instantiating
// the class themselves.
template class NTypedResponse<NServiceCommand::EventReport>;
template class NTypedResponse<NServiceCommand::Action>;
