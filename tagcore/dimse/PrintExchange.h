#pragma once

#include <functional>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/ErrorDescription.h"
#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;
class DICOMObject;
class PDU_Service;

// What the print SOP class messages share on both sides: the request-and-wait loop that answers and hands on
// the printer's N-EVENT-REPORTs, the status tables, and the identity checks of a received request.
class TAGCORE_API PrintExchange {
public:
    // The status tables of the requests that report; GeneralTable gives every status its general meaning.
    enum StatusTable { CreateTable, SetTable, ActionTable, BoxTable, GeneralTable };
    // The error type and message of a non-zero status in a table; error type 9 and "Unknown Status Returned"
    // for a value the table does not know. In GeneralTable a failure status has error type 8, any other 9.
    static const char* DescribeStatus(StatusTable table, unsigned short status,
                                      ErrorDescription::ErrorType& type);

    // What a requester does with the response's status.
    enum StatusRule {
        ReportStatus,        // a status other than 0 goes to the error handler, which decides
        FailOnStatus,        // a status other than 0 fails, without a report
        FailOnFailureStatus, // a failure status fails, after a report of the status and the response's
                             // error comment (when there is a step); warnings and the rest count as success
    };
    // A failure status: 0x0100-0x02FF but the warnings 0x0107 and 0x0116, 0xA000-0xAFFF, 0xC000-0xCFFF.
    static bool IsFailureStatus(unsigned short status);
    // The names and texts of one requester operation's reports; null for an operation that never reports.
    struct Step {
        const char* className;
        const char* method;
        ErrorDescription::Operation requestOperation;
        ErrorDescription::Operation responseOperation;
        const char* notSent;
        const char* readFailed;
        const char* unexpected;
        StatusTable table;
    };

    // Sends the request (send), then reads commands until accept takes one, handing every other command to
    // the meta object's ReadEventReport; before each read, beforeRead prepares the target of the response's
    // data set (which responseData names for the reports). response receives the response's command. The
    // response's status then counts as the rule says. 1 for success; 0 after the reports of a step.
    static int Run(PDU_Service& association, AbstractPrintManagementMeta& meta, const Step* step,
                   StatusRule rule, const std::function<int()>& send,
                   const std::function<int(const DICOMCommandObject&)>& accept,
                   const std::function<void()>& beforeRead, DICOMCommandObject& response,
                   const std::function<const DICOMObject*()>& responseData);

    // The SOP instance of a received request of the service when its SOP class is present and equals
    // sopClass (same length, at most 64 characters) and its instance element is present; 0 otherwise.
    static int Identify(const DICOMCommandObject& request, NServiceCommand::Service service,
                        const UID& sopClass, UID& instance);
    // ---- The exchanges the families share (instantiated with a family, which holds the messages) ----

    // N-CREATE: instance may be empty and receives the response's (0000,1000).
    template <class Family>
    static int WriteCreate(const Family& family, PDU_Service& association, UID& instance,
                           DICOMDataObject& data, AbstractPrintManagementMeta& meta, const Step* step,
                           StatusRule rule);
    template <class Family>
    static int WriteSet(const Family& family, PDU_Service& association, const UID& instance,
                        DICOMDataObject& data, AbstractPrintManagementMeta& meta, const Step* step,
                        StatusRule rule);
    // N-DELETE: a failure status fails it (reported when step is given); any other response is success.
    template <class Family>
    static int WriteDelete(const Family& family, PDU_Service& association, const UID& instance,
                           AbstractPrintManagementMeta& meta, const Step* step);
    // A received request of the family's class, read and answered with Success.
    template <class Family>
    static int ReadCreate(const Family& family, PDU_Service& association, const DICOMCommandObject& request,
                          DICOMDataObject& data);
    template <class Family>
    static int ReadSet(const Family& family, PDU_Service& association, const DICOMCommandObject& request,
                       DICOMDataObject& data);
    // An N-SET names what it changes in its data set: one for an object of ours that announces none is
    // answered at once with 0x0110 (processing failure), as the requester waits for an answer. 1 when the
    // request was so answered (whether or not the answer could be sent); 0 for any other request.
    template <class Family>
    static int RefuseSetWithoutModifications(const Family& family, PDU_Service& association,
                                             const DICOMCommandObject& request, const UID& instance);
    template <class Family>
    static int ReadDelete(const Family& family, PDU_Service& association, const DICOMCommandObject& request);
};

// ---- template definitions ----

template <class Family>
int PrintExchange::WriteCreate(const Family& family, PDU_Service& association, UID& instance,
                               DICOMDataObject& data, AbstractPrintManagementMeta& meta, const Step* step,
                               StatusRule rule) {
    DICOMCommandObject response(TCEndian::LittleEndian);
    const UID requested(instance);
    const int done = Run(
        association, meta, step, rule, [&] { return family.NCreateRQ::Write(association, data, requested); },
        [&](const DICOMCommandObject& command) {
            return family.NCreateRSP::Read(command, association, data);
        },
        [&] { data.Reset(); }, response, [&] { return &data; });
    if (!done)
        return 0;
    RWCString created;
    if (response.GetString(0x0000, 0x1000, created))
        instance.Set(created);
    return 1;
}

template <class Family>
int PrintExchange::WriteSet(const Family& family, PDU_Service& association, const UID& instance,
                            DICOMDataObject& data, AbstractPrintManagementMeta& meta, const Step* step,
                            StatusRule rule) {
    DICOMCommandObject response(TCEndian::LittleEndian);
    return Run(
        association, meta, step, rule, [&] { return family.NSetRQ::Write(association, data, instance); },
        [&](const DICOMCommandObject& command) { return family.NSetRSP::Read(command, association, data); },
        [&] { data.Reset(); }, response, [&] { return &data; });
}

template <class Family>
int PrintExchange::WriteDelete(const Family& family, PDU_Service& association, const UID& instance,
                               AbstractPrintManagementMeta& meta, const Step* step) {
    DICOMCommandObject response(TCEndian::LittleEndian);
    return Run(
        association, meta, step, FailOnFailureStatus,
        [&] { return family.NDeleteRQ::Write(association, instance); },
        [&](const DICOMCommandObject& command) { return family.NDeleteRSP::Read(command, association); },
        [] {}, response, [] { return static_cast<const DICOMObject*>(nullptr); });
}

template <class Family>
int PrintExchange::ReadCreate(const Family& family, PDU_Service& association,
                              const DICOMCommandObject& request, DICOMDataObject& data) {
    UID sopClass, instance;
    if (!family.GetUID(sopClass) || !Identify(request, NServiceCommand::Create, sopClass, instance))
        return 0;
    if (!family.NCreateRQ::Read(request, association, data))
        return 0;
    return family.NCreateRSP::Write(association, request, instance, 0x0000);
}

template <class Family>
int PrintExchange::ReadSet(const Family& family, PDU_Service& association, const DICOMCommandObject& request,
                           DICOMDataObject& data) {
    UID sopClass, instance;
    if (!family.GetUID(sopClass) || !Identify(request, NServiceCommand::Set, sopClass, instance))
        return 0;
    if (RefuseSetWithoutModifications(family, association, request, instance))
        return 0;
    data.Reset();
    if (!family.NSetRQ::Read(request, association, data))
        return 0;
    return family.NSetRSP::Write(association, request, instance, 0x0000);
}

template <class Family>
int PrintExchange::RefuseSetWithoutModifications(const Family& family, PDU_Service& association,
                                                 const DICOMCommandObject& request, const UID& instance) {
    if (!CServiceCommand::HasCommandField(request, NServiceCommand::RequestField(NServiceCommand::Set)) ||
        CServiceCommand::HasDataSet(request))
        return 0;
    family.NSetRSP::Write(association, request, instance, 0x0110);
    return 1;
}

template <class Family>
int PrintExchange::ReadDelete(const Family& family, PDU_Service& association,
                              const DICOMCommandObject& request) {
    UID sopClass, instance;
    if (!family.GetUID(sopClass) || !Identify(request, NServiceCommand::Delete, sopClass, instance))
        return 0;
    if (!family.NDeleteRQ::Read(request, association))
        return 0;
    return family.NDeleteRSP::Write(association, request, instance, 0x0000);
}
