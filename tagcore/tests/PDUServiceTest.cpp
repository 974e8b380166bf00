// The association service against a scripted peer on 127.0.0.1: the peer is made of our own PDU
// classes over a plain socket and plays the answers that dcmtk's tools never give (rejections, aborts,
// release collisions, stray PDUs, silence).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UsablePresentationContext.h"
#include "tagcore/network/UserInformationItem.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using pdu_test::Bytes;
using pdu_test::FdTransport;
using pdu_test::PData;

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
const char* const kUS = "1.2.840.10008.5.1.4.1.1.6.1";
// The first three transfer syntaxes are native, the JPEG ones below are compressed. The choice of
// a context and the memory of refused ones treat the two groups differently.
const char* const kImplicit = "1.2.840.10008.1.2";
const char* const kExplicit = "1.2.840.10008.1.2.1";
const char* const kBigEndian = "1.2.840.10008.1.2.2";
const char* const kJPEGLossless = "1.2.840.10008.1.2.4.70";
const char* const kJPEGBaseline = "1.2.840.10008.1.2.4.50";
const char* const kJPEG2000 = "1.2.840.10008.1.2.4.91";
// Also the key under which refusals are stored in the usage memory, so the tests that cause
// refusals remove them under this title.
const char* const kPeerTitle = "SCRIPTED";

// What a scripted peer saw: the type of every PDU it read after the association was set up, and the
// fields of an A-ABORT among them.
struct PeerLog {
    // The association request is not listed here, because ReadRequest() does not record it.
    std::vector<int> received;
    // Stays -1 as long as no A-ABORT was read, which the tables below use to say that none is
    // expected.
    int abortSource = -1;
    int abortReason = -1;
    // Kept whole because Accept() builds its answer from it.
    AAssociateRQPDU request;
};

// The peer's end of one connection. The transport is declared first because both streams are
// constructed on it, and members are initialized in the order of their declaration.
struct PeerIO {
    explicit PeerIO(int fd) : transport(fd), in(transport), out(transport, 1 << 20) {}
    FdTransport transport;
    PDUInputStream in;
    PDUOutputStream out;
    PeerLog log;

    // Reads the next PDU whole; its type, or 0 at the end of the connection.
    int Expect() {
        // A stream failure counts as the end of the connection, so a script can go on to its last
        // line and the log still tells what arrived.
        try {
            if (!in.Start())
                return 0;
        } catch (const StreamIOException&) {
            return 0;
        }
        const int type = in.GetPDUType();
        // An abort is read for its source and reason; other PDUs are thrown away whole, so that
        // the next call starts at a header.
        if (type == AAbortRQPDU::itsPDUType) {
            AAbortRQPDU abort;
            unsigned count = 0;
            // Start() has already consumed the header, so just the body is left to read.
            abort.ReadDynamic(in, count);
            log.abortSource = abort.GetSource();
            log.abortReason = abort.GetReason();
        } else {
            in.DiscardPDU();
        }
        log.received.push_back(type);
        return type;
    }
    // Reads PDUs until the connection ends or an A-RELEASE-RP or an A-ABORT arrives.
    void ExpectUntilTheEnd() {
        // The loop has no body because Expect() does the recording. A type such as 5 is logged and
        // the loop goes on.
        for (int type = Expect(); type != 0 && type != 6 && type != 7; type = Expect()) {
        }
    }
    // Must be the first step of a script. It does not check the type, and Accept() relies on the
    // request it stores.
    void ReadRequest() {
        in.Start();
        unsigned count = 0;
        log.request.ReadDynamic(in, count);
    }
    // Answers every proposed context: result 0 with the given syntax, or the given refusal.
    void Accept(const std::vector<std::pair<int, std::string>>& answers, unsigned maxLength = 16384) {
        // The titles and the application context are taken from the request.
        AAssociateACPDU accept(log.request.GetCallingAppTitle(), log.request.GetCalledAppTitle());
        accept.SetApplicationContext(log.request.GetApplicationContext());
        const auto& proposed = log.request.PresentationContextList();
        for (size_t i = 0; i < proposed.entries(); ++i) {
            // Answers with the first proposed transfer syntax unless told otherwise, so a proposed
            // context must have at least one.
            std::string syntax = static_cast<const char*>(proposed[i]->GetTransferSyntaxList()[0]->GetUID());
            int result = 0;
            // Contexts beyond the end of the list are accepted as proposed, so Accept({}) accepts
            // them all.
            if (i < answers.size()) {
                result = answers[i].first;
                if (!answers[i].second.empty())
                    syntax = answers[i].second;
            }
            // The answer is tied to its proposal by the context ID; the position in the list is
            // not what the standard goes by.
            PresentationContextAcceptItem item(TransferSyntaxItem(RWCString(syntax.c_str())),
                                               proposed[i]->GetPresentationContextID());
            item.SetResult(static_cast<unsigned char>(result));
            accept.AddPresentationContextAccept(item);
        }
        UserInformationItem user;
        // The length announced here limits what the service may send to this peer, not what the
        // peer sends.
        user.SetMax(MaximumLengthSubItem(maxLength));
        user.SetClass(ImplementationClassUIDSubItem(RWCString("1.2.3.4")));
        accept.SetUserInformationItem(user);
        accept.Write(out);
    }
    // Builds the PDU with default fields. An abort goes out with the service user as its source;
    // other aborts would have to be sent as raw bytes.
    void Send(int type) {
        switch (type) {
        case AReleaseRQPDU::itsPDUType: AReleaseRQPDU().Write(out); break;
        case AReleaseRPPDU::itsPDUType: AReleaseRPPDU().Write(out); break;
        case AAbortRQPDU::itsPDUType: AAbortRQPDU(AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified).Write(out); break;
        default: FAIL() << "no such PDU in the script";
        }
    }
    // Goes around the PDU classes, so PDUs they could not produce, such as type 9 or a false
    // length, can be sent.
    void SendRaw(const Bytes& bytes) { transport.Write(bytes.data(), bytes.size()); }
};

// A peer that listens on a free port of 127.0.0.1, takes one connection and runs its script on it.
class ScriptedPeer {
public:
    // The socket is bound and listening before the constructor returns. The port is therefore
    // known at once, and a client can connect even if the thread has not reached accept() yet.
    explicit ScriptedPeer(std::function<void(PeerIO&)> script) {
        itsListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is 0, which makes the system choose a free one; getsockname()
        // below finds out which. Tests running side by side do not collide this way.
        bind(itsListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(itsListener, 1);
        socklen_t length = sizeof address;
        getsockname(itsListener, reinterpret_cast<sockaddr*>(&address), &length);
        itsPort = ntohs(address.sin_port);
        // The script is copied into the thread, but what the script itself captures by reference
        // must live until Join().
        itsThread = std::thread([this, script] {
            const int fd = accept(itsListener, nullptr, nullptr);
            if (fd < 0)
                return;
            // Ten seconds without data end a receive, so a script waiting for a PDU that never
            // comes cannot block the join for good.
            timeval limit{10, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            PeerIO io(fd);
            try {
                // An exception ends the script but must not leave the thread, which would
                // terminate the whole test program. The library's exceptions are caught separately
                // from the standard ones.
                script(io);
            } catch (const std::exception&) {
            } catch (const ExceptionBase&) {
            }
            // Copied at the very end of the thread. A test may look at the log only after Join(),
            // both to see it filled and to avoid a race.
            log = io.log;
        });
    }
    ~ScriptedPeer() { Join(); }
    // May be called twice: the second call finds no thread and no listener. The thread is joined
    // before the listener is closed because it may still be in accept(), so somebody must have
    // connected by then.
    void Join() {
        if (itsThread.joinable())
            itsThread.join();
        if (itsListener >= 0)
            close(itsListener);
        itsListener = -1;
    }
    std::string Port() const { return std::to_string(itsPort); }

    PeerLog log;

private:
    int itsListener = -1;
    int itsPort = 0;
    std::thread itsThread;
};

// The service with the acceptor-side mark reachable.
class TestService : public PDU_Service {
public:
    // Connections come from the factory given here, and the using declaration below makes the
    // setter public so that a test can swap the role for a release.
    explicit TestService(DULStreamFactory& factory) : PDU_Service(factory) {}
    using PDU_Service::SetWeAreRequester;
};

struct Fixture {
    // Declared before the service, which is constructed on it and has to be destroyed first.
    SocketDULStreamFactory factory;
    TestService service{factory};
    Fixture() {
        service.SetLocalAddress("TESTSCU");
        service.SetRemoteAddress(kPeerTitle);
        // Seconds to wait for the peer during a release or after an abort; short enough to keep a
        // failing test from hanging.
        service.SetARRTimer(5);
    }
    // Returns what RequestAssociation() returns: 1 when the association stands, 0 otherwise, with
    // the cause in the result code.
    int Connect(ScriptedPeer& peer) {
        return service.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str()));
    }
};

TEST(PDUServiceRequester, RejectionLeavesTheFieldsReadable) {
    // Declared before the fixture, so it is destroyed after the service; its destructor waits for
    // the script to finish.
    ScriptedPeer peer([](PeerIO& io) {
        io.ReadRequest();
        AAssociateRJPDU(AAssociateRJPDU::RejectedPermanent, AAssociateRJPDU::ServiceUser,
                        AAssociateRJPDU::CalledAETitleNotRecognized)
            .Write(io.out);
    });
    Fixture f;
    f.service.AddPresentationContextProposal(kCT, kExplicit);
    EXPECT_EQ(f.Connect(peer), 0);
    EXPECT_EQ(f.service.GetResultCode(), TCAssociationRejected);
    EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationRejected);
    // Result 1 is permanent, source 1 the service user, reason 7 the unknown called title: the
    // three values the peer has sent.
    EXPECT_EQ(f.service.GetAAssociateRJPDU().GetResult(), 1);
    EXPECT_EQ(f.service.GetAAssociateRJPDU().GetSource(), 1);
    EXPECT_EQ(f.service.GetAAssociateRJPDU().GetReason(), 7);
    EXPECT_FALSE(f.service.Connected());
    peer.Join();
    // On the wire a title fills 16 bytes, so the comparison also shows that the padding is gone.
    EXPECT_EQ(peer.log.request.GetCalledAppTitle(), "SCRIPTED");
    EXPECT_EQ(peer.log.request.GetCallingAppTitle(), "TESTSCU");
}

TEST(PDUServiceRequester, RequestFailuresBeforeAndInsteadOfAnAnswer) {
    {
        // The status stays pending since the request was never sent, although the transport had
        // been connected.
        Fixture f; // no proposals: nothing is sent
        ScriptedPeer peer([](PeerIO& io) { io.Expect(); });
        EXPECT_EQ(f.Connect(peer), 0);
        EXPECT_EQ(f.service.GetResultCode(), TCNoAbstractSyntaxes);
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationPending);
        // Closes the connection so that the peer's Expect() returns and the join below does not
        // have to wait for the receive limit.
        f.service.Close();
        peer.Join();
        // Close() may or may not have sent something. The one thing excluded is an association
        // request, type 1.
        EXPECT_TRUE(peer.log.received.empty() || peer.log.received[0] != 1);
    }
    {
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        // A null stream is what a failed connect would hand over. It is reported by the result
        // code, and the status is closed rather than pending.
        EXPECT_EQ(f.service.RequestAssociation(nullptr), 0);
        EXPECT_EQ(f.service.GetResultCode(), TCClosedByUs);
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationClosed);
    }
    {
        // The script ends right after the request, and the service sees the connection go while it
        // waits for the answer.
        ScriptedPeer peer([](PeerIO& io) { io.ReadRequest(); }); // closes without answering
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        EXPECT_EQ(f.Connect(peer), 0);
        EXPECT_EQ(f.service.GetResultCode(), TCClosedByPeer);
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationPending);
    }
    {
        // An A-ABORT instead of an answer: this side aborts (provider, unrecognized PDU) and waits.
        ScriptedPeer peer([](PeerIO& io) {
            io.ReadRequest();
            io.Send(AAbortRQPDU::itsPDUType);
            io.Expect();
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        EXPECT_EQ(f.Connect(peer), 0);
        // The wait meets the peer's A-ABORT once more.
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationAbortedByPeer);
        // The result tells how the transport ended, while the status tells what the peer did.
        EXPECT_EQ(f.service.GetResultCode(), TCClosedByUs);
        peer.Join();
        EXPECT_EQ(peer.log.received, std::vector<int>({7}));
        // Source 2 is the service provider and reason 1 an unrecognized PDU.
        EXPECT_EQ(peer.log.abortSource, 2);
        EXPECT_EQ(peer.log.abortReason, 1);
    }
    {
        // A PDU of an unknown type instead of an answer: this side aborts (provider, unrecognized PDU) at
        // once and closes.
        ScriptedPeer peer([](PeerIO& io) {
            io.ReadRequest();
            // Type 9 lies outside the defined types 1 to 7, and the header is otherwise well
            // formed.
            io.SendRaw(pdu_test::PDU(9, Bytes(4, 0)));
            io.Expect();
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        EXPECT_EQ(f.Connect(peer), 0);
        EXPECT_EQ(f.service.GetResultCode(), TCInvalidPDU);
        // Closed here, where the abort above left AssociationAbortedByPeer: the status shows which
        // of the two was met.
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationClosed);
        EXPECT_EQ(f.service.AbortSent(), 1);
        peer.Join();
        EXPECT_EQ(peer.log.received, std::vector<int>({7}));
        EXPECT_EQ(peer.log.abortSource, 2);
        EXPECT_EQ(peer.log.abortReason, 1);
    }
}

// Both contexts are refused: result 4 for JPEG baseline (transfer syntaxes not supported) and 3
// for explicit (abstract syntax not supported). An accepted association without a usable context
// is of no use, so the request fails and the status is closed.
TEST(PDUServiceRequester, EveryContextRefusedRecordsTheCompressedSyntaxes) {
    ScriptedPeer peer([](PeerIO& io) {
        io.ReadRequest();
        io.Accept({{4, ""}, {3, ""}});
        io.Expect();
    });
    Fixture f;
    f.service.AddPresentationContextProposal(kUS, kJPEGBaseline);
    f.service.AddPresentationContextProposal(kUS, kExplicit);
    EXPECT_EQ(f.Connect(peer), 0);
    EXPECT_EQ(f.service.GetResultCode(), TCAllContextsRejected);
    EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationClosed);
    auto& memory = PresentationContextUsageManager::itsInstance;
    EXPECT_EQ(memory.IsRejectedContext(kPeerTitle, kUS, kJPEGBaseline), 1);
    // The native syntax was refused as well but is not remembered, so it can be proposed to this
    // peer again.
    EXPECT_EQ(memory.IsRejectedContext(kPeerTitle, kUS, kExplicit), 0);
    // The memory is one static instance for the whole process. An entry left behind would change
    // the choice of contexts in later tests.
    memory.RemoveRejectedContext(kPeerTitle, kUS, kJPEGBaseline);
}

TEST(PDUServiceRequester, MaximumLengthNegotiation) {
    // The user data of one PDU is the accepted length less 6 bytes for the value header (4 length,
    // 1 context ID, 1 control). 16384 gives 16378. Zero means no limit and 100000 is above the
    // service's own ceiling, so both end at 32768 - 6 = 32762. A length of 5 has no room for the
    // header, and 8 is used instead.
    const struct {
        unsigned announced;
        unsigned userData;
    } cases[] = {{0, 32768 - 6}, {5, 8}, {16384, 16384 - 6}, {100000, 32768 - 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        ScriptedPeer peer([&](PeerIO& io) {
            io.ReadRequest();
            io.Accept({}, c.announced);
            io.Expect();
            io.Send(AReleaseRPPDU::itsPDUType);
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        // ASSERT rather than EXPECT, because the stream queried below exists only with an
        // association.
        ASSERT_EQ(f.Connect(peer), 1);
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationEstablishedRequester);
        EXPECT_EQ(f.service.GetPDUOutputStream()->GetMaxUserDataSize(), c.userData);
        // The block size is normally the whole value with its header, so 6 more than the user
        // data. For the announced 5 it is 8, the same as the user data size.
        EXPECT_EQ(f.service.GetDULStream()->GetMaximumOutputBlockSize(), c.announced == 5 ? 8u : c.userData + 6);
        f.service.Close();
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
        peer.Join();
        // Our request announced the default receive length.
        EXPECT_EQ(peer.log.request.GetUserInformationItem().GetMax(), PDUInputStream::itsDefaultMaxPDUReceiveLength);
    }
}

// Each row scripts what the peer does once it has read the release request, and the service's
// Close() has to come out of it with the given status, result and abort.
TEST(PDUServiceRelease, ReleaseAnswersCollisionsAndAborts) {
    enum Side { Requester, Acceptor };
    const struct {
        const char* name;
        // Who answers first in a collision depends on this. The requester replies to the peer's
        // request and then waits for its own reply; the acceptor waits for the reply first and
        // answers afterwards.
        Side side;
        // A negative number makes the peer read one PDU, and its digits just say which one is due.
        // So {5, -6, 6} means: send a release request, read the reply, send the reply. The
        // acceptor's row {5, 6, -6} sends both before reading.
        std::vector<int> peerSends; // after reading our A-RELEASE-RQ; 4 is a P-DATA-TF
        // What the peer must have read after the first release request. In the second collision
        // that is the reply to the first request (6) and the abort caused by the repeated one (7).
        std::vector<int> peerExpects;
        PDU_Service::AssociationStatus status;
        TCResultCode result;
        // Both are -1 where no abort may be sent. 2 and 2 stand for the service provider and an
        // unexpected PDU.
        int abortSource, abortReason;
    } cases[] = {
        {"plain release", Requester, {6}, {}, PDU_Service::AssociationReleasedLocally, TCNoError, -1, -1},
        {"P-DATA discarded", Requester, {4, 4, 6}, {}, PDU_Service::AssociationReleasedLocally, TCNoError, -1, -1},
        {"peer aborts", Requester, {7}, {}, PDU_Service::AssociationAbortedByPeer, TCPeerAborted, -1, -1},
        {"requester collision", Requester, {5, -6, 6}, {6}, PDU_Service::AssociationReleasedLocally, TCNoError, -1,
         -1},
        {"acceptor collision", Acceptor, {5, 6, -6}, {6}, PDU_Service::AssociationReleasedByPeer, TCNoError, -1, -1},
        {"second collision", Requester, {5, 5, -6, -7}, {6, 7}, PDU_Service::AssociationClosed, TCNoError, 2, 2},
        {"peer closes", Requester, {}, {}, PDU_Service::AssociationClosed, TCClosedByPeer, -1, -1},
        {"stray acceptance", Requester, {2, -7}, {7}, PDU_Service::AssociationClosed, TCNoError, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](PeerIO& io) {
            io.ReadRequest();
            io.Accept({});
            // Stops the script when something else arrives first. The list compared at the end
            // then shows what it was.
            if (io.Expect() != AReleaseRQPDU::itsPDUType)
                return;
            for (int step : c.peerSends) {
                if (step < 0) {
                    io.Expect(); // what this side answers
                } else if (step == 4) {
                    // Data still under way when a release begins is legal, so the service has to
                    // throw it away and go on waiting for the reply.
                    io.SendRaw(PData(1, 0, Bytes(10, 0x55)));
                } else if (step == 2) {
                    io.Accept({});
                } else {
                    io.Send(step);
                }
            }
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        ASSERT_EQ(f.Connect(peer), 1);
        // The association was really made as requester; the mark is changed afterwards to reach
        // the acceptor's branch of the release without a listening service.
        if (c.side == Acceptor)
            f.service.SetWeAreRequester(0);
        f.service.Close();
        EXPECT_EQ(f.service.GetAssociationStatus(), c.status);
        EXPECT_EQ(f.service.GetResultCode(), c.result);
        // Whatever way the release ended, Close() leaves neither a stream nor usable contexts
        // behind.
        EXPECT_EQ(f.service.GetDULStream(), nullptr);
        EXPECT_EQ(f.service.GetUsablePresentationContextCount(), 0u);
        peer.Join();
        // Begins with the release request that the script always reads first; the row's own list
        // follows.
        std::vector<int> expected{5};
        expected.insert(expected.end(), c.peerExpects.begin(), c.peerExpects.end());
        EXPECT_EQ(peer.log.received, expected);
        EXPECT_EQ(peer.log.abortSource, c.abortSource);
        EXPECT_EQ(peer.log.abortReason, c.abortReason);
    }
}

TEST(PDUServiceRelease, CloseWithoutAnAssociationSendsNothing) {
    SocketDULStreamFactory factory;
    PDU_Service service(factory);
    // The state of a newly constructed service, before any connection: closed, with a result code
    // that says there is no transport.
    EXPECT_EQ(service.GetAssociationStatus(), PDU_Service::AssociationClosed);
    EXPECT_EQ(service.GetResultCode(), TCTransportNotConnected);
    service.Close();
    EXPECT_EQ(service.GetAssociationStatus(), PDU_Service::AssociationClosed);
    // Close() replaces the result code even when there was nothing to close, so a caller must read
    // it before closing.
    EXPECT_EQ(service.GetResultCode(), TCNoError);
    // No association was ever started: the abort has nothing to go through.
    EXPECT_EQ(service.Abort(AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified), 0);
    EXPECT_EQ(service.GetResultCode(), TCTransportNotConnected);
    // With no transport the wait succeeds at once instead of running for the length of the timer.
    EXPECT_EQ(service.WaitForTransportCloseOrTimeout(), 1);
    EXPECT_EQ(service.GetResultCode(), TCClosedByUs);
}

TEST(PDUServiceRelease, SilentPeerEndsTheWaitWhenTheTimerRunsOut) {
    ScriptedPeer peer([](PeerIO& io) {
        io.ReadRequest();
        io.Accept({});
        io.Expect(); // silent until this side closes
    });
    Fixture f;
    f.service.AddPresentationContextProposal(kCT, kExplicit);
    ASSERT_EQ(f.Connect(peer), 1);
    // Changed after the connection is made, so the wait below is the one it governs.
    f.service.SetARRTimer(2);
    const int timeout = f.service.GetTimeout();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.service.WaitForTransportCloseOrTimeout(), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(f.service.GetResultCode(), TCClosedByUs);
    // Wide bounds around the two seconds of the timer, to allow for coarse timers and a loaded
    // machine. The upper one stays below the peer's ten-second receive limit, so a peer giving up
    // could not pass for the timer.
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 8.0);
    EXPECT_EQ(f.service.GetTimeout(), timeout); // the transport's own time-out is back
    // The wait closes the connection but keeps the stream object, unlike Close(), after which
    // GetDULStream() is null.
    EXPECT_EQ(f.service.GetDULStream()->InputConnected(), 0);
    peer.Join();
    EXPECT_TRUE(peer.log.received.empty()); // the end of the connection, nothing else
}

TEST(PDUServiceRead, PDUsOtherThanDataEndTheRead) {
    const struct {
        const char* name;
        // Left empty for the acceptance, which needs the context IDs of the request and can be
        // built only once the peer has read it.
        Bytes sent;
        TCResultCode result;
        PDU_Service::AssociationStatus status;
        // An abort gets no answer, a release request gets a reply, and the other rows are answered
        // by an abort.
        std::vector<int> answer;
        // Source 2 is the provider with reason 1, 2 or 6 for an unrecognized PDU, an unexpected
        // PDU or an invalid parameter value. Data on context 3 passes the PDU layer, as just
        // context 1 was proposed but the PDU is sound, so that abort comes from the user: 0 and 0.
        int abortSource, abortReason;
    } cases[] = {
        {"stray acceptance", {}, TCUnexpectedPDUType, PDU_Service::AssociationClosed, {7}, 2, 2},
        {"release request", pdu_test::PDU(5, Bytes(4, 0)), TCPeerReleased, PDU_Service::AssociationReleasedByPeer,
         {6}, -1, -1},
        {"abort", pdu_test::PDU(7, Bytes(4, 0)), TCPeerAborted, PDU_Service::AssociationAbortedByPeer, {}, -1, -1},
                // After the abort the wait meets the rest of the refused PDU as another invalid header: failed.
        {"invalid type", pdu_test::PDU(9, Bytes(4, 0)), TCInvalidPDU, PDU_Service::AssociationFailed, {7}, 2, 1},
        {"PDU over our maximum", pdu_test::PDU(4, Bytes(40000, 0)), TCPDULengthMismatch,
         PDU_Service::AssociationFailed, {7}, 2, 6},
        {"context not accepted", PData(3, 3, Bytes(8, 0)), TCContextNotAccepted,
         PDU_Service::AssociationAbortedLocally, {7}, 0, 0},
        {"PDV longer than its PDU", pdu_test::PDU(4, Bytes{0, 0, 0, 40, 1, 3, 0, 0}), TCPDULengthMismatch,
         PDU_Service::AssociationAbortedLocally, {7}, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](PeerIO& io) {
            io.ReadRequest();
            io.Accept({});
            if (c.sent.empty())
                io.Accept({});
            else
                io.SendRaw(c.sent);
            io.ExpectUntilTheEnd();
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        ASSERT_EQ(f.Connect(peer), 1);
        DICOMCommandObject command;
        // The failing read itself reacts to the PDU: it answers, waits and sets the status. The
        // caller does not have to abort.
        EXPECT_EQ(f.service.ReadCommand(command), 0);
        EXPECT_EQ(f.service.GetResultCode(), c.result);
        EXPECT_EQ(f.service.GetAssociationStatus(), c.status);
        // The connection is already down before Close() is called, so the Close() below must add
        // nothing to what the peer has read.
        EXPECT_FALSE(f.service.GetDULStream()->InputConnected());
        f.service.Close();
        peer.Join();
        EXPECT_EQ(peer.log.received, c.answer);
        EXPECT_EQ(peer.log.abortSource, c.abortSource);
        EXPECT_EQ(peer.log.abortReason, c.abortReason);
    }
}

// A data set read from a message keeps the byte order it came in, and every typed getter reads the values
// it holds, also in an object made little endian.
TEST(PDUServiceRead, CommandAndDataSetRoundTripThroughThePeer) {
    // The first syntax has the byte order of the data set built here; the second needs the values
    // swapped on the way out.
    for (const char* syntax : {kImplicit, kBigEndian}) {
        SCOPED_TRACE(syntax);
        // The peer sends back, PDU for PDU, whatever P-DATA it receives.
        ScriptedPeer peer([](PeerIO& io) {
            io.ReadRequest();
            io.Accept({});
            // One pass is enough, because the service puts the command and the data set into a
            // single PDU.
            for (int i = 0; i < 1; ++i) {
                if (!io.in.Start() || io.in.GetPDUType() != 4)
                    return;
                // Takes the body without looking into it, so the service reads back exactly the
                // values and headers it has written.
                Bytes body(io.in.GetPDULength());
                io.in.Read(body.data(), static_cast<unsigned>(body.size()));
                // Stores the size of the PDU where the other scripts store a type. That is why the
                // check at the end looks at the second entry alone.
                io.log.received.push_back(static_cast<int>(body.size()));
                io.SendRaw(pdu_test::PDU(4, body));
            }
            io.Expect();
            io.Send(AReleaseRPPDU::itsPDUType);
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, syntax);
        ASSERT_EQ(f.Connect(peer), 1);
        DICOMCommandObject command;
        command.Push(new VR(0x0000, 0x0002, UID(kCT)));
        DICOMDataObject data;
        data.Push(new VR(0x0008, 0x0016, UID(kCT)));
        data.Push(new VR(0x0008, 0x0018, UID("1.2.3.4.5")));
        VR* rows = new VR(0x0028, 0x0010, 2, 1);
        rows->SetTypeCode(0x5553); // US
        // The value 33 with its low byte first. Read in the wrong byte order it would come back as
        // 0x2100 = 8448.
        rows->GetData()[0] = 33;
        rows->GetData()[1] = 0;
        data.Push(rows);
        // The command alone stays in the PDU; the data set finishes it: one P-DATA-TF for both.
        if (syntax == kImplicit) {
            // On the context chosen for the abstract syntax (explicit, else implicit VR little endian).
            ASSERT_EQ(f.service.Write(command, UID(kCT), 0), 1);
            EXPECT_EQ(f.service.GetCurrentPresentationContextID(), 1);
        } else {
            // Big endian is not among the syntaxes that the choice by abstract syntax looks for,
            // so the context is named by its ID.
            ASSERT_EQ(f.service.Write(command, 1, 0), 1);
        }
        ASSERT_EQ(f.service.Write(data, 1, 0), 1);
        DICOMCommandObject commandBack;
        ASSERT_EQ(f.service.ReadCommand(commandBack), 1);
        EXPECT_EQ(f.service.GetCurrentPresentationContextID(), 1);
        UID uid;
        ASSERT_NE(commandBack.GetVR(0x0000, 0x0002), nullptr);
        uid.Set(*commandBack.GetVR(0x0000, 0x0002));
        EXPECT_TRUE(uid == kCT);
        // Asks for little endian on purpose: the check on GetEndian() shows that the order of the
        // message replaces the one given here.
        DICOMDataObject dataBack(TCEndian::LittleEndian);
        ASSERT_EQ(f.service.Read(dataBack), 1);
        ASSERT_NE(dataBack.GetVR(0x0008, 0x0018), nullptr);
        uid.Set(*dataBack.GetVR(0x0008, 0x0018));
        EXPECT_TRUE(uid == "1.2.3.4.5");
        EXPECT_EQ(dataBack.GetEndian(), syntax == kBigEndian ? TCEndian::BigEndian : TCEndian::LittleEndian);
        unsigned short rowsBack = 0;
        // The typed getter has to convert from the order the object now holds, so 33 is expected
        // in both rounds.
        EXPECT_EQ(dataBack.GetUINT16(0x0028, 0x0010, rowsBack), 1);
        EXPECT_EQ(rowsBack, 33);
        f.service.Close();
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
        peer.Join();
        // One PDU carried both messages: the next one the peer saw was the release.
        ASSERT_EQ(peer.log.received.size(), 2u);
        // The service had nothing left to send, so the release request came directly after the one
        // data PDU.
        EXPECT_EQ(peer.log.received[1], 5); // A-RELEASE-RQ
    }
}

// A C-FIND response whose identifier ends inside a sequence, and a data set of sequences nested deeper than
// the reader follows: the read fails with the reader's result instead of passing a data set without the
// sequence, and the association is aborted.
TEST(PDUServiceRead, DataSetsThatCannotBeReadWholeFailTheRead) {
    const struct {
        const char* name;
        // Sent as the last fragment of its message, so the reader cannot put the failure down to
        // data still to come.
        Bytes dataSet;
        TCResultCode result;
    } cases[] = {
        {"identifier cut inside a sequence", pdu_test::UnreadableDataSet(kCT, true), TCInvalidDelimiter},
        {"data set nested 70 deep", pdu_test::UnreadableDataSet(kCT, false, 70), TCParseFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](PeerIO& io) {
            // The command arrives intact and is read first, which places the failure in the data
            // set.
            io.ReadRequest();
            io.Accept({});
            // A C-FIND-RSP command (pending) in implicit VR, then the data set.
            Bytes command;
            // Command elements are implicit little endian whatever the context's syntax: 20 80 is
            // 0x8020 (C-FIND-RSP), 02 01 is 0x0102 (a data set follows, as it is not 0x0101) and
            // 00 FF is the status 0xFF00 (pending).
            pdu_test::AppendElement(command, 0x0000, 0x0100, nullptr, {0x20, 0x80}, false, 2);
            pdu_test::AppendElement(command, 0x0000, 0x0800, nullptr, {0x02, 0x01}, false, 2);
            pdu_test::AppendElement(command, 0x0000, 0x0900, nullptr, {0x00, 0xFF}, false, 2);
            // In the control byte, 1 marks a command and 2 the last fragment. 3 is therefore a
            // complete command, and the 2 below a complete data set.
            io.SendRaw(PData(1, 3, command));
            io.SendRaw(PData(1, 2, c.dataSet));
            io.ExpectUntilTheEnd();
        });
        Fixture f;
        f.service.AddPresentationContextProposal(kCT, kExplicit);
        ASSERT_EQ(f.Connect(peer), 1);
        DICOMCommandObject command;
        ASSERT_EQ(f.service.ReadCommand(command), 1);
        DICOMDataObject identifier;
        EXPECT_EQ(f.service.Read(identifier), 0);
        EXPECT_EQ(f.service.GetResultCode(), c.result);
        // Aborted by this side, because the rest of the stream can no longer be relied on once a
        // data set failed.
        EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationAbortedLocally);
        f.service.Close();
        peer.Join();
        // The Close() that follows finds the association gone and sends no release request, so the
        // abort stands alone.
        EXPECT_EQ(peer.log.received, std::vector<int>{7});
    }
}

TEST(PDUServiceRead, TimeOutWhileAwaitingACommandKeepsTheAssociation) {
    ScriptedPeer peer([](PeerIO& io) {
        io.ReadRequest();
        io.Accept({});
        io.Expect();
        io.Send(AReleaseRPPDU::itsPDUType);
    });
    Fixture f;
    f.service.AddPresentationContextProposal(kCT, kExplicit);
    ASSERT_EQ(f.Connect(peer), 1);
    // Set after connecting, so that the short time-out does not apply to the association request.
    f.service.SetTimeout(1);
    DICOMCommandObject command;
    EXPECT_EQ(f.service.ReadCommand(command), 0);
    // A peer that has nothing to ask for is no failure, so waiting for a command has its own code,
    // and the association stays usable.
    EXPECT_EQ(f.service.GetResultCode(), TCRequestWaitTimedOut);
    EXPECT_TRUE(f.service.GetDULStream()->InputConnected());
    // The mark was cleared by the failed header read: a plain read now times out with 21.
    EXPECT_EQ(f.service.Read(command), 0);
    EXPECT_EQ(f.service.GetResultCode(), TCTransportTimedOut);
    // An ordinary release still works after two time-outs, which shows that neither of them
    // aborted.
    f.service.Close();
    EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
}

// One association with these contexts, answered as listed:
//   1 CT implicit, 3 CT explicit, 5 CT JPEG lossless, 7 CT explicit, 9 MR implicit, 11 US JPEG baseline (refused)
struct ChoiceFixture : Fixture {
    // As a member of the derived class it is constructed after the service and destroyed before
    // it. The destructor below must therefore close the service itself, or the join would wait for
    // a script that is still reading.
    ScriptedPeer peer{[](PeerIO& io) {
        io.ReadRequest();
        // The answers follow the order of the proposals; the sixth is refused with 4, so five
        // contexts are usable.
        io.Accept({{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {4, ""}});
        io.Expect();
        io.Send(AReleaseRPPDU::itsPDUType);
    }};
    ChoiceFixture() {
        // IDs are given out as odd numbers in the order of the calls: the first proposal gets 1,
        // the second 3, the sixth 11. The order here is part of the expected results.
        service.AddPresentationContextProposal(kCT, kImplicit);
        service.AddPresentationContextProposal(kCT, kExplicit);
        service.AddPresentationContextProposal(kCT, kJPEGLossless);
        service.AddPresentationContextProposal(kCT, kExplicit);
        service.AddPresentationContextProposal(kMR, kImplicit);
        service.AddPresentationContextProposal(kUS, kJPEGBaseline);
    }
    ~ChoiceFixture() {
        // The switch is static and shared by all services. It goes back to 1 here even if an
        // assertion ends the test early.
        PDU_Service::SetEnableCompressedTransferSyntax(1);
        service.Close();
    }
};

TEST(PDUServiceChoice, BestPresentationContext) {
    ChoiceFixture f;
    ASSERT_EQ(f.Connect(f.peer), 1);
    EXPECT_EQ(f.service.GetUsablePresentationContextCount(), 5u);
    auto& memory = PresentationContextUsageManager::itsInstance;
    // The refused compressed context was remembered while connecting, without any call by the
    // test.
    EXPECT_EQ(memory.IsRejectedContext(kPeerTitle, kUS, kJPEGBaseline), 1);
    const struct {
        // The static switch for compressed syntaxes, set anew for each row.
        int compressed;
        const char* abstractSyntax;
        const char* transferSyntax;
        // Decides whether the usage memory may be asked. Two rows with the same pair of syntaxes
        // and different values here give 7 and 5.
        bool consultRejected;
        bool rejected; // the usage memory records the pair as refused by this peer
        // The context ID expected, with 0 for none. A 0 for a compressed syntax means that a new
        // association should be tried before the pixel data is converted.
        int id;
    } cases[] = {
        {1, kCT, kJPEGLossless, true, false, 5},  // exact compressed match
        {1, kCT, kJPEG2000, true, false, 0},      // compressed, no match: renegotiate
        {1, kCT, kJPEG2000, true, true, 7},       // ... unless this peer refuses it: last explicit context
        {1, kCT, kBigEndian, true, false, 7},     // uncompressed without a match: explicit LE
        {1, kCT, kImplicit, true, false, 1},      // exact uncompressed match
        {1, kMR, kExplicit, false, false, 9},     // falls back to implicit LE
        {1, kMR, kJPEGLossless, true, false, 0},
        {1, kMR, kJPEGLossless, true, true, 9},
        {1, kUS, kJPEGBaseline, true, true, 0},   // nothing usable for the class at all
        {0, kCT, kJPEGLossless, true, false, 7},  // compressed switched off: uncompressed when consulting
        {0, kCT, kJPEGLossless, false, false, 5}, // ... the exact match when not
        {0, kCT, kImplicit, true, false, 7},      // switched off: the explicit candidate wins over the match
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.abstractSyntax) + " " + c.transferSyntax);
        PDU_Service::SetEnableCompressedTransferSyntax(c.compressed);
        // Added just for this row and removed after it, so that no row sees the refusals of
        // another.
        if (c.rejected)
            memory.AddRejectedContext(kPeerTitle, c.abstractSyntax, c.transferSyntax);
        const UsablePresentationContext* best =
            f.service.GetBestPresentationContext(c.abstractSyntax, c.transferSyntax, c.consultRejected);
        // No suitable context is a null pointer here and the ID 0 in the second query; both must
        // agree.
        EXPECT_EQ(best ? best->GetPresentationContextID() : 0, c.id);
        EXPECT_EQ(f.service.GetBestPresentationContextID(c.abstractSyntax, c.transferSyntax, c.consultRejected), c.id);
        if (c.rejected)
            memory.RemoveRejectedContext(kPeerTitle, c.abstractSyntax, c.transferSyntax);
    }
    memory.RemoveRejectedContext(kPeerTitle, kUS, kJPEGBaseline);
}

TEST(PDUServiceChoice, QueriesAndAliases) {
    ChoiceFixture f;
    ASSERT_EQ(f.Connect(f.peer), 1);
    // Two contexts share (CT, explicit): the index finds the later one, the ID query the first.
    EXPECT_EQ(f.service.GetUsablePresentationContextID(UID(kCT), UID(kExplicit)), 7);
    // A query by abstract syntax alone takes the first context of the class, whatever its transfer
    // syntax.
    EXPECT_EQ(f.service.GetUsablePresentationContextID(UID(kCT)), 1);
    // The refused context is missing among the usable ones but can still be found among the
    // requested ones, as 11.
    EXPECT_EQ(f.service.GetUsablePresentationContextID(UID(kUS)), 0);
    EXPECT_EQ(f.service.GetRequestedPresentationContextID(UID(kUS)), 11);
    UID uid;
    EXPECT_EQ(f.service.GetRequestedAbstractSyntaxUID(9, uid), 1);
    EXPECT_TRUE(uid == kMR);
    // 10 is even and so was never given to a proposal. Context 11 below was proposed but refused,
    // so it has no usable syntax.
    EXPECT_EQ(f.service.GetRequestedAbstractSyntaxUID(10, uid), 0);
    EXPECT_EQ(f.service.GetUsableTransferSyntaxUID(5, uid), 1);
    EXPECT_TRUE(uid == kJPEGLossless);
    EXPECT_EQ(f.service.GetUsableTransferSyntaxUID(11, uid), 0);
    RWTValOrderedVector<RWInteger> ids;
    RWTValOrderedVector<RWCString> abstracts, transfers;
    // Fills three lists that belong together by index, in the order of the contexts: entry 2 is
    // context 5 and entry 4 is context 9.
    f.service.GetUsablePresentationContexts(ids, abstracts, transfers);
    ASSERT_EQ(ids.entries(), 5u);
    EXPECT_EQ(ids[4].value(), 9);
    EXPECT_EQ(transfers[2], kJPEGLossless);
    EXPECT_TRUE(f.service.SetCurrentPresentationContextID(3));
    // A refused choice changes nothing: the current context is still 3 afterwards.
    EXPECT_FALSE(f.service.SetCurrentPresentationContextID(11));
    EXPECT_EQ(f.service.GetCurrentPresentationContextID(), 3);

    const char* const alias = "1.2.840.10008.5.1.4.1.1.2.1";
    // Makes the four CT contexts usable under a second class UID as well. The entries keep their
    // IDs, so an ID can now appear twice.
    EXPECT_EQ(f.service.AddAbstractSyntaxAlias(UID(kCT), UID(alias)), 1);
    RWTPtrOrderedVector<UsablePresentationContext> list;
    f.service.GetUsablePresentationContexts(UID(alias), list);
    ASSERT_EQ(list.entries(), 4u);
    EXPECT_EQ(list[0]->GetPresentationContextID(), 1);
    EXPECT_EQ(list[3]->GetPresentationContextID(), 7);
    EXPECT_EQ(f.service.AddAbstractSyntaxAlias(UID(kCT), UID(alias)), 1); // already there
    // 5 + 4 = 9: the second call reports success but adds no entries.
    EXPECT_EQ(f.service.GetUsablePresentationContextCount(), 9u);
    // There is no usable context for this class that an alias could point to.
    EXPECT_EQ(f.service.AddAbstractSyntaxAlias(UID(kUS), UID("1.2.3")), 0);
}

TEST(PDUServiceWrite, RefusedWritesSendNothing) {
    ChoiceFixture f;
    ASSERT_EQ(f.Connect(f.peer), 1);
    // Its pixel data is already compressed into fragments, so it fits just a context with a
    // compressed syntax. The native object below has the opposite limit.
    DICOMDataObject encapsulated;
    encapsulated.Push(new VR(0x0008, 0x0016, UID(kCT)));
    encapsulated.Push(new EncapsulatedPixelVR());
    DICOMDataObject native;
    native.Push(new VR(0x7FE0, 0x0010, 4, 1));
    const struct {
        const char* name;
        DICOMDataObject* object;
        // 0 is no valid context ID and stands for no choice. 11 was refused by the peer and 2 was
        // never proposed, and both give the same result.
        unsigned char id;
        TCResultCode result;
    } cases[] = {
        {"no context chosen", &native, 0, TCNoContextChosen},
        {"context not accepted", &native, 11, TCNoContextForAbstractSyntax},
        {"even ID", &native, 2, TCNoContextForAbstractSyntax},
        {"encapsulated on implicit", &encapsulated, 1, TCEncapsulatedOverNative},
        {"encapsulated on explicit", &encapsulated, 3, TCEncapsulatedOverNative},
        {"native on JPEG", &native, 5, TCNativeOverEncapsulated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the code so that a write which fails without setting one cannot pass on the
        // result of the row before.
        f.service.SetResultCode(TCNoError);
        EXPECT_EQ(f.service.Write(*c.object, c.id, 1), 0);
        EXPECT_EQ(f.service.GetResultCode(), c.result);
        // The check comes before anything is encoded: no bytes wait in the output PDU, and the
        // connection is still up for the next attempt.
        EXPECT_EQ(f.service.GetPDUOutputStream()->GetPDULength(), 0u);
        EXPECT_TRUE(f.service.GetDULStream()->OutputConnected());
    }
    DICOMDataObject any;
    // Looks the context up by class, and since the one for this class was refused, the empty
    // object is never written.
    EXPECT_EQ(f.service.Write(any, UID(kUS), 1), 0);
    EXPECT_EQ(f.service.GetResultCode(), TCNoContextForAbstractSyntax);
    f.service.Close();
    EXPECT_EQ(f.service.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
    f.peer.Join();
    EXPECT_EQ(f.peer.log.received, std::vector<int>({5})); // only the release went out
}

TEST(PDUServiceProposals, LimitOf128Contexts) {
    SocketDULStreamFactory factory;
    PDU_Service service(factory);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(service.AddPresentationContextProposal(kCT, kExplicit), 1);
    // IDs are odd and fit one byte, 1 to 255, which makes 128 of them. The next proposal is
    // refused and the count stays.
    EXPECT_EQ(service.AddPresentationContextProposal(kCT, kExplicit), 0);
    EXPECT_EQ(service.GetProposedPresentationContextCount(), 128u);

    // Each transfer syntax list becomes a context of its own, so make(100) counts as 100 contexts
    // for one abstract syntax.
    auto make = [](int lists) {
        auto* proposal = new PresentationContextProposals(kCT);
        for (int i = 0; i < lists; ++i) {
            auto* list = new PresentationContextProposals::TransferSyntaxList();
            list->append(new RWCString(std::to_string(i + 1).c_str()));
            proposal->AddTransferSyntaxList(list);
        }
        return proposal;
    };
    auto* proposals = new PDU_Service::ProposalList();
    // 100 fit, 100 + 40 would pass 128, so that proposal is left out as a whole, and 100 + 20 =
    // 120 fit again. A proposal is not cut to size, and one that is too large does not stop those
    // after it.
    proposals->append(make(100));
    proposals->append(make(40));
    proposals->append(make(20));
    service.SetProposedPresentationContexts(proposals);
    // This overload takes the list over and clears the caller's pointer, so the test must not
    // delete it.
    EXPECT_EQ(proposals, nullptr);
    EXPECT_EQ(service.GetProposedPresentationContextCount(), 120u);
    EXPECT_EQ(service.GetProposedPresentationContexts().entries(), 2u);
    PDU_Service::ProposalList copies;
    copies.append(make(3));
    // The overload for a list object leaves ownership with the caller, who destroys the elements
    // below. The new list replaces the earlier 120 contexts instead of adding to them.
    service.SetProposedPresentationContexts(copies);
    EXPECT_EQ(service.GetProposedPresentationContextCount(), 3u);
    copies.clearAndDestroy();
    service.ClearProposedPresentationContexts();
    EXPECT_EQ(service.GetProposedPresentationContextCount(), 0u);
}

} // namespace
