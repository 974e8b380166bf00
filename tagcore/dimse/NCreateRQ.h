#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-CREATE request.
class TAGCORE_API NCreateRQ {
public:
    NCreateRQ() = default;
    NCreateRQ(const NCreateRQ&) = default;
    NCreateRQ& operator=(const NCreateRQ&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // With the attribute list as data set; an empty instance leaves (0000,1000) out (the provider assigns
    // it).
    int Write(PDU_Service& association, DICOMDataObject& attributeList, const UID& instance) const;
    int Write(PDU_Service& association, const UID& instance) const;
    // Accepts a received N-CREATE-RQ and reads its attribute list; a request without data set is refused.
    int Read(const DICOMCommandObject& command, PDU_Service& association,
             DICOMDataObject& attributeList) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NCreateRQ() = default;
    // Builds and sends the command alone (data set type 0x0101 or 0x0102); sopClass receives the class used.
    int WriteCommand(PDU_Service& association, const UID& instance, unsigned short dataSetType,
                     UID& sopClass) const;
};
