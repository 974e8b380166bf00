/*
 * Declares the C-MOVE request for a service class that derives from it and supplies GetUID.
 */
#pragma once

#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class AETitle;
class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The C-MOVE request.
class TAGCORE_API CMoveRQ {
public:
    CMoveRQ() = default;
    CMoveRQ(const CMoveRQ&) = default;
    CMoveRQ& operator=(const CMoveRQ&) = default;
    virtual ~CMoveRQ();
    virtual int GetUID(UID& uid) const = 0;

    int Write(PDU_Service& association, DICOMDataObject& identifier, const AETitle& moveDestination) const;
    // Delivers the identifier only; the move destination stays in the request, where the caller
    // has to look it up.
    int Read(const DICOMCommandObject& request, PDU_Service& association, DICOMDataObject& identifier) const;
    TCResultCode BuildCommand(DICOMCommandObject& command, const AETitle& moveDestination) const;
};
