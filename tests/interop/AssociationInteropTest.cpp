// The association service against dcmtk's storescp on 127.0.0.1: negotiation, the negotiated maximum
// length on what we send, a C-STORE answered with success, and the release.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/UsablePresentationContext.h"
#include "tests/interop/dimse/DcmtkPeer.h"

// Three tests drive PDU_Service as the requesting side against a real storescp, each starting its
// own peer. The order is the same throughout: set the titles, add the proposals, request the
// association over a connected transport, check what was agreed, then close and expect a local
// release. The first two tests look at negotiation only. The third also sends a C-STORE through
// RecordingTransport, which notes each PDU on its way out so that the test can check sizes and
// write counts.
extern char** environ;

namespace {

// The first three UIDs are abstract syntaxes (what is exchanged), the last three transfer syntaxes
// (how it is encoded). Each proposal pairs one of each.
const char* const kCTImageStorage = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMRImageStorage = "1.2.840.10008.5.1.4.1.1.4";
const char* const kVerification = "1.2.840.10008.1.1";
const char* const kImplicitLE = "1.2.840.10008.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";
const char* const kBigEndian = "1.2.840.10008.1.2.2";

using dimse_interop::FreePort;
using dimse_interop::Listening;
using dimse_interop::Storescp;

// A socket transport that also keeps the type and length of every PDU it sends (whole PDUs leave the
// PDU output stream in one gathered write).
class RecordingTransport : public SocketDULStream {
public:
    void Write(IOBuffer* buffer) override {
        // Recorded before the base class gets the buffer, because the bytes are found through the
        // buffer's current copy-out position.
        Record(buffer->GetCopyOutPointer(), buffer->GetBytesAvailable());
        SocketDULStream::Write(buffer);
    }
    void Write(const unsigned char* data, size_t size) override {
        Record(data, size);
        SocketDULStream::Write(data, size);
    }
    // A PDU's header and body buffers, handed over together, leave in one send: one write.
    void WriteGather(IOBuffer* const* buffers, size_t count) override {
        // The pieces are joined first so that Record runs once for the whole gathered send and
        // counts it as one write.
        std::vector<unsigned char> whole;
        for (size_t i = 0; i < count; ++i)
            whole.insert(whole.end(), buffers[i]->GetCopyOutPointer(),
                         buffers[i]->GetCopyOutPointer() + buffers[i]->GetBytesAvailable());
        Record(whole.data(), whole.size());
        SocketDULStream::WriteGather(buffers, count);
    }

    // PDU type and the length from its header, in sending order. That length leaves out the six
    // header bytes.
    std::vector<std::pair<int, unsigned>> itsPDUs;
    unsigned itsWrites = 0;

private:
    // Cuts the outgoing byte stream back into PDUs, however the writes divide it. One write may
    // complete several PDUs or only part of one.
    void Record(const unsigned char* data, size_t size) {
        ++itsWrites;
        itsBytes.insert(itsBytes.end(), data, data + size);
        while (itsBytes.size() >= 6) {
            // A PDU header is the type, a reserved byte and a four-byte big-endian length: 00 00
            // 40 00 gives 16384.
            const unsigned length = (unsigned(itsBytes[2]) << 24) | (unsigned(itsBytes[3]) << 16) |
                                    (unsigned(itsBytes[4]) << 8) | itsBytes[5];
            // The PDU is still incomplete; its bytes wait in itsBytes for the next write.
            if (itsBytes.size() < 6 + size_t(length))
                break;
            itsPDUs.emplace_back(itsBytes[0], length);
            itsBytes.erase(itsBytes.begin(), itsBytes.begin() + 6 + length);
        }
    }
    // Bytes sent but not yet forming a whole PDU; empty whenever the last write ended on a PDU
    // boundary.
    std::vector<unsigned char> itsBytes;
};

// Writes the value low byte first whatever the host's order, so 200 becomes C8 00. The caller
// hands the new element to Push.
VR* US(unsigned short group, unsigned short element, unsigned short value) {
    VR* element16 = new VR(group, element);
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    element16->SetData(bytes, 2, 0);
    return element16;
}

TEST(AssociationWithStorescp, OneToThreeProposalsAndRelease) {
    Storescp storescp({});
    ASSERT_TRUE(storescp.Started());
    const std::pair<const char*, const char*> proposals[] = {
        {kCTImageStorage, kExplicitLE}, {kVerification, kImplicitLE}, {kMRImageStorage, kExplicitLE}};
    // Each round uses a fresh service and connection against the same storescp, so the peer also
    // has to accept a new association after each release.
    for (unsigned count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        SocketDULStreamFactory factory;
        PDU_Service service(factory);
        service.SetARRTimer(10);
        service.SetLocalAddress("TAGCORE");
        service.SetRemoteAddress("STORESCP");
        for (unsigned i = 0; i < count; ++i)
            ASSERT_EQ(service.AddPresentationContextProposal(proposals[i].first, proposals[i].second), 1);
        ASSERT_EQ(service.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", storescp.Port().c_str())), 1)
            << TCResult::Describe(service.GetResultCode());
        EXPECT_TRUE(service.Connected());
        EXPECT_EQ(service.GetResultCode(), TCNoError);
        EXPECT_EQ(service.GetUsablePresentationContextCount(), count);
        // Context IDs are odd numbers given out in the order of the proposals: 1, 3 and 5 for
        // three of them.
        for (unsigned i = 0; i < count; ++i)
            EXPECT_EQ(service.GetUsablePresentationContextID(UID(proposals[i].first), UID(proposals[i].second)),
                      2 * i + 1);
        EXPECT_EQ(service.GetRemoteAddress(), "STORESCP");
        EXPECT_EQ(service.GetAAssociateACPDU().GetUserInformationItem().GetMax(), 16384u); // storescp's default
        service.Close();
        // A local release with no error shows that Close ended the association in the orderly way
        // rather than by an abort. Afterwards the service no longer holds a transport.
        EXPECT_EQ(service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
        EXPECT_EQ(service.GetResultCode(), TCNoError);
        EXPECT_EQ(service.GetDULStream(), nullptr);
    }
}

TEST(AssociationWithStorescp, ImplicitOnlyPeerLeavesOneUsableContext) {
    // With +xi storescp accepts implicit VR little endian only.
    Storescp storescp({"+xi"});
    ASSERT_TRUE(storescp.Started());
    SocketDULStreamFactory factory;
    PDU_Service service(factory);
    service.SetARRTimer(10);
    service.SetLocalAddress("TAGCORE");
    service.SetRemoteAddress("STORESCP");
    // One abstract syntax is proposed in three separate contexts, with IDs 1, 3 and 5, so the peer
    // can refuse two encodings and still accept the one with ID 3.
    service.AddPresentationContextProposal(kCTImageStorage, kExplicitLE);
    service.AddPresentationContextProposal(kCTImageStorage, kImplicitLE);
    service.AddPresentationContextProposal(kCTImageStorage, kBigEndian);
    ASSERT_EQ(service.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", storescp.Port().c_str())), 1);
    // Parallel lists: the same index in all three describes one usable context.
    RWTValOrderedVector<RWInteger> ids;
    RWTValOrderedVector<RWCString> abstracts, transfers;
    service.GetUsablePresentationContexts(ids, abstracts, transfers);
    ASSERT_EQ(ids.entries(), 1u);
    EXPECT_EQ(ids[0].value(), 3);
    EXPECT_EQ(transfers[0], kImplicitLE);
    // An explicit object goes out on the implicit context.
    EXPECT_EQ(service.GetBestPresentationContextID(kCTImageStorage, kExplicitLE, true), 3);
    service.Close();
    EXPECT_EQ(service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
}

TEST(AssociationWithStorescp, StoreRespectsThePeersMaximumLength) {
    Storescp storescp({"-pdu", "16384"});
    ASSERT_TRUE(storescp.Started());
    SocketDULStreamFactory factory;
    PDU_Service service(factory);
    service.SetARRTimer(10);
    service.SetLocalAddress("TAGCORE");
    service.SetRemoteAddress("STORESCP");
    service.AddPresentationContextProposal(kCTImageStorage, kExplicitLE);
    // The test keeps its own pointer to read the recording later, while the service works with the
    // same object. Read it before Close, after which the service no longer holds the transport.
    auto* transport = new RecordingTransport();
    transport->Open("127.0.0.1", storescp.Port().c_str());
    ASSERT_EQ(service.RequestAssociation(transport), 1);
    // The sending limit has to come from the peer's answer, here the value given to storescp with
    // -pdu.
    EXPECT_EQ(service.GetPDUOutputStream()->GetMaxPDUSendLength(), 16384u);

    // The same instance UID goes into the data set and the command, as the two must name the same
    // object.
    const char* const instance = "1.2.840.987654.99.1";
    DICOMDataObject data;
    data.Push(new VR(0x0008, 0x0016, UID(kCTImageStorage)));
    data.Push(new VR(0x0008, 0x0018, UID(instance)));
    data.Push(new VR(0x0010, 0x0010, "INTEROP^TEST", 0));
    data.Push(US(0x0028, 0x0010, 200));
    data.Push(US(0x0028, 0x0011, 200));
    data.Push(US(0x0028, 0x0100, 16));
    // 200 x 200 samples of two bytes give 80,000 bytes, enough to need several PDUs.
    VR* pixels = new VR(0x7FE0, 0x0010, 200 * 200 * 2, 1);
    for (unsigned i = 0; i < 200 * 200 * 2; ++i)
        pixels->GetData()[i] = static_cast<unsigned char>(i * 7);
    data.Push(pixels);

    DICOMCommandObject command;
    command.Push(new VR(0x0000, 0x0002, UID(kCTImageStorage)));
    // Command field 0x0001 is a C-STORE request; the 7 below is the message ID the response has to
    // repeat.
    command.Push(US(0x0000, 0x0100, 0x0001));
    command.Push(US(0x0000, 0x0110, 7));
    command.Push(US(0x0000, 0x0700, 0));
    // Any data set type other than 0x0101 announces that a data set follows, so the peer waits for
    // the second Write.
    command.Push(US(0x0000, 0x0800, 0x0000));
    command.Push(new VR(0x0000, 0x1000, UID(instance)));
    const unsigned char id = service.GetBestPresentationContextID(kCTImageStorage, kExplicitLE, true);
    ASSERT_EQ(id, 1);
    // The command goes first and the data set follows on the same presentation context.
    ASSERT_EQ(service.Write(command, id, 0), 1);
    ASSERT_EQ(service.Write(data, id, 0), 1);

    DICOMCommandObject response;
    ASSERT_EQ(service.ReadCommand(response), 1) << TCResult::Describe(service.GetResultCode());
    // A response carries the request's command field with the top bit set: 0x0001 becomes 0x8001.
    EXPECT_EQ(response.GetUINT16(0x0000, 0x0100), 0x8001);
    EXPECT_EQ(response.GetUINT16(0x0000, 0x0120), 7);
    // Success is the value 0x0000, so the presence of the status is asserted separately first.
    ASSERT_NE(response.GetVR(0x0000, 0x0900), nullptr);
    EXPECT_EQ(response.GetUINT16(0x0000, 0x0900), 0x0000);

    size_t dataPDUs = 0;
    for (const auto& pdu : transport->itsPDUs) {
        // Only P-DATA-TF (type 4) is bound by the negotiated maximum; the recording also holds the
        // association request.
        if (pdu.first != 4)
            continue;
        ++dataPDUs;
        EXPECT_LE(pdu.second, 16384u);
    }
    // Four full PDUs carry at most 65,536 bytes, less than the 80,000 of pixels, so a fifth is
    // needed.
    EXPECT_GE(dataPDUs, 5u); // 80 KB of pixels in PDUs of at most 16 KB
    // Each PDU left in one write: header and body were never sent apart.
    EXPECT_EQ(transport->itsWrites, transport->itsPDUs.size());

    service.Close();
    EXPECT_EQ(service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
    EXPECT_EQ(service.GetResultCode(), TCNoError);
}

} // namespace
