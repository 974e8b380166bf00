#pragma once

#include "tagcore/dimse/CEchoRQ.h"
#include "tagcore/dimse/CEchoRSP.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class PDU_Service;
class UID;

// The Verification SOP class (C-ECHO) on both sides of an association.
//
//   Verification echo;
//   if (!echo.Write(association)) ... association.GetResultCode() ...
class TAGCORE_API Verification : public CEchoRQ, public CEchoRSP {
public:
    Verification() = default;
    Verification(const Verification&) = default;
    Verification& operator=(const Verification&) = default;
    ~Verification() override;
    // "1.2.840.10008.1.1"; 1.
    int GetUID(UID& uid) const override;

    // Sends a C-ECHO-RQ and reads the answer: 1 when a C-ECHO-RSP came back, whatever its status.
    int Write(PDU_Service& association) const;
    // Handles a received command: a C-ECHO-RQ is answered with Success (the write's result), a C-ECHO-RSP
    // is taken without answer (1). A command of another SOP class or kind is refused (0) and not answered.
    int Read(PDU_Service& association, const DICOMCommandObject& command) const;
};
