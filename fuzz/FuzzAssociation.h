#pragma once

// A requester's association with a peer in memory, for the targets that read what a peer sends: the
// requester proposes its contexts, a fixed A-ASSOCIATE-AC made once accepts every one of them, and the
// target's input is what the peer sends after it.
//
// The contexts always proposed first (their IDs in the seeds): 1 Verification / implicit LE, 3 CT / implicit
// LE, 5 CT / explicit LE, 7 CT / explicit BE, 9 CT / JPEG baseline, 11 MR / RLE; a target's own follow.

#include <utility>
#include <vector>

#include "fuzz/FuzzTransport.h"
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

namespace fuzz {

class Association {
public:
    // Further contexts (abstract syntax, transfer syntax) proposed after the fixed ones.
    explicit Association(std::vector<std::pair<const char*, const char*>> extra = {}) : itsExtra(std::move(extra)) {
        MakeAcceptance();
    }

    // Establishes the service's association with a peer that accepts, then sends the input; false only when
    // the fixed acceptance is refused.
    bool Establish(PDU_Service& service, const uint8_t* data, size_t size) {
        Propose(service);
        std::vector<unsigned char> input(itsAcceptance);
        input.insert(input.end(), data, data + size);
        return service.RequestAssociation(new FuzzTransport(std::move(input)));
    }

    DULStreamFactory& Factory() { return itsFactory; }

private:
    void Propose(PDU_Service& service) {
        static const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
        static const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
        service.SetLocalAddress("FUZZSCU");
        service.SetRemoteAddress("FUZZSCP");
        service.AddPresentationContextProposal("1.2.840.10008.1.1", "1.2.840.10008.1.2");
        service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2");
        service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2.1");
        service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2.2");
        service.AddPresentationContextProposal(kCT, "1.2.840.10008.1.2.4.50");
        service.AddPresentationContextProposal(kMR, "1.2.840.10008.1.2.5");
        for (const auto& [abstract, transfer] : itsExtra)
            service.AddPresentationContextProposal(abstract, transfer);
    }

    // The requester's A-ASSOCIATE-RQ, captured once, answered with an A-ASSOCIATE-AC accepting each context.
    void MakeAcceptance() {
        PDU_Service service(itsFactory);
        Propose(service);
        auto* transport = new FuzzTransport(nullptr, 0);
        transport->itsCapture = &itsRequest;
        service.RequestAssociation(transport);
        itsAcceptance = AcceptEvery(itsRequest.data(), itsRequest.size(), false);
    }

    std::vector<std::pair<const char*, const char*>> itsExtra;
    DULStreamFactory itsFactory;
    std::vector<unsigned char> itsRequest;
    std::vector<unsigned char> itsAcceptance;

public:
    // The requester's A-ASSOCIATE-RQ (what a provider target's peer sends first).
    const std::vector<unsigned char>& Request() const { return itsRequest; }

    // An A-ASSOCIATE-AC for the A-ASSOCIATE-RQ PDU in the bytes, accepting every context with its first
    // proposed transfer syntax (its last when lastSyntax is set).
    static std::vector<unsigned char> AcceptEvery(const unsigned char* request, size_t size, bool lastSyntax) {
        FuzzTransport in(request, size);
        PDUInputStream pdus(in);
        AAssociateRQPDU rq;
        unsigned count = 0;
        rq.Read(pdus, count);

        AAssociateACPDU accept(rq.GetCallingAppTitle(), rq.GetCalledAppTitle());
        accept.SetApplicationContext(rq.GetApplicationContext());
        const auto& proposed = rq.PresentationContextList();
        for (size_t i = 0; i < proposed.entries(); ++i) {
            const auto& syntaxes = proposed[i]->GetTransferSyntaxList();
            if (syntaxes.entries() == 0)
                continue;
            const size_t chosen = lastSyntax ? syntaxes.entries() - 1 : 0;
            PresentationContextAcceptItem item(
                TransferSyntaxItem(RWCString(static_cast<const char*>(syntaxes[chosen]->GetUID()))),
                proposed[i]->GetPresentationContextID());
            item.SetResult(0);
            accept.AddPresentationContextAccept(item);
        }
        UserInformationItem user;
        user.SetMax(MaximumLengthSubItem(16384));
        user.SetClass(ImplementationClassUIDSubItem(RWCString("1.2.3.4")));
        accept.SetUserInformationItem(user);
        std::vector<unsigned char> bytes;
        {
            FuzzTransport out(nullptr, 0);
            out.itsCapture = &bytes;
            PDUOutputStream pduOut(out, 16384);
            accept.Size();
            accept.Write(pduOut);
        }
        return bytes;
    }
};

} // namespace fuzz
