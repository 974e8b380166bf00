/*
 * Runs N-CREATE, N-SET and N-DELETE for the LUT and overlay boxes by handing the object itself to
 * PrintExchange, which does the exchange. The concrete class contributes only its UID, through
 * uGetUID. The Write methods act as requester and need the meta object; the Read methods act as
 * provider and do without it.
 */
#include "tagcore/dimse/StandardAdvancedBox.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/PrintExchange.h"

int StandardAdvancedBox::GetUID(UID& uid) const {
    return uGetUID(uid);
}

// The null step means no error report is described for this exchange, unlike in StandardFilm and
// StandardBox. FailOnStatus makes a warning status fail the create as well.
int StandardAdvancedBox::WriteCreate(PDU_Service& association, UID& instance, DICOMDataObject& data,
                                     AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteCreate(*this, association, instance, data, meta, nullptr,
                                      PrintExchange::FailOnStatus);
}

int StandardAdvancedBox::WriteSet(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                                  AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteSet(*this, association, instance, data, meta, nullptr,
                                   PrintExchange::FailOnStatus);
}

// Takes no status policy, because a delete judges status by its own rule: a warning still counts
// as success.
int StandardAdvancedBox::WriteDelete(PDU_Service& association, const UID& instance,
                                     AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteDelete(*this, association, instance, meta, nullptr);
}

int StandardAdvancedBox::ReadCreate(PDU_Service& association, const DICOMCommandObject& request,
                                    DICOMDataObject& data) const {
    return PrintExchange::ReadCreate(*this, association, request, data);
}

int StandardAdvancedBox::ReadSet(PDU_Service& association, const DICOMCommandObject& request,
                                 DICOMDataObject& data) const {
    return PrintExchange::ReadSet(*this, association, request, data);
}

int StandardAdvancedBox::ReadDelete(PDU_Service& association, const DICOMCommandObject& request) const {
    return PrintExchange::ReadDelete(*this, association, request);
}
