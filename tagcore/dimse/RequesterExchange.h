#pragma once

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/network/PDU_Service.h"

// The requester's side of a C-FIND or C-MOVE: the events reported to the application's callback, and the
// exchange itself. Internal to the library.
namespace requester_exchange {

enum Event {
    BeforeRequest = 1,
    RequestNotSent = 2,
    ResponseUnreadable = 3,
    ResponseWithoutStatus = 4,
    ResponseFailed = 5,
    PendingWarning = 6,
    FinalSuccess = 7,
    Pending = 8,
    ExchangeEnded = 9,
};

// Sends the request, then reads responses until one ends the exchange. pendingEvent gives the event of a
// pending status (0 for a status that is not pending); after it the response objects are emptied. 1 when
// the final response had status 0x0000.
template <class Send, class ReadResponse, class PendingEvent, class Report>
int Run(PDU_Service& association, TCEndian::EndianType identifierOrder, Send send, ReadResponse readResponse,
        PendingEvent pendingEvent, Report report) {
    // Command sets are little endian whatever the identifier's byte order.
    DICOMCommandObject response(TCEndian::LittleEndian);
    DICOMDataObject identifier(identifierOrder);
    report(response, identifier, BeforeRequest);
    int result = 0;
    if (!send()) {
        report(response, identifier, RequestNotSent);
    } else {
        for (;;) {
            if (!association.Read(response) || !readResponse(response, identifier)) {
                report(response, identifier, ResponseUnreadable);
                break;
            }
            unsigned short status = 0;
            if (!response.GetUINT16(0x0000, 0x0900, status)) {
                report(response, identifier, ResponseWithoutStatus);
                break;
            }
            if (const int pending = pendingEvent(status)) {
                report(response, identifier, pending);
                response.Reset();
                identifier.Reset();
                continue;
            }
            result = status == 0x0000 ? 1 : 0;
            report(response, identifier, result ? FinalSuccess : ResponseFailed);
            break;
        }
    }
    report(response, identifier, ExchangeEnded);
    return result;
}

} // namespace requester_exchange
