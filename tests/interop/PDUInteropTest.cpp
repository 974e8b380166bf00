// Association PDUs against dcmtk's storescp and storescu on 127.0.0.1.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/SocketDULStream.h"
#include "tests/support/ChildProcess.h"

// Exercises association setup from both sides without transferring an image. As requester, the
// test proposes three contexts to a storescp child, checks the acceptance and releases the
// association. As acceptor, the StorescuPeer fixture listens, starts storescu, parses the request
// it sends and rejects it, and each test then checks the parsed request. The order of starting
// differs: storescp has to be listening before the test connects, while the fixture's own socket
// must listen before storescu is started.
extern char** environ;

namespace {

const char* const kCTImageStorage = "1.2.840.10008.5.1.4.1.1.2";
const char* const kVerification = "1.2.840.10008.1.1";
const char* const kImplicitLE = "1.2.840.10008.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";
const char* const kApplicationContext = "1.2.840.10008.3.1.1.1";
// storescu is given this file to send, and proposes contexts for its CT storage class.
const char* const kCTFile = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// A socket bound to a free port of 127.0.0.1, or -1.
int BoundLoopbackSocket() {
    // Close-on-exec keeps the descriptor out of the child processes started later.
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one; PortOf finds out which.
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}

// Asks the system for the address actually bound and turns the port from network to host byte
// order.
int PortOf(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

using test_support::ChildProcess;

TEST(StorescpPeer, AnswersOurRequestWithAnAcceptanceWeParse) {
    const int port = test_support::FreePort();
    // The peer announces this PDU limit in its acceptance, where it is checked below.
    ChildProcess storescp({"storescp", "-aet", "STORESCP", "--max-pdu", "16384", std::to_string(port)});
    ASSERT_TRUE(storescp.Started());

    SocketDULStream transport;
    ASSERT_TRUE(test_support::WaitUntilListening(port));
    transport.Open("127.0.0.1", std::to_string(port).c_str());
    transport.SetTimeout(20);

    AAssociateRQPDU request("VIEWER", "STORESCP");
    PresentationContextItem ct;
    ct.SetAbstractSyntax(RWCString(kCTImageStorage));
    // Both syntaxes are offered for one context, and the peer has to choose one; the test expects
    // the explicit one.
    ct.AddTransferSyntax(RWCString(kExplicitLE));
    ct.AddTransferSyntax(RWCString(kImplicitLE));
    // The items are given no id here. The answers show them numbered 1, 3 and 5 in the order of
    // adding, as ids must be odd.
    request.AddPresentationContext(ct);
    request.AddPresentationContext(PresentationContextItem{AbstractSyntaxSubItem(RWCString(kVerification)),
                                                           TransferSyntaxItem(RWCString(kImplicitLE))});
    // A made-up abstract syntax that storescp does not support: this context alone is refused,
    // while the association is still accepted.
    request.AddPresentationContext(PresentationContextItem{AbstractSyntaxSubItem(RWCString("1.2.3.4.5.6.7")),
                                                           TransferSyntaxItem(RWCString(kImplicitLE))});
    request.GetUserInformationItem().SetMax(
        MaximumLengthSubItem(PDUInputStream::GetDefaultMaxPDUReceiveLength()));
    request.GetUserInformationItem().SetClass(
        ImplementationClassUIDSubItem(RWCString("1.2.840.987654.7.7.2000")));
    request.GetUserInformationItem().SetVersion(
        ImplementationVersionNameSubItem(RWCString("2.5WIN32-22SEP00")));

    PDUOutputStream output(transport, PDUOutputStream::GetDefaultMaxPDUSendLength());
    ASSERT_EQ(request.Write(output), 1);

    PDUInputStream input(transport);
    AAssociateACPDU accept;
    unsigned count = 0;
    ASSERT_EQ(accept.Read(input, count), 1);
    // The length field leaves out the six bytes in front of the content: type, reserved byte and
    // the length itself.
    EXPECT_EQ(count, accept.GetPDULength() + 6);
    // Parsing has to use up the PDU exactly, or the leftover would be taken for part of the next
    // one.
    EXPECT_EQ(input.HasMoreData(), 0);
    EXPECT_EQ(accept.GetProtocolVersion(), 1);
    EXPECT_EQ(accept.GetCalledAETitle().GetTitle(), "STORESCP");
    EXPECT_EQ(accept.GetCallingAETitle().GetTitle(), "VIEWER");
    EXPECT_TRUE(accept.GetApplicationContext().GetName() == kApplicationContext);

    const auto& answers = accept.GetAcceptedContextList();
    ASSERT_EQ(answers.entries(), 3u);
    EXPECT_EQ(answers[0]->PresentationContextID(), 1);
    EXPECT_EQ(answers[0]->GetResult(), PresentationContextAcceptItem::Accepted);
    EXPECT_TRUE(answers[0]->GetTransferSyntax().GetUID() == kExplicitLE);
    EXPECT_EQ(answers[1]->PresentationContextID(), 3);
    EXPECT_EQ(answers[1]->GetResult(), PresentationContextAcceptItem::Accepted);
    EXPECT_TRUE(answers[1]->GetTransferSyntax().GetUID() == kImplicitLE);
    EXPECT_EQ(answers[2]->PresentationContextID(), 5);
    // The transfer syntax is not checked here, because it has no meaning in a refused context.
    EXPECT_EQ(answers[2]->GetResult(), PresentationContextAcceptItem::AbstractSyntaxNotSupported);

    const UserInformationItem& info = accept.GetUserInformationItem();
    EXPECT_EQ(info.GetMax(), 16384u);
    EXPECT_FALSE(info.GetClass().ImplementationName().IsNull());
    EXPECT_GT(info.GetVersion().Version().GetSize(), 0u);

    AReleaseRQPDU release;
    ASSERT_EQ(release.Write(output), 1);
    AReleaseRPPDU reply;
    ASSERT_EQ(reply.Read(input, count), 1);
    // Six header bytes and four reserved ones. The count is that of this PDU alone, not added to
    // the acceptance's.
    EXPECT_EQ(count, 10u);
}

// Accepts one connection on 127.0.0.1, reads the peer's A-ASSOCIATE-RQ and rejects it.
class StorescuPeer : public ::testing::Test {
protected:
    // Fills the caller's request from what storescu sends. The extra arguments go in front of the
    // host, port and file, where storescu expects its options.
    void ReceiveRequest(const std::vector<std::string>& extraArguments, AAssociateRQPDU& request) {
        const int listener = BoundLoopbackSocket();
        ASSERT_GE(listener, 0);
        // Listening starts before the child does, so its connection is queued even if it arrives
        // before accept4 is called.
        ASSERT_EQ(listen(listener, 1), 0);
        std::vector<std::string> arguments{"storescu", "-aet", "STORESCU", "-aec", "VIEWER"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        arguments.push_back("127.0.0.1");
        arguments.push_back(std::to_string(PortOf(listener)));
        arguments.push_back(kCTFile);
        ChildProcess storescu(arguments);
        ASSERT_TRUE(storescu.Started());

        // Waits at most ten seconds, so a storescu that never connects fails the test instead of
        // blocking accept4 forever.
        pollfd waiting{listener, POLLIN, 0};
        ASSERT_EQ(poll(&waiting, 1, 10000), 1) << "storescu did not connect";
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // One connection is all that is needed; the accepted socket stays open without the
        // listener.
        close(listener);
        ASSERT_GE(connection, 0);

        SocketDULStream transport;
        // Hands the accepted descriptor to the transport's socket, so it is not closed here.
        transport.GetSocket().ManageConnection(connection);
        transport.SetTimeout(20);
        PDUInputStream input(transport);
        unsigned count = 0;
        ASSERT_EQ(request.Read(input, count), 1);
        EXPECT_EQ(count, request.GetPDULength() + 6);
        EXPECT_EQ(input.HasMoreData(), 0);

        PDUOutputStream output(transport, PDUOutputStream::GetDefaultMaxPDUSendLength());
        // The rejection ends the exchange before any image is sent, and storescu is then expected
        // to exit by itself within ten seconds.
        AAssociateRJPDU reject(AAssociateRJPDU::RejectedPermanent, AAssociateRJPDU::ServiceUser,
                               AAssociateRJPDU::NoReasonGiven);
        EXPECT_EQ(reject.Write(output), 1);
        EXPECT_TRUE(storescu.WaitForExit(std::chrono::seconds(10)));
    }

    static void ExpectStorescuRequest(const AAssociateRQPDU& request) {
        EXPECT_EQ(request.GetCallingAppTitle(), "STORESCU");
        EXPECT_EQ(request.GetCalledAppTitle(), "VIEWER");
        EXPECT_EQ(request.GetProtocolVersion(), 1);
        EXPECT_TRUE(request.GetApplicationContext().GetName() == kApplicationContext);
        bool ctProposed = false;
        for (const PresentationContextItem* item : request.PresentationContextList()) {
            // Context ids are odd by the standard.
            EXPECT_EQ(item->GetPresentationContextID() % 2, 1);
            // Looking up the id must lead back to this very item. If two items shared an id, the
            // one result could not equal both, so this also checks that ids are unique.
            EXPECT_EQ(request.GetPresentationContextItem(item->GetPresentationContextID()), item);
            EXPECT_FALSE(item->GetTransferSyntaxList().isEmpty());
            // storescu may propose other contexts too; one for CT storage is enough.
            if (item->GetAbstractSyntax().GetName() == kCTImageStorage)
                ctProposed = true;
        }
        EXPECT_TRUE(ctProposed);
        const UserInformationItem& info = request.GetUserInformationItem();
        // No PDU size is passed to storescu, so this is its default.
        EXPECT_EQ(info.GetMax(), 16384u);
        EXPECT_FALSE(info.GetClass().ImplementationName().IsNull());
    }
};

TEST_F(StorescuPeer, RequestParses) {
    AAssociateRQPDU request;
    ReceiveRequest({}, request);
    ExpectStorescuRequest(request);
    // Without extra options, the reader knows each sub-item of the user information and skips
    // none.
    EXPECT_EQ(request.GetUserInformationItem().GetIgnoredSubitemsLength(), 0u);
}

// The identity sub-item is skipped and counted by the reader rather than parsed. The checks of the
// plain request therefore still hold, and only the ignored length changes, from 0 to 20.
TEST_F(StorescuPeer, RequestWithUserIdentityParses) {
    AAssociateRQPDU request;
    ReceiveRequest({"--user", "alice", "--password", "secret"}, request);
    ExpectStorescuRequest(request);
    // The user identity sub-item after its type byte: reserved byte and length, identity type,
    // response flag, "alice" and "secret" with their 2-byte lengths.
    EXPECT_EQ(request.GetUserInformationItem().GetIgnoredSubitemsLength(), 3u + 1 + 1 + 2 + 5 + 2 + 6);
}

} // namespace
