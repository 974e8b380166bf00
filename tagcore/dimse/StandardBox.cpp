/*
 * Performs the N-SET exchange for image and annotation boxes, the only operation these have here.
 * Both directions go through PrintExchange with this object as the message, and the UID comes from
 * the concrete class.
 */
#include "tagcore/dimse/StandardBox.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/PrintExchange.h"

namespace {

// Describes the exchange for error reports: where it happened, the request and response
// operations, a text for each stage that can fail, and the table used for box statuses.
const PrintExchange::Step kSet{"StandardBox",
                               "Write",
                               ErrorDescription::OperationSetRequest,
                               ErrorDescription::OperationSetResponse,
                               "NSetRQ::Write() failed",
                               "PDU::Read() failed",
                               "NSetRSP::Read received unexpected response",
                               PrintExchange::BoxTable};

} // namespace

int StandardBox::GetUID(UID& uid) const {
    return uGetUID(uid);
}

// ReportStatus sends a bad status to the meta object's error handler instead of failing at once.
int StandardBox::Write(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                       AbstractPrintManagementMeta& meta) const {
    return PrintExchange::WriteSet(*this, association, instance, data, meta, &kSet,
                                   PrintExchange::ReportStatus);
}

int StandardBox::Read(PDU_Service& association, const DICOMCommandObject& request,
                      DICOMDataObject& data) const {
    return PrintExchange::ReadSet(*this, association, request, data);
}
