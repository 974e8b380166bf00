#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-DELETE request.
class TAGCORE_API NDeleteRQ {
public:
    NDeleteRQ() = default;
    NDeleteRQ(const NDeleteRQ&) = default;
    NDeleteRQ& operator=(const NDeleteRQ&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // Never with a data set.
    int Write(PDU_Service& association, const UID& instance) const;
    // Accepts a received N-DELETE-RQ; one that announces a data set is refused (TCUnexpectedDataSet).
    int Read(const DICOMCommandObject& command, PDU_Service& association) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NDeleteRQ() = default;
};
