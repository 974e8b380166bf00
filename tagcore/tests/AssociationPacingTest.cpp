// The association service over real sockets of 127.0.0.1, where the timing of the peer's writes matters:
// a peer that writes each PDU in two pieces with Nagle's algorithm on must not cost a delayed
// acknowledgement per message; a peer that sends no readable request gets an A-ABORT at once; and input
// that arrives one byte at a time reads as the same messages as input that arrives in one burst.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/SocketDULStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/UserInformationItem.h"
#include "tagcore/tests/NetworkTestSupport.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using network_test::ConnectTo;
using network_test::Loopback;
using pdu_test::Bytes;
using pdu_test::MemoryTransport;
using Clock = std::chrono::steady_clock;

const char* const kVerificationUID = "1.2.840.10008.1.1";
const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kImplicit = "1.2.840.10008.1.2";
const char* const kExplicit = "1.2.840.10008.1.2.1";
const Bytes kUserAbort{7, 0, 0, 0, 0, 4, 0, 0, 0, 0};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A peer's transport over a plain blocking socket with Nagle's algorithm left on. Every PDU it sends
// leaves as two writes: its first 12 bytes (the PDU header and, for P-DATA, the PDV header), then the
// rest, as some peers write their messages. Reads wait as long as the socket lets them.
class SplitWritingTransport : public pdu_test::FdTransport {
public:
    // Counts the PDUs sent in two writes into splitWrites, which outlives the transport.
    SplitWritingTransport(int fd, int& splitWrites) : FdTransport(fd), itsSplitWrites(splitWrites) {
        timeval limit{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }

    void Write(IOBuffer* buffer) override {
        std::unique_ptr<IOBuffer> owned(buffer);
        Send(Bytes(owned->GetCopyOutPointer(), owned->GetCopyOutPointer() + owned->GetBytesAvailable()));
    }
    void Write(const unsigned char* data, size_t size) override { Send(Bytes(data, data + size)); }
    void WriteGather(IOBuffer* const* buffers, size_t count) override {
        Bytes pdu;
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<IOBuffer> owned(buffers[i]);
            pdu.insert(pdu.end(), owned->GetCopyOutPointer(), owned->GetCopyOutPointer() + owned->GetBytesAvailable());
        }
        Send(pdu);
    }

private:
    void Send(const Bytes& bytes) {
        const size_t first = bytes.size() > 12 ? 12 : bytes.size();
        SendAll(bytes.data(), first);
        if (first < bytes.size()) {
            SendAll(bytes.data() + first, bytes.size() - first);
            ++itsSplitWrites;
        }
    }

    int& itsSplitWrites;
};

// Our socket transport over a connection accepted elsewhere.
SocketDULStream* StreamOver(int fd) {
    SocketDULStream* stream = new SocketDULStream();
    stream->GetSocket().ManageConnection(fd);
    return stream;
}

// Answers C-ECHO requests on an accepted association until the peer releases it.
void ServeEchoes(PDU_Service& acceptor) {
    const Verification echo;
    for (;;) {
        DICOMCommandObject command(TCEndian::LittleEndian);
        if (!acceptor.ReadCommand(command) || !echo.Read(acceptor, command))
            return;
    }
}

// 50 C-ECHOs against a peer that writes each PDU in two pieces with Nagle on: its second piece waits for
// our acknowledgement of the first. Without an acknowledgement sent at once, every exchange costs the
// delayed-acknowledgement timer (about 40 ms on Linux), 2 s for the 50; with it, far less. Both sides of
// ours are tried: the requester reading the peer's responses, and the acceptor reading its requests.
TEST(AssociationPacing, PeerWritingEachPDUInTwoPiecesWithNagleDoesNotStall) {
    for (const bool oursRequests : {true, false}) {
        SCOPED_TRACE(oursRequests ? "our requester, splitting acceptor" : "our acceptor, splitting requester");
        Loopback loopback;
        const int echoes = 50;
        int peerSplitWrites = 0;
        double seconds = -1;

        auto request = [&](DULStream* stream) {
            PDU_Service requester(SocketDULStreamFactory::GetInstance());
            requester.SetLocalAddress("PACING");
            requester.SetRemoteAddress("PEER");
            requester.AddPresentationContextProposal(kVerificationUID, kExplicit);
            ASSERT_EQ(requester.RequestAssociation(stream), 1) << TCResult::Describe(requester.GetResultCode());
            const Verification echo;
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < echoes; ++i)
                ASSERT_EQ(echo.Write(requester), 1) << "echo " << i;
            seconds = SecondsSince(start);
            requester.Close();
        };

        if (oursRequests) {
            std::thread peer([&] {
                const int fd = loopback.AcceptOne();
                PDU_Service acceptor(SocketDULStreamFactory::GetInstance());
                if (acceptor.WaitForAssociationRequest(new SplitWritingTransport(fd, peerSplitWrites)))
                    ServeEchoes(acceptor);
            });
            SocketDULStream* stream = new SocketDULStream();
            stream->Open("127.0.0.1", loopback.PortText().c_str());
            request(stream);
            peer.join();
        } else {
            std::thread ours([&] {
                PDU_Service acceptor(SocketDULStreamFactory::GetInstance());
                if (acceptor.WaitForAssociationRequest(StreamOver(loopback.AcceptOne())))
                    ServeEchoes(acceptor);
            });
            request(new SplitWritingTransport(ConnectTo(loopback.Port()), peerSplitWrites));
            ours.join();
        }
        // Every request or response of the peer was split (the association PDUs as well).
        EXPECT_GE(peerSplitWrites, echoes);
        EXPECT_GE(seconds, 0);
        EXPECT_LT(seconds, 1.0) << echoes << " C-ECHOs took " << seconds << " s";
    }
}

// Waits up to the limit for count bytes from the descriptor; what arrived.
Bytes ReadWithin(int fd, size_t count, std::chrono::milliseconds limit) {
    Bytes bytes;
    const Clock::time_point end = Clock::now() + limit;
    while (bytes.size() < count) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0)
            break;
        unsigned char buffer[64];
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// An A-ASSOCIATE-RQ made with our own classes.
Bytes AssociateRequest(const std::vector<std::pair<const char*, const char*>>& contexts, unsigned maxLength) {
    AAssociateRQPDU request("CALLER", "ACCEPTOR");
    for (const auto& context : contexts) {
        std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
        item->SetAbstractSyntax(RWCString(context.first));
        item->AddTransferSyntax(RWCString(context.second));
        request.AddPresentationContext(item.release());
    }
    request.GetUserInformationItem().SetMax(MaximumLengthSubItem(maxLength));
    request.Size();
    MemoryTransport transport;
    PDUOutputStream out(transport, 1 << 20);
    request.Write(out);
    return transport.Output();
}

// A first PDU that is no readable A-ASSOCIATE-RQ, from a peer that stays connected: the acceptor answers
// with an A-ABORT at once (not after its association timer), then closes when the peer does.
TEST(AssociationPacing, UnreadableFirstPDUGetsAnAbortAtOnce) {
    // The PDU length leaves out the last 8 bytes: the user information item runs past the PDU's end.
    Bytes itemsBeyondTheEnd = AssociateRequest({{kCT, kExplicit}}, 16384);
    const unsigned shorter = static_cast<unsigned>(itemsBeyondTheEnd.size()) - 6 - 8;
    for (int i = 0; i < 4; ++i)
        itemsBeyondTheEnd[2 + i] = static_cast<unsigned char>(shorter >> (24 - 8 * i));
    const struct {
        const char* what;
        Bytes bytes;
        TCResultCode code;
    } cases[] = {
        {"P-DATA-TF before a request", pdu_test::PDU(4, Bytes{0, 0, 0, 4, 1, 3, 0, 0}), TCPDUTypeMismatch},
        {"unknown PDU type 9", pdu_test::PDU(9, Bytes(16, 0)), TCInvalidPDU},
        {"request cut short by its own length", pdu_test::PDU(1, Bytes(20, 0)), TCPDULengthMismatch},
        {"request whose items run past its end", itemsBeyondTheEnd, TCItemLengthMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loopback loopback;
        int established = -1;
        int abortSent = -1;
        TCResultCode code = TCNoError;
        std::thread ours([&] {
            PDU_Service acceptor(SocketDULStreamFactory::GetInstance());
            acceptor.SetARRTimer(10);
            established = acceptor.WaitForAssociationRequest(StreamOver(loopback.AcceptOne()));
            abortSent = acceptor.AbortSent();
            code = acceptor.GetResultCode();
        });
        const int peer = ConnectTo(loopback.Port());
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(send(peer, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        const Bytes answer = ReadWithin(peer, kUserAbort.size(), std::chrono::milliseconds(1000));
        const double seconds = SecondsSince(start);
        EXPECT_EQ(answer, kUserAbort);
        EXPECT_LT(seconds, 1.0);
        close(peer);
        ours.join();
        EXPECT_EQ(established, 0);
        EXPECT_EQ(abortSent, 1);
        EXPECT_EQ(code, c.code) << TCResult::Describe(code);
    }
}

// The elements of an object as (tag, value bytes), in tag order.
std::vector<std::pair<unsigned, Bytes>> Elements(const DICOMObject& object) {
    std::vector<std::pair<unsigned, Bytes>> elements;
    DICOMObjectIterator walk(object, ImplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        Bytes value;
        if (element->GetData())
            value.assign(element->GetData(), element->GetData() + element->GetLength());
        elements.emplace_back((unsigned(element->GetGroup()) << 16) | element->GetElement(), value);
    }
    return elements;
}

struct Messages {
    std::vector<std::pair<unsigned, Bytes>> echo, store, dataSet;
    int released = 0;
};

// The same association arriving in one burst and one byte at a time: a request, a C-ECHO, a C-STORE whose
// data set spans several PDUs, and a release. The acceptor reads the same messages both ways.
TEST(AssociationPacing, InputByteByByteAndInOneBurstReadsTheSameMessages) {
    // The peer's bytes, made by an acceptor of ours in memory: the P-DATA-TF PDUs of the three messages,
    // at the peer's maximum length of 16384, so that the data set takes three PDUs.
    const Bytes request = AssociateRequest({{kVerificationUID, kImplicit}, {kCT, kExplicit}}, 16384);
    DICOMCommandObject echo(TCEndian::LittleEndian), store(TCEndian::LittleEndian);
    DICOMDataObject dataSet(TCEndian::LittleEndian);
    {
        MVRFactory<VR> commands(echo);
        echo.Push(commands.GetVR(0x0000, 0x0002, RWCString(kVerificationUID), '\0'));
        echo.Push(commands.InternalGetVR(0x0000, 0x0100, static_cast<unsigned short>(0x0030), nullptr));
        echo.Push(commands.InternalGetVR(0x0000, 0x0110, static_cast<unsigned short>(7), nullptr));
        echo.Push(commands.InternalGetVR(0x0000, 0x0800, static_cast<unsigned short>(0x0101), nullptr));
        MVRFactory<VR> storeCommands(store);
        store.Push(storeCommands.GetVR(0x0000, 0x0002, RWCString(kCT), '\0'));
        store.Push(storeCommands.InternalGetVR(0x0000, 0x0100, static_cast<unsigned short>(0x0001), nullptr));
        store.Push(storeCommands.InternalGetVR(0x0000, 0x0110, static_cast<unsigned short>(8), nullptr));
        store.Push(storeCommands.InternalGetVR(0x0000, 0x0700, static_cast<unsigned short>(0), nullptr));
        store.Push(storeCommands.InternalGetVR(0x0000, 0x0800, static_cast<unsigned short>(0x0000), nullptr));
        store.Push(storeCommands.GetVR(0x0000, 0x1000, RWCString("1.2.840.987654.42.1"), '\0'));
        MVRFactory<VR> data(dataSet);
        dataSet.Push(data.GetVR(0x0008, 0x0016, RWCString(kCT), '\0'));
        dataSet.Push(data.GetVR(0x0008, 0x0018, RWCString("1.2.840.987654.42.1"), '\0'));
        dataSet.Push(data.GetVR(0x0010, 0x0010, RWCString("PACING^TEST"), ' '));
        VR* pixels = new VR(0x7FE0, 0x0010, 40000, 1, TCEndian::LittleEndian);
        pixels->SetTypeCode(VR::MakeTypeCode('O', 'W'));
        for (unsigned i = 0; i < 40000; ++i)
            pixels->GetData()[i] = static_cast<unsigned char>(i * 13 + 5);
        dataSet.Push(pixels);
    }
    Bytes stream = request;
    {
        auto* memory = new MemoryTransport(request);
        PDU_Service producer(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(producer.WaitForAssociationRequest(memory), 1);
        memory->itsChunks.clear();
        ASSERT_EQ(producer.Write(echo, 1, 1), 1);
        ASSERT_EQ(producer.Write(store, 3, 0), 1);
        ASSERT_EQ(producer.Write(dataSet, 3, 1), 1);
        pdu_test::Append(stream, memory->Output());
    }
    pdu_test::Append(stream, Bytes{5, 0, 0, 0, 0, 4, 0, 0, 0, 0});

    auto receive = [&](bool byteByByte) {
        Messages got;
        Loopback loopback;
        std::thread ours([&] {
            PDU_Service acceptor(SocketDULStreamFactory::GetInstance());
            acceptor.SetARRTimer(10);
            if (!acceptor.WaitForAssociationRequest(StreamOver(loopback.AcceptOne())))
                return;
            DICOMCommandObject echoRead(TCEndian::LittleEndian), storeRead(TCEndian::LittleEndian);
            DICOMDataObject dataRead(TCEndian::LittleEndian);
            if (acceptor.ReadCommand(echoRead))
                got.echo = Elements(echoRead);
            if (acceptor.ReadCommand(storeRead))
                got.store = Elements(storeRead);
            if (acceptor.Read(dataRead))
                got.dataSet = Elements(dataRead);
            DICOMCommandObject none(TCEndian::LittleEndian);
            got.released = !acceptor.ReadCommand(none) &&
                           acceptor.GetAssociationStatus() == PDU_Service::AssociationReleasedByPeer;
        });
        const int peer = ConnectTo(loopback.Port());
        const int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (byteByByte) {
            for (unsigned char byte : stream)
                EXPECT_EQ(send(peer, &byte, 1, MSG_NOSIGNAL), 1);
        } else {
            EXPECT_EQ(send(peer, stream.data(), stream.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stream.size()));
        }
        shutdown(peer, SHUT_WR);
        // What the acceptor sent (its A-ASSOCIATE-AC and A-RELEASE-RP) is drained until it closes.
        while (!ReadWithin(peer, 4096, std::chrono::milliseconds(5000)).empty()) {
        }
        close(peer);
        ours.join();
        return got;
    };

    const Messages burst = receive(false);
    const Messages single = receive(true);
    EXPECT_EQ(burst.echo, Elements(echo));
    EXPECT_EQ(burst.store, Elements(store));
    EXPECT_EQ(burst.dataSet, Elements(dataSet));
    EXPECT_EQ(burst.released, 1);
    EXPECT_EQ(single.echo, burst.echo);
    EXPECT_EQ(single.store, burst.store);
    EXPECT_EQ(single.dataSet, burst.dataSet);
    EXPECT_EQ(single.released, 1);
}

} // namespace
