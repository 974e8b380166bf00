#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class DICOMObject;
class PDU_Service;
class UID;

// The one builder and checker behind the twelve N-service messages (NEventReportRQ ... NDeleteRSP). The
// six services differ only in a row of a table: command field codes, which SOP class and instance elements
// the request carries, the event or action type element, whether a data set is required, and the trace
// texts. The message classes ask their GetUID and hand the answer in.
//
// Command sets are little endian, made by the element factory with dictionary typing; no group length is
// written. Requests take a fresh message ID once the SOP class is known.
class TAGCORE_API NServiceCommand {
public:
    enum Service { EventReport = 0, Get = 1, Set = 2, Action = 3, Create = 4, Delete = 5 };
    enum : unsigned short {
        NEventReportRQField = 0x0100,
        NGetRQField = 0x0110,
        NSetRQField = 0x0120,
        NActionRQField = 0x0130,
        NCreateRQField = 0x0140,
        NDeleteRQField = 0x0150,
        ResponseBit = 0x8000,
    };
    enum : unsigned short { NoDataSet = 0x0101, DataSetPresent = 0x0102 };

    // Command Field of the request and of the response of a service.
    static unsigned short RequestField(Service service);
    static unsigned short ResponseField(Service service) { return RequestField(service) | ResponseBit; }
    // The element holding the SOP class of a request: (0000,0002) for N-EVENT-REPORT and N-CREATE,
    // (0000,0003) for the others; the instance likewise (0000,1000) or (0000,1001).
    static unsigned short RequestClassElement(Service service);
    static unsigned short RequestInstanceElement(Service service);

    // ---- Building (no association needed; known is what GetUID answered) ----

    // A request. dataSetType is 0x0101 or 0x0102 (N-GET and N-DELETE always say 0x0101);
    // typeID is the event or action type; attributes gives N-GET its identifier list. An N-CREATE for an
    // empty instance has no (0000,1000). TCSOPClassNotSupported (and no message ID used) when !known.
    static TCResultCode BuildRequest(DICOMCommandObject& command, Service service, int known,
                                     const UID& sopClass, const UID& instance, unsigned short typeID,
                                     unsigned short dataSetType, const DICOMObject* attributes);
    // A response to the request: the request's SOP class when it holds one, else sopClass; (0000,0120) the
    // request's message ID (0 without); (0000,0902) only for a comment, (0000,0901) only for a non-empty
    // list; the event or action type last. N-DELETE-RSP always says 0x0101.
    static TCResultCode BuildResponse(DICOMCommandObject& command, Service service, int known,
                                      const UID& sopClass, const DICOMCommandObject& request,
                                      const UID& instance, unsigned short typeID, unsigned short status,
                                      const RWCString& errorComment,
                                      const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                      unsigned short dataSetType);

    // ---- Sending ----

    // Builds and sends a request command on the context accepted for the SOP class; the PDU is closed
    // after it unless dataSetType announces a data set. 1, or 0 with the association's result code.
    static int WriteRequestCommand(PDU_Service& association, Service service, int known, const UID& sopClass,
                                   const UID& instance, unsigned short typeID, unsigned short dataSetType,
                                   const DICOMObject* attributes);
    // Builds and sends a response command on the association's current context (ID 0 when none); used
    // receives the SOP class the response names.
    static int WriteResponseCommand(PDU_Service& association, Service service, int known, const UID& sopClass,
                                    const DICOMCommandObject& request, const UID& instance,
                                    unsigned short typeID, unsigned short status,
                                    const RWCString& errorComment,
                                    const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                    unsigned short dataSetType, UID& used);
    // The request with its data set (none when null or empty; N-GET and N-DELETE never send one) on the same
    // context.
    static int WriteRequest(PDU_Service& association, Service service, int known, const UID& sopClass,
                            const UID& instance, unsigned short typeID, DICOMDataObject* dataSet,
                            const DICOMObject* attributes);
    // The response with its data set (none when null or empty; N-DELETE never sends one) on the current
    // context.
    static int WriteResponse(PDU_Service& association, Service service, int known, const UID& sopClass,
                             const DICOMCommandObject& request, const UID& instance, unsigned short typeID,
                             unsigned short status, const RWCString& errorComment,
                             const RWTValOrderedVector<MAttributeTag>& offendingElements,
                             DICOMDataObject* dataSet);

    // ---- Receiving ----

    // A received request: 0 without a code when the command field is another; N-SET and N-CREATE need a
    // data set (0 without); N-DELETE refuses one (TCUnexpectedDataSet); N-GET turns (0000,1005) into empty
    // elements of data and reads no data set. Otherwise the data set announced is read into data.
    static int ReadRequest(Service service, const DICOMCommandObject& command, PDU_Service& association,
                           DICOMDataObject* data);
    // A received response: TCCommandNotSupported for another command field; N-DELETE-RSP refuses a data set
    // (TCUnexpectedDataSet); otherwise the data set announced, if any, is read into data.
    static int ReadResponse(Service service, const DICOMCommandObject& command, PDU_Service& association,
                            DICOMDataObject* data);

    // Under the DIMSE-N trace flag: one entry with the prefix and text, then the object's dump.
    static void Trace(const char* prefix, const char* text, const DICOMObject& object);
};
