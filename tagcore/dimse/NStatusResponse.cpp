/*
 * Implements the responses that carry a status and perhaps an attribute list, but no event or
 * action type. The template argument S travels to NServiceCommand as the service, so one body
 * serves N-GET, N-SET and N-CREATE. Writing first obtains the SOP class from the deriving service
 * through GetUID; reading needs only S and the received command. The instantiations at the end
 * make the bodies available to other source files.
 */
#include "tagcore/dimse/NStatusResponse.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"

template <NServiceCommand::Service S>
int NStatusResponse<S>::WriteCommand(PDU_Service& association, const DICOMCommandObject& request,
                                     const UID& instance, unsigned short status,
                                     const RWCString& errorComment,
                                     const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                     unsigned short dataSetType, UID& sopClass) const {
    UID service;
    // GetUID has to run first because it fills service; its result is passed on untested, so
    // support for the class is judged in NServiceCommand.
    const int known = GetUID(service);
    return NServiceCommand::WriteResponseCommand(association, S, known, service, request, instance, 0, status,
                                                 errorComment, offendingElements, dataSetType, sopClass);
}

template <NServiceCommand::Service S>
int NStatusResponse<S>::Write(PDU_Service& association, const DICOMCommandObject& request,
                              const UID& instance, DICOMDataObject& attributeList, unsigned short status,
                              const RWCString& errorComment,
                              const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID service;
    const int known = GetUID(service);
    // The literal 0 sits in the type ID position, directly before status. Both are unsigned short,
    // so swapping them would still compile.
    return NServiceCommand::WriteResponse(association, S, known, service, request, instance, 0, status,
                                          errorComment, offendingElements, &attributeList);
}

template <NServiceCommand::Service S>
int NStatusResponse<S>::Write(PDU_Service& association, const DICOMCommandObject& request,
                              const UID& instance, unsigned short status, const RWCString& errorComment,
                              const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    // Receives the SOP class the response names, which this overload does not report to its
    // caller.
    UID sopClass;
    return WriteCommand(association, request, instance, status, errorComment, offendingElements,
                        NServiceCommand::NoDataSet, sopClass);
}

template <NServiceCommand::Service S>
int NStatusResponse<S>::Read(const DICOMCommandObject& command, PDU_Service& association,
                             DICOMDataObject& attributeList) const {
    return NServiceCommand::ReadResponse(S, command, association, &attributeList);
}

// The header declares these same three as extern templates, so users of the class link against the
// code generated here. A further service needs a line in both places.
template class NStatusResponse<NServiceCommand::Get>;
template class NStatusResponse<NServiceCommand::Set>;
template class NStatusResponse<NServiceCommand::Create>;
