// DIMSE messages from a peer, read by a requester's PDU_Service over an in-memory transport: the
// association is accepted by a fixed A-ASSOCIATE-AC (every proposed context accepted), then the input is
// what the peer sends next. Commands are read with ReadCommand, and a data set follows when the command
// announces one, read with Read as a service class does; both are walked, the data set written back. The
// association is closed at the end (release, or an abort after a failure).
//
// Proposed contexts (their IDs in the seeds): 1 Verification / implicit LE, 3 CT / implicit LE,
// 5 CT / explicit LE, 7 CT / explicit BE, 9 CT / JPEG baseline, 11 MR / RLE.

#include <memory>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTransport.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/DULStreamFactory.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UserInformationItem.h"

namespace {

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";

DULStreamFactory gFactory;
std::vector<unsigned char> gAcceptance;

void Propose(PDU_Service& service) {
    service.SetLocalAddress("FUZZSCU");
    service.SetRemoteAddress("FUZZSCP");
    service.AddPresentationContextProposal("1.2.840.10008.1.1", "1.2.840.10008.1.2");
    service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2");
    service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2.1");
    service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2.2");
    service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2.4.50");
    service.AddPresentationContextProposal(kMR, "1.2.840.10008.1.2.5");
}

// The requester's A-ASSOCIATE-RQ, captured once, answered with an A-ASSOCIATE-AC accepting each context.
void MakeAcceptance() {
    std::vector<unsigned char> request;
    {
        PDU_Service service(gFactory);
        Propose(service);
        auto* transport = new fuzz::FuzzTransport(nullptr, 0);
        transport->itsCapture = &request;
        service.RequestAssociation(transport);
    }
    fuzz::FuzzTransport in(request.data(), request.size());
    PDUInputStream pdus(in);
    AAssociateRQPDU rq;
    unsigned count = 0;
    rq.Read(pdus, count);

    AAssociateACPDU accept(rq.GetCallingAppTitle(), rq.GetCalledAppTitle());
    accept.SetApplicationContext(rq.GetApplicationContext());
    const auto& proposed = rq.PresentationContextList();
    for (size_t i = 0; i < proposed.entries(); ++i) {
        PresentationContextAcceptItem item(TransferSyntaxItem(RWCString(static_cast<const char*>(
                                               proposed[i]->GetTransferSyntaxList()[0]->GetUID()))),
                                           proposed[i]->GetPresentationContextID());
        item.SetResult(0);
        accept.AddPresentationContextAccept(item);
    }
    UserInformationItem user;
    user.SetMax(MaximumLengthSubItem(16384));
    user.SetClass(ImplementationClassUIDSubItem(RWCString("1.2.3.4")));
    accept.SetUserInformationItem(user);
    fuzz::FuzzTransport out(nullptr, 0);
    out.itsCapture = &gAcceptance;
    PDUOutputStream pduOut(out, 16384);
    accept.Size();
    accept.Write(pduOut);
}

} // namespace

namespace {

void Initialize() {
    fuzz::Init();
    PDU_Service::SetDefaultARRTimer(1);
    MakeAcceptance();
}

void Run(const uint8_t* data, size_t size) {
    std::vector<unsigned char> input(gAcceptance);
    input.insert(input.end(), data, data + size);
    PDU_Service service(gFactory);
    Propose(service);
    if (!service.RequestAssociation(new fuzz::FuzzTransport(std::move(input))))
        __builtin_trap(); // the fixed acceptance must always be taken
    try {
        fuzz::ReadMessages(service, true);
        service.Close();
    } catch (const StreamIOException&) {
        // A failing abort or release: the transport is gone.
    }
}

} // namespace

QN_FUZZ_ENTRY(message, Initialize, Run)
