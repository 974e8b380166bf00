#pragma once

#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The request of N-EVENT-REPORT or N-ACTION (NEventReportRQ, NActionRQ name the two): an event or action
// type, with or without a data set.
template <NServiceCommand::Service S> class TAGCORE_API NTypedRequest {
public:
    NTypedRequest() = default;
    NTypedRequest(const NTypedRequest&) = default;
    NTypedRequest& operator=(const NTypedRequest&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // With information as data set.
    int Write(PDU_Service& association, DICOMDataObject& information, const UID& instance,
              unsigned short typeID) const;
    int Write(PDU_Service& association, const UID& instance, unsigned short typeID) const;
    // Accepts a received request of the service (0 without a code for another command) and reads its data
    // set, if any.
    int Read(const DICOMCommandObject& command, PDU_Service& association, DICOMDataObject& information) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NTypedRequest() = default;
    // Builds and sends the command alone (data set type 0x0101 or 0x0102); sopClass receives the class used.
    int WriteCommand(PDU_Service& association, const UID& instance, unsigned short typeID,
                     unsigned short dataSetType, UID& sopClass) const;
};

extern template class NTypedRequest<NServiceCommand::EventReport>;
extern template class NTypedRequest<NServiceCommand::Action>;
