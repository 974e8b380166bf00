#pragma once

#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/BasicGrayscaleImageBox.h"
#include "tagcore/foundation/TagcoreApi.h"

// The basic grayscale print management meta SOP class. Still abstract: the application supplies the handlers.
class TAGCORE_API BasicGrayscalePrintManagementMeta : public AbstractPrintManagementMeta {
public:
    // The BasicGrayscaleImageBox message.
    StandardBox* GetImageBox() override;
    // LUT box: none (null).
    StandardAdvancedBox* GetLUTBox() override;
    // The meta's presentation LUT box message.
    StandardAdvancedBox* GetPresentationLUTBox() override;
    // The image box message's Read, and its Write with this meta object.
    int ReadBox(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& box) override;
    int WriteBox(PDU_Service& association, const UID& instance, DICOMDataObject& box) override;

private:
    BasicGrayscaleImageBox itsImageBoxMessage;
};
