#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-DELETE response.
class TAGCORE_API NDeleteRSP {
public:
    NDeleteRSP() = default;
    NDeleteRSP(const NDeleteRSP&) = default;
    NDeleteRSP& operator=(const NDeleteRSP&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // Answers the request on the association's current context; never with a data set.
    int Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
              unsigned short status, const RWCString& errorComment = RWCString(),
              const RWTValOrderedVector<MAttributeTag>& offendingElements =
                  RWTValOrderedVector<MAttributeTag>()) const;
    // Accepts a received N-DELETE-RSP (TCCommandNotSupported for another command); one that announces a data
    // set is refused (TCUnexpectedDataSet).
    int Read(const DICOMCommandObject& command, PDU_Service& association) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NDeleteRSP() = default;
};
