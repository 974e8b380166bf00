#pragma once

#include "tagcore/dimse/NCreateRQ.h"
#include "tagcore/dimse/NCreateRSP.h"
#include "tagcore/dimse/NDeleteRQ.h"
#include "tagcore/dimse/NDeleteRSP.h"
#include "tagcore/dimse/NSetRQ.h"
#include "tagcore/dimse/NSetRSP.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// The LUT and overlay box SOP classes: create, set and delete as requester (without error reports: any
// status but Success fails a create or set; a failure status fails a delete, a warning does not) and as
// provider.
class TAGCORE_API StandardAdvancedBox : public NSetRQ,
                                        public NSetRSP,
                                        public NCreateRQ,
                                        public NCreateRSP,
                                        public NDeleteRQ,
                                        public NDeleteRSP {
public:
    StandardAdvancedBox() = default;
    StandardAdvancedBox(const StandardAdvancedBox&) = default;
    StandardAdvancedBox& operator=(const StandardAdvancedBox&) = default;
    int GetUID(UID& uid) const override;
    virtual int uGetUID(UID& uid) const = 0;

    // instance may be empty and receives the response's (0000,1000).
    int WriteCreate(PDU_Service& association, UID& instance, DICOMDataObject& data,
                    AbstractPrintManagementMeta& meta) const;
    int WriteSet(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                 AbstractPrintManagementMeta& meta) const;
    int WriteDelete(PDU_Service& association, const UID& instance, AbstractPrintManagementMeta& meta) const;

    int ReadCreate(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;
    int ReadSet(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;
    int ReadDelete(PDU_Service& association, const DICOMCommandObject& request) const;

protected:
    ~StandardAdvancedBox() = default;
};
