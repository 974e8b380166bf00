// The association acceptor over transports in memory: the peer's request is made of bytes, the answer
// is read back with the PDU classes. Covers the choice of transfer syntax, the per-context rules, the
// rejections, the maximum length, refused input and the file meta information of received data sets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/element/VR.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AbstractSyntaxSubItem.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/SCPSCURoleSelectSubItem.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UsablePresentationContext.h"
#include "tagcore/network/UserInformationItem.h"
#include "tagcore/tests/ErrorLogCapture.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using pdu_test::Append;
using pdu_test::Append16;
using pdu_test::Append32;
using pdu_test::AppendText;
using pdu_test::AssociateFixedPart;
using pdu_test::Bytes;
using pdu_test::Item;
using pdu_test::MemoryTransport;
using pdu_test::PDU;
using pdu_test::UIDItem;

// Storage SOP classes serve as abstract syntaxes, followed by the transfer syntaxes and, last, the
// DICOM application context name. Some UIDs differ only in their final digits, as the lossless
// JPEG 2000 syntax ending in 90 and the general one ending in 91 do.
const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
const char* const kUS = "1.2.840.10008.5.1.4.1.1.6.1";
const char* const kImplicit = "1.2.840.10008.1.2";
const char* const kExplicit = "1.2.840.10008.1.2.1";
const char* const kBigEndian = "1.2.840.10008.1.2.2";
const char* const kJPEGBaseline = "1.2.840.10008.1.2.4.50";
const char* const kJPEGLossless = "1.2.840.10008.1.2.4.57";
const char* const kJPEGLosslessSV1 = "1.2.840.10008.1.2.4.70";
const char* const kJPEGLSNear = "1.2.840.10008.1.2.4.81";
const char* const kJ2KLossless = "1.2.840.10008.1.2.4.90";
const char* const kJ2K = "1.2.840.10008.1.2.4.91";
const char* const kRLE = "1.2.840.10008.1.2.5";
const char* const kDICOMContext = "1.2.840.10008.3.1.1.1";

// The acceptor with its protected hooks open to the tests, and title/context refusals to order.
class Acceptor : public PDU_Service {
public:
    // The base class wants a stream factory, but the tests hand their own transports in memory to
    // WaitForAssociationRequest.
    Acceptor() : PDU_Service(SocketDULStreamFactory::GetInstance()) {}
    using PDU_Service::AddTransferSyntaxes;
    using PDU_Service::CanYouHandleTransferSyntax;
    using PDU_Service::GetPreferredTransferSyntax;
    using PDU_Service::InterogateAAssociateRQPDU;
    using PDU_Service::ShouldIAcceptAbstractSyntax;

    // With the flags off, the decisions stay with the base class; a flag turns one hook into a
    // refusal and leaves the others as they are.
    bool refuseCalled = false, refuseCalling = false, refuseContext = false;
    std::vector<std::string> calledSeen, callingSeen;

protected:
    // Records the title before deciding, so refused titles are recorded too. The tests use this to
    // show that the blanks are gone by now: the request carries "  ACCEPTOR" and the hook receives
    // "ACCEPTOR".
    int ShouldIAcceptLocalAppTitle(const RWCString& title) override {
        calledSeen.push_back(title.data());
        return refuseCalled ? 0 : PDU_Service::ShouldIAcceptLocalAppTitle(title);
    }
    int ShouldIAcceptRemoteAppTitle(const RWCString& title) override {
        callingSeen.push_back(title.data());
        return refuseCalling ? 0 : PDU_Service::ShouldIAcceptRemoteAppTitle(title);
    }
    int ShouldIAcceptApplicationContext(const ApplicationContextItem& item) override {
        return refuseContext ? 0 : PDU_Service::ShouldIAcceptApplicationContext(item);
    }
};

struct Proposal {
    const char* abstractSyntax;
    std::vector<const char*> transferSyntaxes;
};

struct Role {
    const char* abstractSyntax;
    unsigned char scp, scu;
};

// An A-ASSOCIATE-RQ as a peer sends it.
Bytes Request(const std::vector<Proposal>& proposals, unsigned maxLength = 16384, const std::vector<Role>& roles = {},
              const char* called = "  ACCEPTOR", const char* calling = "CALLER  ") {
    // The PDU takes the calling title first, the reverse of this function's parameter order.
    AAssociateRQPDU request(calling, called);
    for (const Proposal& proposal : proposals) {
        // The unique_ptr guards the item while it is being filled; release then hands it to the
        // request. No ID is set here: the contexts come out numbered 1, 3, 5 and so on in the
        // order of the proposals, which the tables in the tests rely on.
        std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
        item->SetAbstractSyntax(RWCString(proposal.abstractSyntax));
        for (const char* syntax : proposal.transferSyntaxes)
            item->AddTransferSyntax(RWCString(syntax));
        request.AddPresentationContext(item.release());
    }
    UserInformationItem& user = request.GetUserInformationItem();
    user.SetMax(MaximumLengthSubItem(maxLength));
    user.SetClass(ImplementationClassUIDSubItem(RWCString("1.2.3.4.5")));
    for (const Role& role : roles) {
        SCPSCURoleSelectSubItem item;
        item.SetName(ULUID(RWCString(role.abstractSyntax)));
        item.SetSCPRole(role.scp);
        item.SetSCURole(role.scu);
        // Goes through the duplicate check of AddSCPSCURole, so a second role for the same
        // abstract syntax in the list would be dropped.
        user.AddSCPSCURole(item);
    }
    MemoryTransport transport;
    PDUOutputStream out(transport, 1 << 20);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns Bytes.
    EXPECT_EQ(request.Write(out), 1);
    return transport.Output();
}

// What the acceptor sent: the type of its first PDU and that PDU read into the matching class.
struct Answer {
    int type = 0;
    AAssociateACPDU accept;
    AAssociateRJPDU reject;
    Bytes rest; // whatever followed the first PDU
};

Answer Read(const Bytes& bytes) {
    Answer answer;
    MemoryTransport transport(bytes);
    PDUInputStream in(transport);
    // When no PDU can be started the type stays 0, which is no PDU type, so the caller's check of
    // the type fails and no default-built PDU is mistaken for an answer.
    if (!in.Start())
        return answer;
    answer.type = in.GetPDUType();
    unsigned count = 0;
    if (answer.type == AAssociateACPDU::itsPDUType)
        answer.accept.ReadDynamic(in, count);
    else if (answer.type == AAssociateRJPDU::itsPDUType)
        answer.reject.ReadDynamic(in, count);
    else
        in.DiscardPDU();
    // Relies on the stream taking no more from the transport than the PDU it reads; any read-ahead
    // would make the rest look shorter than it is.
    answer.rest.assign(bytes.begin() + static_cast<long>(transport.itsPosition), bytes.end());
    return answer;
}

// The cast holds because the tests that call this gave the service a MemoryTransport. The service
// keeps the transport after closing the connection, which is what lets a rejection be examined
// afterwards.
MemoryTransport& TransportOf(PDU_Service& service) {
    return *static_cast<MemoryTransport*>(service.GetDULStream());
}

// Starts at the first byte ever sent on this transport, so it yields the first answer. A test that
// provokes a second answer on the same transport has to cut off the first one and call Read
// itself.
Answer Answered(PDU_Service& service) {
    return Read(TransportOf(service).Output());
}

// ---- Choice of the transfer syntax ------------------------------------------------------------------

TEST(AcceptorTransferSyntax, PreferenceOrder) {
    struct Case {
        std::vector<const char*> offered;
        int expected; // index into offered, -1 for none
    };
    // Together the rows fix a ranking: JPEG 2000 lossless, JPEG lossless SV1, the other JPEG
    // lossless, RLE, another compressed syntax, explicit VR little endian, implicit VR. So {kJ2K,
    // kRLE, kRLE, kExplicit} gives index 2: RLE outranks both kJ2K and explicit VR, and the later
    // of the two RLE entries is taken. Big endian is not chosen even when it is the sole offer.
    const Case cases[] = {
        {{kImplicit, kExplicit}, 1},
        {{kExplicit, kImplicit, kExplicit}, 2},             // the last explicit VR little endian
        {{kImplicit, kImplicit}, 1},                        // the last implicit
        {{kJPEGLosslessSV1, kJ2KLossless, kJPEGLossless, kJ2KLossless}, 1}, // the first JPEG 2000 lossless, at once
        {{kJPEGLossless, kJPEGLosslessSV1, kJPEGLosslessSV1, kRLE}, 2},
        {{kRLE, kJPEGLossless, kJ2K}, 1},
        {{kJ2K, kRLE, kRLE, kExplicit}, 2},
        {{kExplicit, kJ2K, kJPEGBaseline}, 1},
        {{kExplicit, kJPEGLSNear, kJPEGBaseline}, 1},       // another compressed syntax: the first
        {{"1.2.3.4.5.6", kImplicit}, 1},                    // an unregistered syntax is passed over
        {{kBigEndian}, -1},
        {{"1.2.3.4.5.6"}, -1},
        {{}, -1},
    };
    Acceptor acceptor;
    for (const Case& c : cases) {
        RWTPtrOrderedVector<TransferSyntaxItem> candidates;
        // This vector owns the items, while candidates holds plain pointers to the same objects.
        // Comparing addresses and not UIDs is what tells the first of two equal offers from the
        // last. The objects do not move when the vector grows, so the pointers stay valid.
        std::vector<std::unique_ptr<TransferSyntaxItem>> items;
        for (const char* uid : c.offered) {
            items.emplace_back(new TransferSyntaxItem(RWCString(uid)));
            candidates.append(items.back().get());
        }
        TransferSyntaxItem* chosen = acceptor.GetPreferredTransferSyntax(ULUID(RWCString(kCT)), candidates);
        SCOPED_TRACE(c.offered.empty() ? "(none)" : c.offered[0]);
        if (c.expected < 0)
            EXPECT_EQ(chosen, nullptr);
        else
            EXPECT_EQ(chosen, items[static_cast<size_t>(c.expected)].get());
    }
}

TEST(AcceptorHooks, BaseBehaviour) {
    Acceptor acceptor;
    // Of these, the base handles just the two little endian syntaxes without compression. In the
    // context tests this matters more than the ranking above: a compressed syntax ranks higher,
    // but it is out of the running when it is not handled.
    const struct {
        const char* uid;
        int handled;
    } syntaxes[] = {{kExplicit, 1}, {kImplicit, 1}, {kBigEndian, 0}, {kJPEGLosslessSV1, 0}, {"", 0}};
    for (const auto& s : syntaxes)
        EXPECT_EQ(acceptor.CanYouHandleTransferSyntax(TransferSyntaxItem(RWCString(s.uid))), s.handled) << s.uid;

    // One role set to 1 is enough for acceptance; 0/0 leaves the peer no role at all and is
    // refused.
    const struct {
        unsigned char scp, scu;
        int accepted;
    } roles[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const auto& r : roles) {
        // Passed as variables so that the checks after the call can show that the base leaves the
        // proposed roles unchanged.
        unsigned char scp = r.scp, scu = r.scu;
        EXPECT_EQ(acceptor.ShouldIAcceptAbstractSyntax(AbstractSyntaxSubItem(RWCString(kCT)), scp, scu), r.accepted);
        EXPECT_EQ(scp, r.scp);
        EXPECT_EQ(scu, r.scu);
    }

    PresentationContextItem item;
    EXPECT_EQ(acceptor.AddTransferSyntaxes(item), 1);
    // Fatal on a wrong count, since the two lines below index the list directly. Explicit VR comes
    // first, in line with the preference for it when accepting.
    ASSERT_EQ(item.GetTransferSyntaxList().entries(), 2u);
    EXPECT_STREQ(item.GetTransferSyntaxList()[0]->GetUID(), kExplicit);
    EXPECT_STREQ(item.GetTransferSyntaxList()[1]->GetUID(), kImplicit);
}

// ---- Per-context rules ------------------------------------------------------------------------------

TEST(AcceptorContexts, EachProposedContextIsDecided) {
    Acceptor acceptor;
    // A role selection belongs to an abstract syntax, not to one context. So {kMR, 1, 0} covers
    // contexts 5, 9 and 13, and {kUS, 0, 0} refuses context 7 although its explicit VR could be
    // handled. CT appears with explicit VR twice and with implicit VR once to exercise the lookups
    // at the end.
    const Bytes request = Request({{kCT, {kImplicit, kExplicit}},      // 1: explicit wins
                                   {kCT, {kExplicit}},                 // 3: the same pair again
                                   {kMR, {kBigEndian}},                // 5: nothing handled
                                   {kUS, {kExplicit}},                 // 7: roles 0/0
                                   {kMR, {kJPEGLosslessSV1, kImplicit}}, // 9: the base handles implicit only
                                   {kCT, {kImplicit}},                 // 11: CT implicit is new
                                   {kMR, {kExplicit}}},                // 13: SCP role only
                                  16384, {{kUS, 0, 0}, {kMR, 1, 0}});
    // The request is decided and answered inside this one call. The transport goes to the service,
    // through which the helper functions reach the bytes it sent.
    ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(request)), 1)
        << TCResult::Describe(acceptor.GetResultCode());
    EXPECT_EQ(acceptor.GetResultCode(), TCNoError);
    EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationEstablishedAcceptor);
    EXPECT_EQ(acceptor.GetDULState(), PDU_Service::DULStateAwaitingRequest);
    EXPECT_EQ(acceptor.GetRemoteAddress(), RWCString("CALLER"));
    EXPECT_EQ(acceptor.calledSeen, std::vector<std::string>{"ACCEPTOR"});
    EXPECT_EQ(acceptor.callingSeen, std::vector<std::string>{"CALLER"});

    const Answer answer = Answered(acceptor);
    ASSERT_EQ(answer.type, 2);
    EXPECT_TRUE(answer.rest.empty());
    EXPECT_EQ(answer.accept.GetCalledAETitle(), AETitle("ACCEPTOR"));
    EXPECT_EQ(answer.accept.GetCallingAETitle(), AETitle("CALLER"));
    EXPECT_STREQ(answer.accept.GetApplicationContext().GetName(), kDICOMContext);
    // Result 0 means accepted, 3 that the abstract syntax was refused and 4 that no offered
    // transfer syntax could be used. Refused contexts still appear in the answer, in their
    // original place, and name implicit VR there: context 5 reports it although its peer offered
    // big endian alone.
    const struct {
        unsigned id;
        int result;
        const char* syntax;
    } expected[] = {{1, 0, kExplicit}, {3, 0, kExplicit}, {5, 4, kImplicit}, {7, 3, kImplicit},
                    {9, 0, kImplicit}, {11, 0, kImplicit}, {13, 0, kExplicit}};
    const auto& items = answer.accept.GetAcceptedContextList();
    // Fatal on a mismatch, because the loop below uses one index for both the answer and the
    // table.
    ASSERT_EQ(items.entries(), std::size(expected));
    for (size_t i = 0; i < items.entries(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(items[i]->PresentationContextID(), expected[i].id);
        EXPECT_EQ(items[i]->GetResult(), expected[i].result);
        EXPECT_STREQ(items[i]->GetTransferSyntax().GetUID(), expected[i].syntax);
    }

    // The answer's user information: this side's limit and implementation, the roles answered.
    const UserInformationItem& user = answer.accept.GetUserInformationItem();
    // The answer announces this side's own receive limit, not the 16384 from the request; the
    // peer's number turns up at the end of the test as the send limit.
    EXPECT_EQ(user.GetMax(), 32768u);
    EXPECT_STREQ(user.GetClass().ImplementationName(), "1.2.840.987654.7.7.2000");
    SCOPED_TRACE("roles");
    // Roles are looked up by item type and SOP class UID, so a probe that carries just the name is
    // enough, whatever role values it holds.
    SCPSCURoleSelectSubItem probe;
    probe.SetName(ULUID(RWCString(kMR)));
    const SCPSCURoleSelectSubItem* mrRole = user.GetSCPSCURole(probe);
    ASSERT_NE(mrRole, nullptr);
    EXPECT_EQ(mrRole->SCPRole(), 1);
    EXPECT_EQ(mrRole->SCURole(), 0);

    // Usable contexts in acceptance order; the index finds the later of two equal pairs.
    EXPECT_EQ(acceptor.GetUsablePresentationContextCount(), 5u);
    EXPECT_EQ(acceptor.GetAcceptedPresentationContexts().entries(), 5u);
    // CT with explicit VR was accepted as both 1 and 3, and the lookup by pair yields 3. The
    // lookup by abstract syntax alone, next line, yields 1, the first CT context accepted.
    EXPECT_EQ(acceptor.GetUsablePresentationContextID(UID(RWCString(kCT)), UID(RWCString(kExplicit))), 3);
    EXPECT_EQ(acceptor.GetUsablePresentationContextID(UID(RWCString(kCT))), 1);
    EXPECT_EQ(acceptor.GetUsablePresentationContext(5), nullptr);
    EXPECT_EQ(acceptor.GetPDUOutputStream()->GetMaxPDUSendLength(), 16384u);
}

TEST(AcceptorContexts, NothingAcceptedIsAnsweredAndEndsTheAssociation) {
    Acceptor acceptor;
    // Neither offer can be handled: the base refuses big endian as well as JPEG baseline.
    ASSERT_EQ(acceptor.WaitForAssociationRequest(
                  new MemoryTransport(Request({{kCT, {kBigEndian}}, {kMR, {kJPEGBaseline}}}))),
              0);
    EXPECT_EQ(acceptor.GetResultCode(), TCAllContextsRejected);
    EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationClosed);
    EXPECT_TRUE(TransportOf(acceptor).itsClosed);
    const Answer answer = Answered(acceptor);
    // A request without a single usable context is still answered with an accept PDU, type 2,
    // carrying result 4 for each context. The failure shows in the return value, the result code
    // and the closed connection, not in the PDU type.
    ASSERT_EQ(answer.type, 2);
    ASSERT_EQ(answer.accept.GetAcceptedContextList().entries(), 2u);
    for (const PresentationContextAcceptItem* item : answer.accept.GetAcceptedContextList())
        EXPECT_EQ(item->GetResult(), 4);
    EXPECT_STREQ(answer.accept.GetUserInformationItem().GetClass().ImplementationName(), "1.2.840.987654.7.7.2000");
}

// ---- Rejections -------------------------------------------------------------------------------------

TEST(AcceptorRejections, ReasonAndResultCode) {
    // Reasons 7, 3 and 2 name the called title, the calling title and the application context. The
    // later checks run even after a failure, and a later failure replaces an earlier one: a
    // refused called title alone gives 7, but together with a refused context it gives 2, and with
    // a refused calling title 3.
    const struct {
        bool called, calling, context;
        int reason;
        TCResultCode code;
    } cases[] = {
        {true, false, false, 7, TCCalledTitleRejected},
        {false, true, false, 3, TCCallingTitleRejected},
        {false, false, true, 2, TCApplicationContextRejected},
        {true, false, true, 2, TCApplicationContextRejected}, // the last failure gives the reason
        {true, true, false, 3, TCCallingTitleRejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // A new acceptor for each case, so neither the refusal flags nor the state of a closed
        // association carry over.
        Acceptor acceptor;
        acceptor.refuseCalled = c.called;
        acceptor.refuseCalling = c.calling;
        acceptor.refuseContext = c.context;
        EXPECT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}}))), 0);
        EXPECT_EQ(acceptor.GetResultCode(), c.code);
        EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationClosed);
        EXPECT_TRUE(TransportOf(acceptor).itsClosed);
        const Answer answer = Answered(acceptor);
        ASSERT_EQ(answer.type, 3);
        // Result 1 is a permanent rejection and source 1 the service user. Both are the same
        // whichever hook refused; the reason alone tells the cases apart.
        EXPECT_EQ(answer.reject.GetResult(), 1);
        EXPECT_EQ(answer.reject.GetSource(), 1);
        EXPECT_EQ(answer.reject.GetReason(), c.reason);
        // The CT context by itself would have been acceptable, so this shows that a rejected
        // request leaves no usable context behind.
        EXPECT_EQ(acceptor.GetUsablePresentationContextCount(), 0u);
    }
}

// The second decision routine answers the request held: the first failing check decides.
TEST(AcceptorRejections, InterrogationLetsTheFirstFailureDecide) {
    Acceptor acceptor;
    // Needed first, because the routine under test reads nothing new from the transport here: it
    // decides again on the request this call has stored.
    ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}}))), 1);
    // Both answers end up in the same output, so the size before each further call marks where the
    // next answer begins.
    const size_t first = TransportOf(acceptor).Output().size();
    // A marker that neither outcome of the next call would produce by itself. Finding it again
    // proves that success does not touch the code, unlike WaitForAssociationRequest, which ends
    // with TCNoError.
    acceptor.SetResultCode(TCInternalError);
    EXPECT_EQ(acceptor.InterogateAAssociateRQPDU(), 1);
    EXPECT_EQ(acceptor.GetResultCode(), TCInternalError); // success leaves the code alone
    EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationEstablishedAcceptor);
    Bytes again = TransportOf(acceptor).Output();
    again.erase(again.begin(), again.begin() + static_cast<long>(first));
    EXPECT_EQ(Read(again).type, 2);

    // With all three refused, the answer is reason 3. As the first failure decides here, the
    // calling title is the one checked first.
    acceptor.refuseCalled = acceptor.refuseCalling = acceptor.refuseContext = true;
    const size_t second = TransportOf(acceptor).Output().size();
    EXPECT_EQ(acceptor.InterogateAAssociateRQPDU(), 0);
    EXPECT_EQ(acceptor.GetResultCode(), TCCallingTitleRejected);
    // This routine ends in AssociationRejected, while a rejection inside WaitForAssociationRequest
    // ends in AssociationClosed; code that tests the status has to know which of the two ran.
    EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationRejected);
    Bytes rejected = TransportOf(acceptor).Output();
    rejected.erase(rejected.begin(), rejected.begin() + static_cast<long>(second));
    const Answer answer = Read(rejected);
    ASSERT_EQ(answer.type, 3);
    EXPECT_EQ(answer.reject.GetReason(), 3);
}

// ---- Maximum length ---------------------------------------------------------------------------------

TEST(AcceptorMaximumLength, TooSmallIsRejectedOthersLimitWhatIsSent) {
    // All three lie below 8, the smallest limit accepted in the table further down. Zero is not
    // among them, because it means that the peer sets no limit.
    for (unsigned tiny : {1u, 5u, 7u}) {
        Acceptor acceptor;
        EXPECT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}}, tiny))), 0);
        EXPECT_EQ(acceptor.GetResultCode(), TCMaxLengthTooSmall);
        const Answer answer = Answered(acceptor);
        ASSERT_EQ(answer.type, 3) << tiny;
        EXPECT_EQ(answer.reject.GetResult(), 1);
        EXPECT_EQ(answer.reject.GetSource(), 1);
        // Reason 1 is the one that states no reason, so the peer does not learn that its maximum
        // length was the cause; on this side the result code says so.
        EXPECT_EQ(answer.reject.GetReason(), 1);
    }
    // The send limit is the smaller of the peer's number and this side's 32768, but at least 14.
    // So 100000 is cut to 32768, 8 is raised to 14, 16384 is taken as it is, and 0 leaves 32768 in
    // place.
    const struct {
        unsigned peer, send;
    } limits[] = {{0, 32768}, {8, 14}, {16384, 16384}, {100000, 32768}};
    for (const auto& l : limits) {
        Acceptor acceptor;
        ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}}, l.peer))), 1);
        EXPECT_EQ(acceptor.GetPDUOutputStream()->GetMaxPDUSendLength(), l.send) << l.peer;
    }
}

// A default of "no limit" must not leave an acceptor open to PDUs of any size.
TEST(AcceptorMaximumLength, ReceiveLimitIsNeverUnlimited) {
    const unsigned saved = PDUInputStream::itsDefaultMaxPDUReceiveLength;
    // A setting of 0 falls back to 32768, while other settings are used unchanged. The limit in
    // force on the input stream and the one announced to the peer must agree, or the peer could
    // send PDUs that are then refused.
    for (const auto& [setting, announced] : {std::pair<unsigned, unsigned>{0, 32768}, {65536, 65536}, {16384, 16384}}) {
        PDUInputStream::SetDefaultMaxPDUReceiveLength(setting);
        Acceptor acceptor;
        const int accepted = acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}})));
        // Restored before the fatal check below, which would otherwise leave the function with the
        // changed setting still in place for later tests.
        PDUInputStream::SetDefaultMaxPDUReceiveLength(saved);
        ASSERT_EQ(accepted, 1);
        EXPECT_EQ(acceptor.GetPDUInputStream()->GetMaxPDUReceiveLength(), announced);
        EXPECT_EQ(Answered(acceptor).accept.GetUserInformationItem().GetMax(), announced);
    }
}

TEST(AcceptorMaximumLength, PeerOfTenGetsEightBytesPerPDU) {
    LoadShippedDictionaries();
    Acceptor acceptor;
    // The limit of 10 is below the minimum send length of 14. Taking the 6 header bytes off 14
    // leaves the 8 that the loop checks, which also keeps within the peer's 10.
    ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}}, 10))), 1);
    // The association answer comes first in the output, so the data PDUs start at this offset.
    const size_t answerSize = TransportOf(acceptor).Output().size();
    DICOMDataObject dataSet(TCEndian::LittleEndian);
    // The name has 31 characters, 32 with padding. Of 8 bytes in a PDU, 6 go to the length,
    // context ID and control byte of the data value, so 2 are left for data and the name alone
    // needs at least 16 PDUs.
    dataSet.Push(::Text(0x0010, 0x0010, "LONG^PATIENT^NAME^FOR^MANY^PDUS", "PN"));
    ASSERT_EQ(acceptor.Write(dataSet, static_cast<unsigned char>(1), 1), 1)
        << TCResult::Describe(acceptor.GetResultCode());
    const Bytes all = TransportOf(acceptor).Output();
    size_t at = answerSize;
    size_t pdus = 0;
    // Continues only while a whole header is left. A cut-off tail or a wrong length therefore
    // shows up after the loop as a position that differs from the size.
    while (at + 6 <= all.size()) {
        EXPECT_EQ(all[at], 4); // P-DATA-TF
        // The length is big-endian in bytes 2 to 5, so 0, 0, 0, 8 gives 8. The bytes are widened
        // to unsigned first, because shifting a value of 128 or more by 24 would overflow a signed
        // int.
        const unsigned length = (unsigned(all[at + 2]) << 24) | (unsigned(all[at + 3]) << 16) |
                                (unsigned(all[at + 4]) << 8) | unsigned(all[at + 5]);
        EXPECT_LE(length, 8u);
        at += 6 + length;
        ++pdus;
    }
    EXPECT_EQ(at, all.size());
    EXPECT_GT(pdus, 10u);
}

// ---- Refused input ----------------------------------------------------------------------------------

class UnconnectedTransport : public MemoryTransport {
public:
    // Otherwise an ordinary transport without any bytes; only the question whether its input is
    // connected is answered with no.
    int InputConnected() override { return 0; }
};

TEST(AcceptorInput, BadTransportIsRefusedWithoutCrash) {
    // One acceptor for both attempts, so the second also shows that a refused null pointer leaves
    // the service in a state where it can be called again.
    Acceptor acceptor;
    EXPECT_EQ(acceptor.WaitForAssociationRequest(nullptr), 0);
    EXPECT_EQ(acceptor.GetResultCode(), TCClosedByUs);
    EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationClosed);
    EXPECT_EQ(acceptor.WaitForAssociationRequest(new UnconnectedTransport()), 0);
    EXPECT_EQ(acceptor.GetResultCode(), TCClosedByUs);
    EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationClosed);
}

// A first PDU that is no readable request: when the peer is still there (the PDU itself is wrong) it gets
// an A-ABORT (service user, reason not specified) before the connection is closed; when the transport
// ended nothing is sent and the result says the peer closed it.
TEST(AcceptorInput, FirstPDUThatIsNoRequest) {
    Bytes truncated = Request({{kCT, {kExplicit}}});
    // The header keeps the full length, so the transport ends in the middle of the PDU, just as
    // when a peer drops the connection.
    truncated.resize(truncated.size() - 5);
    Bytes hugeLength{1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // The padding supplies bytes to read, so the refusal has to come from the impossible length
    // and not from the input running out, which would give TCClosedByPeer instead.
    hugeLength.resize(4096, 0);
    Bytes http;
    // The first letter, G, is 0x47 and no PDU type, which is why this case ends in TCInvalidPDU
    // and not in a type mismatch.
    AppendText(http, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    Bytes itemBeyondPDU = Request({{kCT, {kExplicit}}});
    // The PDU length claims 20 bytes less than the items take: the user information runs past the PDU.
    const unsigned shorter = static_cast<unsigned>(itemBeyondPDU.size()) - 6 - 20;
    // Writes the length back big-endian into bytes 2 to 5: i = 0 stores the top byte with a shift
    // of 24, i = 3 the lowest with a shift of 0. The 6 header bytes were subtracted because the
    // length field does not count them.
    for (int i = 0; i < 4; ++i)
        itemBeyondPDU[2 + i] = static_cast<unsigned char>(shorter >> (24 - 8 * i));
    // Type 7 with a body of 4 zero bytes, which encode the service user as source and no specific
    // reason. It serves twice, as the expected output and as the input of the last case.
    const Bytes abort{7, 0, 0, 0, 0, 4, 0, 0, 0, 0};
    const struct {
        const char* what;
        Bytes bytes;
        TCResultCode code;
        // Kept apart from the code because the two are independent: a release request and an
        // A-ABORT both give TCPDUTypeMismatch, but just the first is answered. An abort must not
        // be met with another abort.
        bool aborted;
    } cases[] = {
        {"nothing", {}, TCClosedByPeer, false},
        {"truncated request", truncated, TCClosedByPeer, false},
        {"length 0xFFFFFFFF", hugeLength, TCPDULengthMismatch, true},
        {"HTTP request", http, TCInvalidPDU, true},
        {"release request", Bytes{5, 0, 0, 0, 0, 4, 0, 0, 0, 0}, TCPDUTypeMismatch, true},
        {"P-DATA-TF", PDU(4, Bytes{0, 0, 0, 4, 1, 3, 0, 0}), TCPDUTypeMismatch, true},
        {"request shorter than its fixed part", PDU(1, Bytes(20, 0)), TCPDULengthMismatch, true},
        {"request whose items run past its end", itemBeyondPDU, TCItemLengthMismatch, true},
        {"A-ABORT", abort, TCPDUTypeMismatch, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Acceptor acceptor;
        // Replaces the default of 180, so that a case running into the timer does not hold up the
        // tests for that long.
        acceptor.SetARRTimer(1);
        EXPECT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(c.bytes)), 0);
        EXPECT_EQ(acceptor.GetResultCode(), c.code) << TCResult::Describe(acceptor.GetResultCode());
        EXPECT_EQ(acceptor.GetAssociationStatus(), PDU_Service::AssociationClosed);
        EXPECT_EQ(acceptor.AbortSent(), c.aborted ? 1 : 0);
        // Compares the whole output, which also rules out an accept or reject PDU sent before the
        // abort.
        EXPECT_EQ(TransportOf(acceptor).Output(), c.aborted ? abort : Bytes());
        EXPECT_TRUE(TransportOf(acceptor).itsClosed);
    }
}

// A request whose user information carries sub-items this side does not negotiate: user identity (0x58),
// asynchronous operations (0x53) and extended negotiation (0x56) are passed over.
TEST(AcceptorInput, UnsupportedUserInformationSubItemsAreIgnored) {
    // Put together by hand because UserInformationItem does not write the sub-item types that this
    // test needs.
    Bytes body = AssociateFixedPart("ACCEPTOR", "CALLER");
    Append(body, UIDItem(0x10, kDICOMContext));
    // Context ID 1 and three further header bytes, which precede the abstract and transfer syntax
    // sub-items.
    Bytes context{1, 0, 0, 0};
    Append(context, UIDItem(0x30, kCT));
    Append(context, UIDItem(0x40, kExplicit));
    Append(body, Item(0x20, context));
    Bytes user;
    Bytes max;
    Append32(max, 16384);
    Append(user, Item(0x51, max));
    Append(user, UIDItem(0x52, "1.2.3.4"));
    Append(user, Item(0x53, Bytes{0, 1, 0, 1}));
    Bytes negotiation;
    // 25 is the number of characters in the CT UID that follows, so a different UID here would
    // need a different number. One byte of application information closes the sub-item.
    Append16(negotiation, 25);
    AppendText(negotiation, kCT);
    negotiation.push_back(1);
    Append(user, Item(0x56, negotiation));
    // Identity type 1, a user name, with no response requested. Then come the length 4 for the
    // text "user" and a zero length for the empty second field.
    Bytes identity{1, 0};
    Append16(identity, 4);
    AppendText(identity, "user");
    Append16(identity, 0);
    Append(user, Item(0x58, identity));
    Append(body, Item(0x50, user));

    Acceptor acceptor;
    // Success depends on each skipped sub-item being counted to the byte; one byte off, and the
    // next type would be read from the wrong place or the lengths would no longer add up.
    ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(PDU(1, body))), 1)
        << TCResult::Describe(acceptor.GetResultCode());
    const Answer answer = Answered(acceptor);
    ASSERT_EQ(answer.type, 2);
    ASSERT_EQ(answer.accept.GetAcceptedContextList().entries(), 1u);
    EXPECT_EQ(answer.accept.GetAcceptedContextList()[0]->GetResult(), 0);
}

// A second request on the same service starts from nothing of the first.
TEST(AcceptorInput, ServiceAnswersOneRequestAfterAnother) {
    Acceptor acceptor;
    // This request differs from the second in everything checked below: two contexts, a role
    // selection and a limit of 4096. A leftover of any of them would show.
    ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kCT, {kExplicit}}, {kMR, {kImplicit}}},
                                                                              4096, {{kMR, 1, 1}}))),
              1);
    ASSERT_EQ(acceptor.WaitForAssociationRequest(new MemoryTransport(Request({{kUS, {kImplicit}}}, 0))), 1);
    // The second call brought its own transport, so this sees the second answer without having to
    // cut off the first.
    const Answer answer = Answered(acceptor);
    ASSERT_EQ(answer.accept.GetAcceptedContextList().entries(), 1u);
    EXPECT_TRUE(answer.accept.GetUserInformationItem().GetSCPSCURoleList().isEmpty());
    EXPECT_EQ(acceptor.GetUsablePresentationContextCount(), 1u);
    // The second peer sets no limit, so the value returns to 32768; 4096 here would mean that the
    // first peer's limit was still in force.
    EXPECT_EQ(acceptor.GetPDUOutputStream()->GetMaxPDUSendLength(), 32768u);
}

// ---- File meta information ----------------------------------------------------------------------------

class MakeChapter10Test : public ::testing::Test {
protected:
    // Runs once, before the first test of this group, so the tests share the loaded dictionaries.
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
    // Leaving out one of the two UIDs produces the incomplete data sets that the failure cases
    // need.
    static std::unique_ptr<DICOMDataObject> Image(bool sopClass = true, bool sopInstance = true) {
        std::unique_ptr<DICOMDataObject> object(new DICOMDataObject(TCEndian::LittleEndian));
        if (sopClass)
            object->Push(::Text(0x0008, 0x0016, kCT, "UI"));
        if (sopInstance)
            object->Push(::Text(0x0008, 0x0018, "1.2.3.4.5.6.7", "UI"));
        object->Push(::Text(0x0010, 0x0010, "DOE^JANE", "PN"));
        // Meta information of an earlier life, to be replaced.
        object->Push(::Text(0x0002, 0x0100, "9.9.9", "UI"));
        object->Push(::Text(0x0002, 0x0010, kBigEndian, "UI"));
        return object;
    }
    // Inside this class the name hides the helper of the same name at global scope, which is why
    // Image writes ::Text. The placeholder keeps a missing element apart from one with an empty
    // value.
    static std::string Text(DICOMDataObject& object, unsigned short element) {
        RWCString value;
        return object.GetString(0x0002, element, value) ? std::string(value.data()) : std::string("(absent)");
    }
};

TEST_F(MakeChapter10Test, FileTypesGiveTheirTransferSyntax) {
    // The braces matter: with parentheses this line would declare a function and not a variable.
    UID jpeg{RWCString(kJPEGLosslessSV1)};
    // Type 1 gives implicit VR and type 3 big endian whatever syntax is passed. Type 2 alone looks
    // at the pointer and falls back to explicit VR when it is null.
    const struct {
        int type;
        const UID* syntax;
        const char* expected;
    } cases[] = {{1, nullptr, kImplicit}, {1, &jpeg, kImplicit}, {2, nullptr, kExplicit},
                 {2, &jpeg, kJPEGLosslessSV1}, {3, nullptr, kBigEndian}, {3, &jpeg, kBigEndian}};
    Acceptor acceptor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Built anew for each case, because the call changes the object it is given.
        auto object = Image();
        ASSERT_EQ(acceptor.MakeChapter10(*object, "SENDER", c.type, c.syntax), 1);
        EXPECT_EQ(Text(*object, 0x0010), c.expected);
        EXPECT_EQ(Text(*object, 0x0002), kCT);
        EXPECT_EQ(Text(*object, 0x0003), "1.2.3.4.5.6.7");
        EXPECT_EQ(Text(*object, 0x0012), "1.2.840.987654.7.7.2000");
        EXPECT_EQ(Text(*object, 0x0013), "2.5WIN32-22SEP00");
        // Image put this element in, so its absence shows that the old group was removed as a
        // whole and not merely overwritten where new values exist.
        EXPECT_EQ(Text(*object, 0x0100), "(absent)");
        // Filled with 9 beforehand, so bytes that GetBytes did not write could not pass for the
        // expected 0 and 1.
        unsigned char version[2] = {9, 9};
        EXPECT_EQ(object->GetBytes(0x0002, 0x0001, version, 2), 1);
        EXPECT_EQ(version[0], 0);
        EXPECT_EQ(version[1], 1);
        VR* title = object->GetVR(0x0002, 0x0016);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetLength(), 16u);
        // Looks at the raw data to see the padding: the 6 letters of SENDER are followed by 10
        // blanks. The length is given because element data need not end in a NUL.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(title->GetData()), 16), "SENDER          ");
        // What a file writer needs of the group.
        Part10Header header(nullptr, *object, 0, 0);
        EXPECT_EQ(std::string(header.GetTransferSyntaxUID().data()), c.expected);
    }
}

TEST_F(MakeChapter10Test, EmptySourceTitleTakesTheDefault) {
    const RWCString saved = AETitle::GetDefaultAETitle();
    AETitle::SetDefaultAETitle("QUORINDEFAULT");
    Acceptor acceptor;
    auto object = Image();
    EXPECT_EQ(acceptor.MakeChapter10(*object, "", 2, nullptr), 1);
    // Put back before the check, and no fatal assertion stands in between, so later tests find the
    // earlier default again.
    AETitle::SetDefaultAETitle(saved);
    EXPECT_EQ(Text(*object, 0x0016), "QUORINDEFAULT");
}

TEST_F(MakeChapter10Test, FailuresAreLogged) {
    const struct {
        bool sopClass, sopInstance;
        int type;
        const char* entry;
        bool transferSyntaxWritten;
    } cases[] = {
        {false, true, 2, "PDU_Service::MakeChapter10(): Error: Missing SOPClassUID attribute in dataset", false},
        {true, false, 2, "PDU_Service::MakeChapter10(): Error: Missing SOPInstanceUID attribute in dataset", false},
        {true, true, 4, "PDU_Service::MakeChapter10(): Error: Invalid file type specifier argument", false},
        {true, true, 0, "PDU_Service::MakeChapter10(): Error: Invalid file type specifier argument", false},
    };
    Acceptor acceptor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        auto object = Image(c.sopClass, c.sopInstance);
        // Created inside the loop, so each case sees its own entry and the count of 1 below holds.
        ErrorLogCapture log;
        EXPECT_EQ(acceptor.MakeChapter10(*object, "SENDER", c.type, nullptr), 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].find(c.entry), std::string::npos) << log.Entries()[0];
        // The old meta information is gone; the version stays as added before the failure.
        EXPECT_EQ(Text(*object, 0x0010), "(absent)");
        // A failed call does not restore the object: its former meta information is lost, so a
        // caller that receives 0 cannot carry on with the old values.
        EXPECT_EQ(Text(*object, 0x0100), "(absent)");
        EXPECT_NE(object->GetVR(0x0002, 0x0001), nullptr);
    }
}

} // namespace
