#pragma once

#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/ReferencedImageBox.h"
#include "tagcore/dimse/VOILUTBox.h"
#include "tagcore/foundation/TagcoreApi.h"

// The referenced grayscale print management meta SOP class. Still abstract: the application supplies the
// handlers.
class TAGCORE_API ReferencedGrayscalePrintManagementMeta : public AbstractPrintManagementMeta {
public:
    // The ReferencedImageBox message.
    StandardBox* GetImageBox() override;
    // LUT box: its VOI LUT box message.
    StandardAdvancedBox* GetLUTBox() override;
    // The image box message's Read, and its Write with this meta object.
    int ReadBox(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& box) override;
    int WriteBox(PDU_Service& association, const UID& instance, DICOMDataObject& box) override;

private:
    ReferencedImageBox itsImageBoxMessage;
    VOILUTBox itsLUTBoxMessage;
};
