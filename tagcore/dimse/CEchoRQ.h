#pragma once

#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class PDU_Service;
class UID;

// The C-ECHO request. A service class derives from it and supplies the SOP class through GetUID.
class TAGCORE_API CEchoRQ {
public:
    CEchoRQ() = default;
    CEchoRQ(const CEchoRQ&) = default;
    CEchoRQ& operator=(const CEchoRQ&) = default;
    virtual ~CEchoRQ();
    // The affected SOP Class UID: 1 with the UID, 0 when the service has none.
    virtual int GetUID(UID& uid) const = 0;

    // Sends a C-ECHO-RQ on the context accepted for the SOP class. 1 when sent; 0 with the
    // association's result code (53 when GetUID gives 0).
    int Write(PDU_Service& association) const;
    // 1 when the command is a C-ECHO-RQ.
    int Read(const DICOMCommandObject& command) const;
    // Fills the command without sending it: TCNoError, or the code that Write would set.
    TCResultCode BuildCommand(DICOMCommandObject& command) const;
};
