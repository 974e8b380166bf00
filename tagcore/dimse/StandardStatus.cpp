/*
 * Carries N-GET and N-EVENT-REPORT for a status SOP class, whose UID the subclass supplies through
 * uGetUID. The two sending methods write a request and then wait for its response, reusing the
 * caller's data object for both directions. The receiving methods take a command already read from
 * the association, check its class and instance with PrintExchange::Identify, read the data set
 * that follows and write the answer. They return 0 before writing an answer when one of those
 * checks or reads fails. The class holds no state of its own.
 */
#include "tagcore/dimse/StandardStatus.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/PrintExchange.h"
#include "tagcore/network/PDU_Service.h"

namespace {

const PrintExchange::Step kGet{"StandardStatus",
                               "WriteGet",
                               ErrorDescription::OperationGetRequest,
                               ErrorDescription::OperationGetResponse,
                               "NGetRQ::Write() failed",
                               "thePDU::Read() failed",
                               "NGetRSP::Read() received unexpected response",
                               PrintExchange::GeneralTable};

} // namespace

int StandardStatus::GetUID(UID& uid) const {
    return uGetUID(uid);
}

int StandardStatus::WriteGet(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                             AbstractPrintManagementMeta& meta) const {
    DICOMCommandObject response(TCEndian::LittleEndian);
    // The identifier list is taken from data before the wait empties it.
    DICOMDataObject attributes(data);
    // Run drives the exchange through these callbacks: one sends the request, one reads the N-GET
    // response into data, one empties data. The request is written from the copy, so emptying data
    // cannot disturb the list being sent.
    return PrintExchange::Run(
        association, meta, &kGet, PrintExchange::FailOnFailureStatus,
        [&] { return NGetRQ::Write(association, attributes, instance); },
        [&](const DICOMCommandObject& command) { return NGetRSP::Read(command, association, data); },
        [&] { data.Reset(); }, response, [&] { return &data; });
}

int StandardStatus::ReadGet(PDU_Service& association, const DICOMCommandObject& request) const {
    UID sopClass, instance;
    // The class is needed first, because Identify compares the request with it and yields the
    // instance that the response must name.
    if (!GetUID(sopClass) || !PrintExchange::Identify(request, NServiceCommand::Get, sopClass, instance))
        return 0;
    DICOMDataObject attributes(TCEndian::LittleEndian);
    if (!NGetRQ::Read(request, association, attributes))
        return 0;
    // The attributes object read from the request goes back as it is, with status 0x0000.
    return NGetRSP::Write(association, request, instance, attributes, 0x0000);
}

int StandardStatus::ReadEventReport(PDU_Service& association, const DICOMCommandObject& request,
                                    DICOMDataObject& data, const UID& expectedInstance) const {
    return AnswerEventReport(association, request, data, expectedInstance, 0x0000);
}

int StandardStatus::RefuseEventReport(PDU_Service& association, const DICOMCommandObject& request,
                                      unsigned short status) const {
    DICOMDataObject information(TCEndian::LittleEndian);
    // The empty UID switches off the instance check in AnswerEventReport, and the local object
    // takes the event information, which ends with this call.
    return AnswerEventReport(association, request, information, UID(), status);
}

int StandardStatus::AnswerEventReport(PDU_Service& association, const DICOMCommandObject& request,
                                      DICOMDataObject& data, const UID& expectedInstance,
                                      unsigned short status) const {
    UID sopClass, instance;
    if (!GetUID(sopClass) ||
        !PrintExchange::Identify(request, NServiceCommand::EventReport, sopClass, instance))
        return 0;
    if (!expectedInstance.IsNull() && !(expectedInstance == instance))
        return 0;
    // Emptied only after the class and instance checks, so a report refused by them leaves the
    // caller's data untouched.
    data.Reset();
    if (!NEventReportRQ::Read(request, association, data))
        return 0;
    // Stays 0 when the request has no event type (0000,1002), and the response is then written
    // with 0.
    unsigned short eventType = 0;
    request.GetUINT16(0x0000, 0x1002, eventType);
    return NEventReportRSP::Write(association, request, instance, eventType, status);
}

int StandardStatus::WriteEventReport(PDU_Service& association, const UID& instance,
                                     unsigned short eventTypeID, DICOMDataObject& data) const {
    if (!NEventReportRQ::Write(association, data, instance, eventTypeID))
        return 0;
    // The event information has been sent by now, so the same object can take the reply. If
    // reading the command fails, the caller is left with an empty object.
    data.Reset();
    DICOMCommandObject response(TCEndian::LittleEndian);
    if (!association.ReadCommand(response))
        return 0;
    return NEventReportRSP::Read(response, association, data);
}
