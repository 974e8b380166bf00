// The PDUs of an association as a peer sends them, read through the PDU input stream over an in-memory
// transport: each PDU is read by the reader of its type (P-DATA-TF through the PDV stream), and the
// association, release and abort PDUs are written back. The first byte chooses the maximum receive
// length: 0 (no limit), 8, 16384 or the default.

#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTransport.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDVInputStream.h"

namespace {

template <class Pdu> void ReadAndWriteBack(PDUInputStream& in, PDUOutputStream& out) {
    Pdu pdu;
    unsigned count = 0;
    if (pdu.Read(in, count)) {
        pdu.Size();
        pdu.Write(out);
    }
}

void ReadPData(PDUInputStream& in) {
    PDVInputStream pdv(in);
    unsigned char buffer[512];
    while (in.HasMoreData()) {
        if (!pdv.Start())
            return;
        (void)pdv.GetPresentationContextID();
        (void)pdv.IsEndOfMessage();
        while (pdv.Read(buffer, sizeof buffer) != 0) {
        }
    }
}

} // namespace

namespace {

void Initialize() {
    fuzz::Init();
}


void Run(const uint8_t* data, size_t size) {
    if (size < 1)
        return;
    fuzz::FuzzTransport transport(data + 1, size - 1);
    PDUInputStream in(transport);
    const unsigned limits[] = {0, 8, 16384, PDUInputStream::GetDefaultMaxPDUReceiveLength()};
    in.SetMaxPDUReceiveLength(limits[data[0] % 4]);
    PDUOutputStream out(transport, 16384);
    try {
        for (int pdus = 0; pdus < 64; ++pdus) {
            if (!in.Start())
                break;
            switch (in.GetPDUType()) {
            case PDUInputStream::AAssociateRQ:
                ReadAndWriteBack<AAssociateRQPDU>(in, out);
                break;
            case PDUInputStream::AAssociateAC:
                ReadAndWriteBack<AAssociateACPDU>(in, out);
                break;
            case PDUInputStream::AAssociateRJ:
                ReadAndWriteBack<AAssociateRJPDU>(in, out);
                break;
            case PDUInputStream::PDataTF:
                ReadPData(in);
                break;
            case PDUInputStream::AReleaseRQ:
                ReadAndWriteBack<AReleaseRQPDU>(in, out);
                break;
            case PDUInputStream::AReleaseRP:
                ReadAndWriteBack<AReleaseRPPDU>(in, out);
                break;
            case PDUInputStream::AAbortRQ:
                ReadAndWriteBack<AAbortRQPDU>(in, out);
                break;
            default:
                in.DiscardPDU();
                break;
            }
            // Whatever a reader left of its PDU is passed over.
            while (in.HasMoreData() && in.Skip(in.GetAvailableLength()) != 0) {
            }
        }
    } catch (const StreamIOException&) {
    }
}

} // namespace

QN_FUZZ_ENTRY(pdu, Initialize, Run)
