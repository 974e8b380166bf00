#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class PDU_Service;
class UID;

// The N-EVENT-REPORT request.
class TAGCORE_API NEventReportRQ {
public:
    NEventReportRQ() = default;
    NEventReportRQ(const NEventReportRQ&) = default;
    NEventReportRQ& operator=(const NEventReportRQ&) = default;
    // The SOP class of the deriving service; nonzero when it is supported.
    virtual int GetUID(UID& uid) const = 0;

    // With the event information as data set.
    int Write(PDU_Service& association, DICOMDataObject& eventInformation, const UID& instance,
              unsigned short eventTypeID) const;
    int Write(PDU_Service& association, const UID& instance, unsigned short eventTypeID) const;
    // Accepts a received N-EVENT-REPORT-RQ (0 without a code for another command) and reads its data set.
    int Read(const DICOMCommandObject& command, PDU_Service& association,
             DICOMDataObject& eventInformation) const;

protected:
    // Not deleted through this class: the deriving service owns the object.
    ~NEventReportRQ() = default;
    // Builds and sends the command alone (data set type 0x0101 or 0x0102); sopClass receives the class used.
    int WriteCommand(PDU_Service& association, const UID& instance, unsigned short eventTypeID,
                     unsigned short dataSetType, UID& sopClass) const;
};
