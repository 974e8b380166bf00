#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The response of N-GET, N-SET or N-CREATE (NGetRSP, NSetRSP, NCreateRSP name the three): status, an
// optional attribute list, and the error comment and offending elements when given.
template <NServiceCommand::Service S> class TAGCORE_API NStatusResponse {
public:
    NStatusResponse() = default;
    NStatusResponse(const NStatusResponse&) = default;
    NStatusResponse& operator=(const NStatusResponse&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // Answers the request on the association's current context: the request's SOP class when it holds one,
    // its message ID in (0000,0120); the comment and the offending list only when not empty. With
    // attributeList the data set follows on the same context.
    int Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
              DICOMDataObject& attributeList, unsigned short status,
              const RWCString& errorComment = RWCString(),
              const RWTValOrderedVector<MAttributeTag>& offendingElements =
                  RWTValOrderedVector<MAttributeTag>()) const;
    int Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
              unsigned short status, const RWCString& errorComment = RWCString(),
              const RWTValOrderedVector<MAttributeTag>& offendingElements =
                  RWTValOrderedVector<MAttributeTag>()) const;
    // Accepts a received response of the service (TCCommandNotSupported for another command) and reads its
    // data set, if any.
    int Read(const DICOMCommandObject& command, PDU_Service& association,
             DICOMDataObject& attributeList) const;

protected:
    // Builds and sends the command alone (data set type 0x0101 or 0x0102); sopClass receives the class named.
    int WriteCommand(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                     unsigned short status, const RWCString& errorComment,
                     const RWTValOrderedVector<MAttributeTag>& offendingElements, unsigned short dataSetType,
                     UID& sopClass) const;

    // Not deleted through this class: the deriving service owns the object.
    ~NStatusResponse() = default;
};

extern template class NStatusResponse<NServiceCommand::Get>;
extern template class NStatusResponse<NServiceCommand::Set>;
extern template class NStatusResponse<NServiceCommand::Create>;
