#pragma once

#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The C-FIND request.
class TAGCORE_API CFindRQ {
public:
    CFindRQ() = default;
    CFindRQ(const CFindRQ&) = default;
    CFindRQ& operator=(const CFindRQ&) = default;
    virtual ~CFindRQ();
    virtual int GetUID(UID& uid) const = 0;

    // Sends the command and the identifier on the context accepted for the SOP class.
    int Write(PDU_Service& association, DICOMDataObject& identifier) const;
    // Reads the identifier of a received C-FIND-RQ.
    int Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& identifier) const;
    TCResultCode BuildCommand(DICOMCommandObject& command) const;
};
