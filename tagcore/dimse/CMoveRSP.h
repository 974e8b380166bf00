/*
 * Declares the C-MOVE response for a service class that derives from it and supplies GetUID. One
 * request may get several responses, each built from that same request, so the caller keeps the
 * request until the final one is written.
 */
#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The C-MOVE response. (0000,1020) goes with a pending status (0xFF00) only; the completed, failed and
// warning counts go together with a pending status or when any of them is not 0.
class TAGCORE_API CMoveRSP {
public:
    CMoveRSP() = default;
    CMoveRSP(const CMoveRSP&) = default;
    CMoveRSP& operator=(const CMoveRSP&) = default;
    virtual ~CMoveRSP();
    virtual int GetUID(UID& uid) const = 0;

    // Sends a response without an identifier, which may be pending or final: unlike the C-FIND
    // response, a pending status is accepted here.
    int Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
              unsigned short remaining, unsigned short completed, unsigned short failed, unsigned short warning,
              const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements) const;
    // Sends the command, then the identifier. A 0 can mean that the command has gone out but the
    // data set has not.
    int Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
              unsigned short remaining, unsigned short completed, unsigned short failed, unsigned short warning,
              const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements,
              DICOMDataObject& identifier) const;
    // Delivers the identifier, if any; the status and the counts stay in the response for the
    // caller to read.
    int Read(const DICOMCommandObject& response, PDU_Service& association, DICOMDataObject& identifier) const;
    // Gives TCNoError, or TCSOPClassNotSupported with the command unchanged.
    TCResultCode BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request, unsigned short status,
                              unsigned short remaining, unsigned short completed, unsigned short failed,
                              unsigned short warning, const RWCString& errorComment,
                              const RWTValOrderedVector<MAttributeTag>& offendingElements,
                              unsigned short dataSetType) const;

protected:
    // Sends the command part for both Write overloads and puts the UID from GetUID into sopClass.
    int WriteCommand(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                     unsigned short remaining, unsigned short completed, unsigned short failed,
                     unsigned short warning, const RWCString& errorComment,
                     const RWTValOrderedVector<MAttributeTag>& offendingElements, unsigned short dataSetType,
                     UID& sopClass) const;
};
