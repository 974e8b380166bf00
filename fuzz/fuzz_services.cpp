// The query, retrieve, N-service and print message readers over what a peer sends on an association:
// each command is read with ReadCommand and handed, by its command field, to the reader of that message
// (C-FIND and C-MOVE requests and responses, the N-EVENT-REPORT, N-GET, N-SET, N-ACTION, N-CREATE and
// N-DELETE requests and responses, which the print classes exchange), which reads its data set. The
// readers' service class is the one the command names, so that every message reaches its reader.
//
// Proposed contexts: those of fuzz/FuzzAssociation.h, then those of fuzz/FuzzServiceContexts.h. Seeds
// (make_seeds.py services captures): P-DATA streams built with pydicom, and the answers of dcmtk's
// dcmqrscp, wlmscpfs and dcmprscp to findscu, movescu and dcmprscu, captured on 127.0.0.1 (seed-capture-*).

#include "fuzz/FuzzAssociation.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzServiceContexts.h"
#include "fuzz/FuzzSupport.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CFindRQ.h"
#include "tagcore/dimse/CFindRSP.h"
#include "tagcore/dimse/CMoveRQ.h"
#include "tagcore/dimse/CMoveRSP.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/NActionRQ.h"
#include "tagcore/dimse/NActionRSP.h"
#include "tagcore/dimse/NCreateRQ.h"
#include "tagcore/dimse/NCreateRSP.h"
#include "tagcore/dimse/NDeleteRQ.h"
#include "tagcore/dimse/NDeleteRSP.h"
#include "tagcore/dimse/NEventReportRQ.h"
#include "tagcore/dimse/NEventReportRSP.h"
#include "tagcore/dimse/NGetRQ.h"
#include "tagcore/dimse/NGetRSP.h"
#include "tagcore/dimse/NSetRQ.h"
#include "tagcore/dimse/NSetRSP.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/PDU_Service.h"

namespace {

fuzz::Association* gAssociation = nullptr;

void Initialize() {
    fuzz::Init();
    PDU_Service::SetDefaultARRTimer(1);
    static fuzz::Association association(fuzz::ServiceContexts());
    gAssociation = &association;
}

// A reader of the message class whose service class is the one the command names.
template <class Message> class Reader : public Message {
public:
    explicit Reader(const UID& sopClass) : itsClass(sopClass) {}
    int GetUID(UID& uid) const override {
        uid = itsClass;
        return 1;
    }

private:
    UID itsClass;
};

// The SOP class a command names: affected (0000,0002), else requested (0000,0003).
UID ClassOf(const DICOMCommandObject& command) {
    RWCString text;
    if (command.GetString(MAttributeTag(0x0000, 0x0002), text) || command.GetString(MAttributeTag(0x0000, 0x0003), text))
        return UID(text);
    return UID();
}

template <class Message> void ReadWithData(const DICOMCommandObject& command, PDU_Service& service) {
    DICOMDataObject dataSet;
    Reader<Message>(ClassOf(command)).Read(command, service, dataSet);
    fuzz::Walk(dataSet);
}

template <class Message> void ReadAlone(const DICOMCommandObject& command, PDU_Service& service) {
    Reader<Message>(ClassOf(command)).Read(command, service);
}

void Dispatch(const DICOMCommandObject& command, PDU_Service& service) {
    unsigned short field = 0;
    if (!CServiceCommand::CommandField(command, field))
        return;
    switch (field) {
    case 0x0020: ReadWithData<CFindRQ>(command, service); break;
    case 0x8020: ReadWithData<CFindRSP>(command, service); break;
    case 0x0021: ReadWithData<CMoveRQ>(command, service); break;
    case 0x8021: ReadWithData<CMoveRSP>(command, service); break;
    case 0x0100: ReadWithData<NEventReportRQ>(command, service); break;
    case 0x8100: ReadWithData<NEventReportRSP>(command, service); break;
    case 0x0110: ReadWithData<NGetRQ>(command, service); break;
    case 0x8110: ReadWithData<NGetRSP>(command, service); break;
    case 0x0120: ReadWithData<NSetRQ>(command, service); break;
    case 0x8120: ReadWithData<NSetRSP>(command, service); break;
    case 0x0130: ReadWithData<NActionRQ>(command, service); break;
    case 0x8130: ReadWithData<NActionRSP>(command, service); break;
    case 0x0140: ReadWithData<NCreateRQ>(command, service); break;
    case 0x8140: ReadWithData<NCreateRSP>(command, service); break;
    case 0x0150: ReadAlone<NDeleteRQ>(command, service); break;
    case 0x8150: ReadAlone<NDeleteRSP>(command, service); break;
    default: break;
    }
}

void Run(const uint8_t* data, size_t size) {
    PDU_Service service(gAssociation->Factory());
    if (!gAssociation->Establish(service, data, size))
        __builtin_trap(); // the fixed acceptance must always be taken
    try {
        for (int messages = 0; messages < 16; ++messages) {
            DICOMCommandObject command;
            if (!service.ReadCommand(command))
                break;
            Dispatch(command, service);
        }
        service.Close();
    } catch (const StreamIOException&) {
        // A failing abort or release: the transport is gone.
    }
}

} // namespace

QN_FUZZ_ENTRY(services, Initialize, Run)
