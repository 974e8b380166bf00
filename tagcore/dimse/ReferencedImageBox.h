/*
 * Gives the N-SET exchange of StandardBox the UID of one image box class.
 */
#pragma once

#include "tagcore/dimse/StandardBox.h"
#include "tagcore/foundation/TagcoreApi.h"

// The SOP class "1.2.840.10008.5.1.1.4.2".
class TAGCORE_API ReferencedImageBox : public StandardBox {
public:
    int uGetUID(UID& uid) const override;
    // Hides the base method of the same signature and passes the call straight on; the exchange
    // logic stays in StandardBox.
    int Write(PDU_Service& association, const UID& instance, DICOMDataObject& data,
              AbstractPrintManagementMeta& meta) const {
        return StandardBox::Write(association, instance, data, meta);
    }
    int Read(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const {
        return StandardBox::Read(association, request, data);
    }
};
