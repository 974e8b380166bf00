#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-GET request.
class TAGCORE_API NGetRQ {
public:
    NGetRQ() = default;
    NGetRQ(const NGetRQ&) = default;
    NGetRQ& operator=(const NGetRQ&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // The tags of the elements of attributes (group lengths left out) form the identifier list; no data
    // set is sent.
    int Write(PDU_Service& association, DICOMDataObject& attributes, const UID& instance) const;
    // Accepts a received N-GET-RQ: the listed tags become elements without value in attributes (left as
    // they are when the request has no list).
    int Read(const DICOMCommandObject& command, PDU_Service& association, DICOMDataObject& attributes) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NGetRQ() = default;
};
