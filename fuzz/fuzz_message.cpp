// DIMSE messages from a peer, read by a requester's PDU_Service over an in-memory transport: the
// association is accepted by a fixed A-ASSOCIATE-AC (every proposed context accepted), then the input is
// what the peer sends next. Commands are read with ReadCommand, and a data set follows when the command
// announces one, read with Read as a service class does; both are walked, the data set written back. The
// association is closed at the end (release, or an abort after a failure).
//
// Proposed contexts: those of fuzz/FuzzAssociation.h.

#include <memory>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzAssociation.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {

fuzz::Association* gAssociation = nullptr;

void Initialize() {
    fuzz::Init();
    PDU_Service::SetDefaultARRTimer(1);
    static fuzz::Association association;
    gAssociation = &association;
}

void Run(const uint8_t* data, size_t size) {
    PDU_Service service(gAssociation->Factory());
    if (!gAssociation->Establish(service, data, size))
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
