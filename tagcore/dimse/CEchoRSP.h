#pragma once

#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class PDU_Service;
class UID;

// The C-ECHO response.
class TAGCORE_API CEchoRSP {
public:
    CEchoRSP() = default;
    CEchoRSP(const CEchoRSP&) = default;
    CEchoRSP& operator=(const CEchoRSP&) = default;
    virtual ~CEchoRSP();
    virtual int GetUID(UID& uid) const = 0;

    // Answers the request with the status on the association's current context.
    int Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status) const;
    // 1 when the command is a C-ECHO-RSP; nothing else of it is examined.
    int Read(const DICOMCommandObject& command) const;
    TCResultCode BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request,
                              unsigned short status) const;
};
