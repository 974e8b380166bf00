#pragma once

#include "tagcore/dimse/NSetRQ.h"
#include "tagcore/dimse/NSetRSP.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// The image and annotation box SOP classes: N-SET as requester (waiting for the response, handing on the
// printer's event reports, reporting a failure to the meta object's error handler) and as provider.
class TAGCORE_API StandardBox : public NSetRQ, public NSetRSP {
public:
    StandardBox() = default;
    StandardBox(const StandardBox&) = default;
    StandardBox& operator=(const StandardBox&) = default;
    int GetUID(UID& uid) const override;
    virtual int uGetUID(UID& uid) const = 0;

    // N-SET with data; data receives the response's attributes.
    int Write(PDU_Service& association, const UID& instance, DICOMDataObject& data,
              AbstractPrintManagementMeta& meta) const;
    // A received N-SET of this class: data (emptied first) receives the modification list; answered with
    // Success.
    int Read(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;

protected:
    ~StandardBox() = default;
};
