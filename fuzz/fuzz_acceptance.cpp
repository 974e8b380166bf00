// The checked acceptor: its acceptance file, then a peer's association request answered as the file's
// lists decide, and, once the association stands, the peer's messages read as a service class reads them
// (commands, then a data set when one is announced). The first two bytes (little endian) give the length
// of the acceptance-file text that follows them; the rest is what the peer sends.

#include <memory>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTransport.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/CheckedPDU_Service.h"
#include "tagcore/network/DULStreamFactory.h"

namespace {

DULStreamFactory gFactory;

void Initialize() {
    fuzz::Init();
    PDU_Service::SetDefaultARRTimer(1);
}

void Run(const uint8_t* data, size_t size) {
    if (size < 2)
        return;
    size_t textLength = static_cast<size_t>(data[0] | (data[1] << 8));
    if (textLength > size - 2)
        textLength = size - 2;
    const char* text = reinterpret_cast<const char*>(data + 2);
    std::vector<unsigned char> peer(data + 2 + textLength, data + size);

    CheckedPDU_Service service(gFactory, nullptr);
    service.InitializeFromText(text, textLength);
    (void)service.ShouldIAcceptRemoteAppTitle("STORESCU");
    (void)service.ShouldIAcceptLocalAppTitle("ANY-SCP");
    try {
        if (service.WaitForAssociationRequest(new fuzz::FuzzTransport(std::move(peer)))) {
            fuzz::ReadMessages(service, false);
        }
        service.Close();
    } catch (const StreamIOException&) {
        // A failing answer, abort or release: the transport is gone.
    }
}

} // namespace

QN_FUZZ_ENTRY(acceptance, Initialize, Run)
