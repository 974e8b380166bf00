#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class PDU_Service;
class UID;

// The C-STORE response.
class TAGCORE_API CStoreRSP {
public:
    CStoreRSP() = default;
    CStoreRSP(const CStoreRSP&) = default;
    CStoreRSP& operator=(const CStoreRSP&) = default;
    virtual ~CStoreRSP();
    virtual int GetUID(UID& uid) const = 0;

    // Answers the request on the association's current context. Without a service UID the request's
    // SOP class is answered (42 when it has none).
    int Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
              const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements) const;
    // 1 when the command is a C-STORE-RSP; neither its message ID nor its status is examined.
    int Read(const DICOMCommandObject& command) const;
    TCResultCode BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request, unsigned short status,
                              const RWCString& errorComment,
                              const RWTValOrderedVector<MAttributeTag>& offendingElements) const;
};
