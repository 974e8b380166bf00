/*
 * Implements the requests that carry an event or action type, for N-EVENT-REPORT and N-ACTION.
 * Each write asks the deriving service for its SOP class and passes it with S and the type ID to
 * NServiceCommand, which builds and sends the message.
 */
#include "tagcore/dimse/NTypedRequest.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"

template <NServiceCommand::Service S>
int NTypedRequest<S>::WriteCommand(PDU_Service& association, const UID& instance, unsigned short typeID,
                                   unsigned short dataSetType, UID& sopClass) const {
    // The caller's sopClass is filled directly by GetUID, so it is set before sending is tried. If
    // known is 0, the request fails with TCSOPClassNotSupported and uses up no message ID.
    const int known = GetUID(sopClass);
    return NServiceCommand::WriteRequestCommand(association, S, known, sopClass, instance, typeID,
                                                dataSetType, nullptr);
}

template <NServiceCommand::Service S>
int NTypedRequest<S>::Write(PDU_Service& association, DICOMDataObject& information, const UID& instance,
                            unsigned short typeID) const {
    UID sopClass;
    const int known = GetUID(sopClass);
    return NServiceCommand::WriteRequest(association, S, known, sopClass, instance, typeID, &information,
                                         nullptr);
}

template <NServiceCommand::Service S>
int NTypedRequest<S>::Write(PDU_Service& association, const UID& instance, unsigned short typeID) const {
    UID sopClass;
    // NoDataSet (0x0101) tells the peer that nothing follows, and lets the PDU be closed right
    // after the command.
    return WriteCommand(association, instance, typeID, NServiceCommand::NoDataSet, sopClass);
}

template <NServiceCommand::Service S>
int NTypedRequest<S>::Read(const DICOMCommandObject& command, PDU_Service& association,
                           DICOMDataObject& information) const {
    return NServiceCommand::ReadRequest(S, command, association, &information);
}

template class NTypedRequest<NServiceCommand::EventReport>;
template class NTypedRequest<NServiceCommand::Action>;
