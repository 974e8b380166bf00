/*
 * Runs the requester's half of a print request and interprets the status that comes back. Run
 * sends through a callback, then reads commands until the accept callback takes one, passing the
 * others to the meta object's ReadEventReport. The accepted response's status is judged by the
 * chosen rule, with IsFailureStatus picking out failures and DescribeStatus supplying error type
 * and text from constant tables. Identify serves the receiving side, checking a request's SOP
 * class before it hands out the instance UID. No state is kept between calls; the response object
 * belongs to the caller.
 */
#include "tagcore/dimse/PrintExchange.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/foundation/DICOMObjectDumper.h"
#include "tagcore/network/PDU_Service.h"

namespace {

struct StatusRow {
    unsigned short status;
    ErrorDescription::ErrorType type;
    const char* message;
};

constexpr ErrorDescription::ErrorType kWarning = ErrorDescription::ErrorWarningStatus;
constexpr ErrorDescription::ErrorType kFailure = ErrorDescription::ErrorFailureStatus;

// The row with the null message ends the scan in DescribeStatus, so it must stay last and every
// other row needs a text.
const StatusRow kCreate[] = {
    {0x0106, kFailure, "Invalid Attribute Value or Memory Requested Unavailable"},
    {0x0107, kWarning, "Attribute(s) Not Recognized in Context of this SOP Class"},
    {0x0110, kFailure, "Cannot decode DIMSE Attribute"},
    {0x0111, kFailure, "Specified SOP Instance UID already in use"},
    {0x0117, kFailure, "Invalid SOP Instance UID syntax"},
    {0x0120, kFailure, "Mandatory Attribute Missing"},
    {0x0121, kFailure, "Mandatory Attribute was given, but had no value"},
    {0x0213, kFailure, "Resource Limitation: Can't Create Session or Film"},
    {0xB600, kWarning, "Memory Allocation Not Supported"},
    {0, ErrorDescription::ErrorNone, nullptr},
};

// Unlike kCreate, this table knows 0x0112 (no such instance) but neither 0x0111 nor 0x0213.
const StatusRow kSet[] = {
    {0x0106, kFailure, "Invalid Attribute Value or Memory Requested Unavailable"},
    {0x0107, kWarning, "Attribute(s) Not Recognized in Context of this SOP Class"},
    {0x0110, kFailure, "Cannot decode DIMSE Attribute"},
    {0x0112, kFailure, "Specified SOP Instance does not exist"},
    {0x0117, kFailure, "Invalid SOP Instance UID syntax"},
    {0x0120, kFailure, "Mandatory Attribute Missing"},
    {0x0121, kFailure, "Mandatory Attribute was given, but had no value"},
    {0xB600, kWarning, "Memory Allocation Not Supported"},
    {0, ErrorDescription::ErrorNone, nullptr},
};

const StatusRow kAction[] = {
    {0x0106, kFailure, "Invalid Attribute"},
    {0x0213, kFailure, "Requested Resource Temporarily Unavailable"},
    {0xB600, kWarning, "Memory Allocation Not Supported"},
    {0xB601, kWarning, "Film Session Printing(Collation) Not Supported"},
    {0xB602, kWarning, "Film Session Contains No Images(Empty Page)"},
    {0xB603, kWarning, "Film Session Contains No Images(Empty Page)"},
    {0xC600, kFailure, "Film Session Contains No Film Instances"},
    {0xC601, kFailure, "Print Queue Full"},
    {0xC603, kFailure, "Specified Magnification Produces Image Size Larger Than Image Box Size"},
    {0xC604, kFailure, "Multiple Images Assigned to Image Position(Image Collision)"},
    {0, ErrorDescription::ErrorNone, nullptr},
};

const StatusRow kBox[] = {
    {0x0106, kFailure, "Invalid Attribute or Memory Requested Unavailable"},
    {0x0213, kFailure, "Requested Memory Allocation Temporarily Unavailable"},
    {0xC605, kFailure, "Insufficient memory in printer to store image"},
    {0xC606, kFailure, "More than one VOI LUT Box contained in the image"},
    {0, ErrorDescription::ErrorNone, nullptr},
};

} // namespace

const char* PrintExchange::DescribeStatus(StatusTable table, unsigned short status,
                                          ErrorDescription::ErrorType& type) {
    // Handled before the rows are chosen, because GeneralTable has none and would otherwise fall
    // through to kBox.
    if (table == GeneralTable) {
        type = IsFailureStatus(status) ? kFailure : ErrorDescription::ErrorUnknownStatus;
        return DICOMObjectDumper::StatusText(status);
    }
    const StatusRow* rows = table == CreateTable   ? kCreate
                            : table == SetTable    ? kSet
                            : table == ActionTable ? kAction
                                                   : kBox;
    // 0x0111 is a failure under CreateTable, but under SetTable the scan reaches the end row and
    // the status counts as unknown.
    for (; rows->message; ++rows) {
        if (rows->status == status) {
            type = rows->type;
            return rows->message;
        }
    }
    type = ErrorDescription::ErrorUnknownStatus;
    return "Unknown Status Returned";
}

int PrintExchange::Run(PDU_Service& association, AbstractPrintManagementMeta& meta, const Step* step,
                       StatusRule rule, const std::function<int()>& send,
                       const std::function<int(const DICOMCommandObject&)>& accept,
                       const std::function<void()>& beforeRead, DICOMCommandObject& response,
                       const std::function<const DICOMObject*()>& responseData) {
    // Dereferences step, so callers test it first. Without a received response the handler gets
    // null for both command and data set, as their contents would mean nothing.
    auto report = [&](ErrorDescription::Operation operation, ErrorDescription::ErrorType type,
                      const char* message, unsigned short status, bool received) {
        const ErrorDescription description("PrintExchange.cpp", __LINE__, step->className, step->method,
                                           message, type, operation, status, received ? &response : nullptr,
                                           received ? responseData() : nullptr);
        return meta.HandleError(description);
    };
    if (!send()) {
        if (step)
            report(step->requestOperation, ErrorDescription::ErrorWriteFailed, step->notSent, 0, false);
        return 0;
    }
    for (;;) {
        // Must follow send: WriteCreate and WriteSet use one data object for both the request's
        // attributes and the response's, and their beforeRead empties it.
        beforeRead();
        // The same object is reused on every pass, so the previous command's elements have to go
        // first. DICOM command sets are always little endian, whatever the data set uses.
        response.Reset();
        response.SetEndian(TCEndian::LittleEndian);
        if (!association.ReadCommand(response)) {
            if (step)
                report(ErrorDescription::OperationReadCommand, ErrorDescription::ErrorReadFailed,
                       step->readFailed, 0, false);
            return 0;
        }
        // In the Write templates accept is the response message's Read, which also receives the
        // data object, so a taken response has been read in full here.
        if (accept(response))
            break;
        // A handled event report leads back to the next read, so any number of them may arrive
        // before the response. A 0 ends the exchange as an unexpected response.
        if (!meta.ReadEventReport(association, response)) {
            if (step)
                report(step->responseOperation, ErrorDescription::ErrorUnexpectedResponse, step->unexpected,
                       0, true);
            return 0;
        }
    }
    unsigned short status = 0;
    // Kept apart from the value, since a missing status would otherwise look like 0x0000, which is
    // Success.
    const int hasStatus = response.GetUINT16(0x0000, 0x0900, status);
    if (rule == FailOnFailureStatus) {
        // Here a missing status passes, unlike under the other two rules. 0xB600 passes as a
        // warning too, while 0x0112 goes on to the report.
        if (!hasStatus || !IsFailureStatus(status))
            return 1;
        if (step) {
            ErrorDescription::ErrorType type = ErrorDescription::ErrorFailureStatus;
            const char* meaning = DescribeStatus(step->table, status, type);
            // The printer's own error comment (0000,0902) replaces the table's text when present;
            // the error type still comes from the table.
            RWCString comment;
            response.GetString(0x0000, 0x0902, comment);
            report(step->responseOperation, type, comment.isNull() ? meaning : comment.data(), status, true);
        }
        return 0;
    }
    // A response without a status is no success.
    if (hasStatus && status == 0x0000)
        return 1;
    // Without a step nothing can be reported, so ReportStatus then fails on a non-zero status just
    // as FailOnStatus does.
    if (rule == FailOnStatus || !step)
        return 0;
    ErrorDescription::ErrorType type = ErrorDescription::ErrorUnknownStatus;
    const char* message = hasStatus ? DescribeStatus(step->table, status, type) : "Unknown Status Returned";
    // The handler's answer becomes the result: a non-zero return turns even a failure status into
    // success.
    return report(step->responseOperation, type, message, status, true) ? 1 : 0;
}

bool PrintExchange::IsFailureStatus(unsigned short status) {
    // The two excluded values are warnings that lie inside the failure range.
    if (status >= 0x0100 && status <= 0x02FF)
        return status != 0x0107 && status != 0x0116;
    // The top four bits give the class: 0xC605 becomes 0xC000, a failure, while 0xB602 becomes
    // 0xB000, a warning.
    const unsigned short kind = status & 0xF000;
    return kind == 0xA000 || kind == 0xC000;
}

// The service decides which command elements hold the two UIDs. instance is written only after
// both were found and the class matched, so a 0 leaves it unchanged.
int PrintExchange::Identify(const DICOMCommandObject& request, NServiceCommand::Service service,
                            const UID& sopClass, UID& instance) {
    RWCString requested;
    if (!request.GetString(0x0000, NServiceCommand::RequestClassElement(service), requested))
        return 0;
    if (!CServiceCommand::SameUID(requested, RWCString(static_cast<const char*>(sopClass))))
        return 0;
    RWCString named;
    if (!request.GetString(0x0000, NServiceCommand::RequestInstanceElement(service), named))
        return 0;
    instance.Set(named);
    return 1;
}
