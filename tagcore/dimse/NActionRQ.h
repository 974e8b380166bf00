#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-ACTION request.
class TAGCORE_API NActionRQ {
public:
    NActionRQ() = default;
    NActionRQ(const NActionRQ&) = default;
    NActionRQ& operator=(const NActionRQ&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // With the action information as data set.
    int Write(PDU_Service& association, DICOMDataObject& actionInformation, const UID& instance,
              unsigned short actionTypeID) const;
    int Write(PDU_Service& association, const UID& instance, unsigned short actionTypeID) const;
    // Accepts a received N-ACTION-RQ and reads its data set, if any.
    int Read(const DICOMCommandObject& command, PDU_Service& association,
             DICOMDataObject& actionInformation) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NActionRQ() = default;
    // Builds and sends the command alone (data set type 0x0101 or 0x0102); sopClass receives the class used.
    int WriteCommand(PDU_Service& association, const UID& instance, unsigned short actionTypeID,
                     unsigned short dataSetType, UID& sopClass) const;
};
