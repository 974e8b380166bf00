/*
 * Declares the response side of C-FIND for a service class that derives from it and supplies
 * GetUID. A query is answered by calling the Write with an identifier once per match, then the
 * Write without one to close it.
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

// The C-FIND response, with an identifier (pending matches) or without (final).
class TAGCORE_API CFindRSP {
public:
    CFindRSP() = default;
    CFindRSP(const CFindRSP&) = default;
    CFindRSP& operator=(const CFindRSP&) = default;
    virtual ~CFindRSP();
    virtual int GetUID(UID& uid) const = 0;

    // Returns 1 when both command and identifier were written, 0 when either failed. The status is
    // not checked against the presence of the identifier.
    int Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
              const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements,
              DICOMDataObject& identifier) const;
    // Without an identifier; a pending status (0xFF00, 0xFF01) is refused with result 7.
    int Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
              const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements) const;
    // Checks the command and reads the identifier when one follows.
    int Read(const DICOMCommandObject& response, PDU_Service& association, DICOMDataObject& identifier) const;
    // Fills the command without sending it. The caller must pass a dataSetType that matches what
    // it will send afterwards.
    TCResultCode BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request, unsigned short status,
                              const RWCString& errorComment,
                              const RWTValOrderedVector<MAttributeTag>& offendingElements,
                              unsigned short dataSetType) const;

protected:
    // Shared by both Write overloads; sopClass is an output, filled from GetUID.
    int WriteCommand(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                     const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements,
                     unsigned short dataSetType, UID& sopClass) const;
};
