// The four print management meta SOP classes: their image box (and VOI LUT box) messages.

#include "tagcore/dimse/BasicColorPrintManagementMeta.h"
#include "tagcore/dimse/BasicGrayscalePrintManagementMeta.h"
#include "tagcore/dimse/ReferencedColorPrintManagementMeta.h"
#include "tagcore/dimse/ReferencedGrayscalePrintManagementMeta.h"

// Points at a member, so the message lives as long as the meta object and callers must not delete
// it.
StandardBox* BasicGrayscalePrintManagementMeta::GetImageBox() {
    return &itsImageBoxMessage;
}

// Null says that this meta has no VOI LUT box message; AbstractLUTBox::ProtoGen tests for it
// before asking for a UID.
StandardAdvancedBox* BasicGrayscalePrintManagementMeta::GetLUTBox() {
    return nullptr;
}

// Takes the address of a reference, so the result is not null, unlike that of GetLUTBox above.
StandardAdvancedBox* BasicGrayscalePrintManagementMeta::GetPresentationLUTBox() {
    return &GetPresentationLUTBoxMessage();
}

int BasicGrayscalePrintManagementMeta::ReadBox(PDU_Service& association, const DICOMCommandObject& request,
                                               DICOMDataObject& box) {
    return itsImageBoxMessage.Read(association, request, box);
}

// The meta passes itself along because a print exchange needs a meta object while it waits:
// PrintExchange::Run gives it event reports and errors.
int BasicGrayscalePrintManagementMeta::WriteBox(PDU_Service& association, const UID& instance,
                                                DICOMDataObject& box) {
    return itsImageBoxMessage.Write(association, instance, box, *this);
}

StandardBox* BasicColorPrintManagementMeta::GetImageBox() {
    return &itsImageBoxMessage;
}

// Null for the same reason as in the basic grayscale meta: there is no such message to offer.
StandardAdvancedBox* BasicColorPrintManagementMeta::GetLUTBox() {
    return nullptr;
}

int BasicColorPrintManagementMeta::ReadBox(PDU_Service& association, const DICOMCommandObject& request,
                                           DICOMDataObject& box) {
    return itsImageBoxMessage.Read(association, request, box);
}

int BasicColorPrintManagementMeta::WriteBox(PDU_Service& association, const UID& instance,
                                            DICOMDataObject& box) {
    return itsImageBoxMessage.Write(association, instance, box, *this);
}

StandardBox* ReferencedGrayscalePrintManagementMeta::GetImageBox() {
    return &itsImageBoxMessage;
}

// The one meta of these four that returns a VOI LUT box message, again a member that stays owned
// by this object. AbstractLUTBox::ProtoGen can therefore ask it for a SOP class UID.
StandardAdvancedBox* ReferencedGrayscalePrintManagementMeta::GetLUTBox() {
    return &itsLUTBoxMessage;
}

int ReferencedGrayscalePrintManagementMeta::ReadBox(PDU_Service& association,
                                                    const DICOMCommandObject& request, DICOMDataObject& box) {
    return itsImageBoxMessage.Read(association, request, box);
}

// Only the image box message is used here; the VOI LUT box message is reached through GetLUTBox.
int ReferencedGrayscalePrintManagementMeta::WriteBox(PDU_Service& association, const UID& instance,
                                                     DICOMDataObject& box) {
    return itsImageBoxMessage.Write(association, instance, box, *this);
}

StandardBox* ReferencedColorPrintManagementMeta::GetImageBox() {
    return &itsImageBoxMessage;
}

// Unlike its grayscale counterpart, this meta offers no VOI LUT box message, so callers must test
// the pointer.
StandardAdvancedBox* ReferencedColorPrintManagementMeta::GetLUTBox() {
    return nullptr;
}

int ReferencedColorPrintManagementMeta::ReadBox(PDU_Service& association, const DICOMCommandObject& request,
                                                DICOMDataObject& box) {
    return itsImageBoxMessage.Read(association, request, box);
}

int ReferencedColorPrintManagementMeta::WriteBox(PDU_Service& association, const UID& instance,
                                                 DICOMDataObject& box) {
    return itsImageBoxMessage.Write(association, instance, box, *this);
}
