#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-SET request.
class TAGCORE_API NSetRQ {
public:
    NSetRQ() = default;
    NSetRQ(const NSetRQ&) = default;
    NSetRQ& operator=(const NSetRQ&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // Always with the modification list as data set.
    int Write(PDU_Service& association, DICOMDataObject& modificationList, const UID& instance) const;
    // Accepts a received N-SET-RQ and reads its modification list; a request without data set is refused.
    int Read(const DICOMCommandObject& command, PDU_Service& association,
             DICOMDataObject& modificationList) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NSetRQ() = default;
};
