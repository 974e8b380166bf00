/*
 * Checks association, release and abort PDUs, and the items inside them, against bytes put
 * together by hand. Objects are written through a PDUOutputStream into a MemoryTransport, and the
 * same kind of bytes are fed back through a PDUInputStream, so writer and reader are held to the
 * expected layout and not merely to each other. Expected associate PDUs are built from the inside
 * out: sub-items, then items, then the fixed part, with PDU() adding the header last because each
 * length depends on what it encloses. Items tested alone need a PDU opened around them by the
 * test. The default AE title and the tracer are global, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tagcore/foundation/TCTrace.h"

#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using namespace pdu_test;

const char* const kVerification = "1.2.840.10008.1.1";
// 25 characters long; that number is written out as the name length in the role selection and
// extended negotiation bodies below, so a different UID here means changing those too.
const char* const kCTImage = "1.2.840.10008.5.1.4.1.1.2";
const char* const kImplicitLE = "1.2.840.10008.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";
const char* const kClassUID = "1.2.840.987654.7.7.2000";

// Returns the bytes that reached the transport. The single expected flush means Write() finishes
// and sends the PDU itself, so callers need no FinishPDU(). The checks are EXPECTs, so a failing
// write still returns whatever was sent for the caller to compare.
template <class PDUClass> Bytes Written(PDUClass& pdu, unsigned sendLength = 32768) {
    MemoryTransport transport;
    PDUOutputStream stream(transport, sendLength);
    EXPECT_EQ(pdu.Write(stream), 1);
    EXPECT_EQ(transport.itsFlushes, 1);
    return transport.Output();
}

// Both the reported count and the transport position must equal the full size, header included: a
// reader that stops early or runs past the end fails here even when the parsed fields look right.
template <class PDUClass> void ReadBack(const Bytes& bytes, PDUClass& pdu) {
    MemoryTransport transport(bytes);
    PDUInputStream stream(transport);
    unsigned count = 0;
    EXPECT_EQ(pdu.Read(stream, count), 1);
    EXPECT_EQ(count, bytes.size());
    EXPECT_EQ(transport.itsPosition, bytes.size());
}

// New requests copy the process-wide default title into their calling title. Emptying it first
// makes the expected bytes independent of earlier tests, and restoring it keeps a title set in one
// test out of the next.
class DefaultTitle : public ::testing::Test {
protected:
    void SetUp() override {
        itsSaved = AETitle::GetDefaultAETitle();
        AETitle::SetDefaultAETitle("");
    }
    void TearDown() override { AETitle::SetDefaultAETitle(itsSaved); }
    RWCString itsSaved;
};

// These PDUs are all ten bytes: type, a reserved byte, a four-byte big-endian length of 4, and
// four body bytes. An abort carries source and reason in the last two (2, 6 for the provider's
// invalid parameter); a reject carries result, source and reason in the last three (1, 1, 7 for an
// unknown called title).
TEST(ReleaseAndAbortPDUs, ExactBytes) {
    AReleaseRQPDU releaseRQ;
    EXPECT_EQ(Written(releaseRQ), (Bytes{0x05, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
    AReleaseRPPDU releaseRP;
    EXPECT_EQ(Written(releaseRP), (Bytes{0x06, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
    AAbortRQPDU abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::InvalidPDUParameter);
    EXPECT_EQ(Written(abort), (Bytes{0x07, 0, 0, 0, 0, 4, 0, 0, 2, 6}));
    AAbortRQPDU plain;
    EXPECT_EQ(plain.GetSource(), 3);
    EXPECT_EQ(plain.GetReason(), 1);
    // Size() counts the six header bytes as well as the four body bytes.
    EXPECT_EQ(plain.Size(), 10u);
    AAssociateRJPDU reject;
    EXPECT_EQ(Written(reject), (Bytes{0x03, 0, 0, 0, 0, 4, 0, 1, 3, 1}));
    AAssociateRJPDU titleRejected(AAssociateRJPDU::RejectedPermanent, AAssociateRJPDU::ServiceUser,
                                  AAssociateRJPDU::CalledAETitleNotRecognized);
    EXPECT_EQ(Written(titleRejected), (Bytes{0x03, 0, 0, 0, 0, 4, 0, 1, 1, 7}));

    AAbortRQPDU received;
    ReadBack(Bytes{0x07, 0, 0, 0, 0, 4, 0, 0, 0, 2}, received);
    EXPECT_EQ(received.GetSource(), 0);
    EXPECT_EQ(received.GetReason(), 2);
    AAssociateRJPDU receivedReject;
    // Source differs from result and reason, so a reader that shifts the three fields by one byte
    // is caught.
    ReadBack(Bytes{0x03, 0, 0, 0, 0, 4, 0, 2, 3, 2}, receivedReject);
    EXPECT_EQ(receivedReject.GetResult(), 2);
    EXPECT_EQ(receivedReject.GetSource(), 3);
    EXPECT_EQ(receivedReject.GetReason(), 2);
    AReleaseRPPDU receivedRP;
    ReadBack(Bytes{0x06, 0, 0, 0, 0, 4, 0, 0, 0, 0}, receivedRP);
}

// The stream holds one PDU at a time. An abort written while P-DATA is still buffered has to fail
// before it changes the stream, otherwise its bytes would end up inside the other PDU.
TEST(ReleaseAndAbortPDUs, AbortWhileAnotherPDUIsBufferedFails) {
    MemoryTransport transport;
    PDUOutputStream stream(transport, 32768);
    stream.SetPDUType(PDUOutputStream::PDataTF);
    // A 32-bit value, which accounts for the buffered length of 4 checked at the end.
    stream.DULWrite(0u);
    AAbortRQPDU abort;
    EXPECT_EQ(Failure([&] { abort.Write(stream); }).first, 6);
    EXPECT_EQ(stream.GetPDULength(), 4u); // the buffered P-DATA is left alone
}

TEST(ReleaseAndAbortPDUs, AbortIsTracedWhenSentAndRead) {
    std::ostringstream out;
    gTCTracer.On(out);
    gTCTracer.SetTrace(TCTrace::TCTraceAssociation);
    // The association and PDU flags are both set, as the text checked below holds the abort's own
    // dump as well as the PDU type lines.
    gTCTracer.SetTrace(TCTrace::TCTracePDU);
    AAbortRQPDU abort(AAbortRQPDU::ServiceProvider, AAbortRQPDU::InvalidPDUParameter);
    const Bytes bytes = Written(abort);
    AAbortRQPDU received;
    ReadBack(bytes, received);
    // The tracer outlives this test while the string stream does not, so the flags are cleared and
    // the output detached before the test ends.
    gTCTracer.ClearTrace(TCTrace::TCTraceAssociation);
    gTCTracer.ClearTrace(TCTrace::TCTracePDU);
    gTCTracer.Off();
    const std::string text = out.str();
    EXPECT_NE(text.find("AAbortRQPDU::Write(): sending AAbortRQPDU: "), std::string::npos) << text;
    EXPECT_NE(text.find("AAbortRQPDU::Read(): read AAbortRQPDU: "), std::string::npos) << text;
    EXPECT_NE(text.find("\tSource:     Service Provider"), std::string::npos) << text;
    EXPECT_NE(text.find("\tReason:     Invalid PDU Parameter"), std::string::npos) << text;
    EXPECT_NE(text.find("PDU Type:"), std::string::npos) << text;
    EXPECT_NE(text.find("AAbortRQ"), std::string::npos) << text;
}

TEST(ReleaseAndAbortPDUs, DumpTexts) {
    EXPECT_STREQ(AAbortRQPDU::SourceToString(1), "Reserved (Shouldn't use)");
    // Codes outside the table give a fixed text rather than a null pointer, so a dump can print
    // whatever a peer sent.
    EXPECT_STREQ(AAbortRQPDU::SourceToString(9), "Invalid Source");
    EXPECT_STREQ(AAbortRQPDU::ReasonToString(6), "Invalid PDU Parameter");
    EXPECT_STREQ(AAbortRQPDU::ReasonToString(7), "Invalid Reason Code");
    EXPECT_STREQ(AAssociateRJPDU::ResultToString(2), "Rejected-Transient");
    EXPECT_STREQ(AAssociateRJPDU::SourceToString(2), "Service Provider (ASCE Related)");
    EXPECT_STREQ(AAssociateRJPDU::SourceToString(0), "Invalid source");
    // The first argument is the source, and it selects the table in which the reason is looked up:
    // reason 2 means an unsupported protocol version for source 2 but a local limit for source 3,
    // and reason 7 is known for source 1 but not for source 2.
    EXPECT_STREQ(AAssociateRJPDU::ReasonToString(1, 7), "Called Application Entity Title Not Recognized");
    EXPECT_STREQ(AAssociateRJPDU::ReasonToString(2, 2), "Protocol version not supported");
    EXPECT_STREQ(AAssociateRJPDU::ReasonToString(3, 2), "Local Limit Exceeded");
    EXPECT_STREQ(AAssociateRJPDU::ReasonToString(2, 7), "Invalid or Reserved Reason Code");
    EXPECT_STREQ(PresentationContextAcceptItem::ResultToString(4),
                 "Rejected (Provider Transfer-Syntaxes-Not-Supported)");
    EXPECT_STREQ(PresentationContextAcceptItem::ResultToString(5), "Invalid Result Code");
    EXPECT_STREQ(SCPSCURoleSelectSubItem::RoleToString(0), "Not Proposed/Rejected");
    EXPECT_STREQ(SCPSCURoleSelectSubItem::RoleToString(2), "Proposed/Accepted");
}

// Item 0x50 with length 16: the maximum length sub-item takes 4 + 4 bytes with value 0, and the
// empty class UID and version name take 4 each, so 8 + 4 + 4 = 16. With its own four-byte header
// the item is 20 bytes.
const Bytes kDefaultUserInformation = {0x50, 0, 0,    16, 0x51, 0, 0,    4, 0, 0,
                                       0,    0, 0x52, 0,  0,    0, 0x55, 0, 0, 0};

TEST(UserInformationItem, DefaultItemIsTwentyBytes) {
    UserInformationItem item;
    EXPECT_EQ(item.Size(), 20u);
    MemoryTransport transport;
    PDUOutputStream stream(transport, 32768);
    // An item writes no PDU header, so the test names the PDU type before writing and finishes the
    // PDU afterwards; the type chosen here is the 1 in the expected bytes.
    stream.SetPDUType(PDUOutputStream::AAssociateRQ);
    EXPECT_EQ(item.Write(stream), 1);
    stream.FinishPDU();
    EXPECT_EQ(transport.Output(), PDU(1, kDefaultUserInformation));
}

TEST_F(DefaultTitle, DefaultRequestBytes) {
    AAssociateRQPDU request;
    EXPECT_EQ(request.GetProtocolVersion(), 1);
    EXPECT_EQ(request.CallingAppTitle().IsNull(), 1);
    EXPECT_EQ(request.CalledAppTitle().IsNull(), 1);
    // Header 6, fixed part 68 (version, reserved bytes and two 16-byte titles), application
    // context 4 + 21 for its UID, and the default user information 20, which makes 119.
    EXPECT_EQ(request.Size(), 6u + 68 + 25 + 20);

    Bytes body = AssociateFixedPart("", "");
    Append(body, UIDItem(0x10, "1.2.840.10008.3.1.1.1"));
    Append(body, kDefaultUserInformation);
    EXPECT_EQ(Written(request), PDU(1, body));
}

TEST_F(DefaultTitle, NewRequestsTakeTheDefaultCallingTitle) {
    AETitle::SetDefaultAETitle("QUORINVIEW");
    AAssociateRQPDU request;
    EXPECT_EQ(request.GetCallingAppTitle(), "QUORINVIEW");
    // A title passed to the constructor wins over the default, and the default is not used for the
    // called title.
    AAssociateRQPDU named("ME", "");
    EXPECT_EQ(named.GetCallingAppTitle(), "ME");
    EXPECT_EQ(named.CalledAppTitle().IsNull(), 1);
}

// A request as the association service builds it, byte for byte, and read back.
TEST_F(DefaultTitle, FullRequestRoundTrip) {
    AAssociateRQPDU request("VIEWER", "ARCHIVE");
    PresentationContextItem verification{AbstractSyntaxSubItem(RWCString(kVerification)),
                                         TransferSyntaxItem(RWCString(kImplicitLE))};
    // No ID is given to either context; the request numbers them itself, 1 and then 3, as the
    // expected bytes show.
    request.AddPresentationContext(verification);
    PresentationContextItem* ct = new PresentationContextItem();
    ct->SetAbstractSyntax(RWCString(kCTImage));
    ct->AddTransferSyntax(RWCString(kExplicitLE));
    ct->AddTransferSyntax(RWCString(kImplicitLE));
    // This overload takes a pointer, and the test does not delete the item after handing it over.
    request.AddPresentationContext(ct);
    UserInformationItem& info = request.GetUserInformationItem();
    info.SetMax(MaximumLengthSubItem(16384));
    info.SetClass(ImplementationClassUIDSubItem(RWCString(kClassUID)));
    info.SetVersion(ImplementationVersionNameSubItem(RWCString("2.5WIN32-22SEP00")));
    SCPSCURoleSelectSubItem role;
    role.SetName(ULUID(RWCString(kCTImage)));
    role.SetSCURole(1);
    role.SetSCPRole(0);
    info.AddSCPSCURole(role);

    // The called title comes first on the wire and in this helper, whereas the request constructor
    // takes the calling title first.
    Bytes body = AssociateFixedPart("ARCHIVE", "VIEWER");
    Append(body, UIDItem(0x10, "1.2.840.10008.3.1.1.1"));
    // The context ID followed by three reserved bytes; the abstract syntax comes next, then the
    // transfer syntaxes in the order they were added.
    Bytes context{1, 0, 0, 0};
    Append(context, UIDItem(0x30, kVerification));
    Append(context, UIDItem(0x40, kImplicitLE));
    Append(body, Item(0x20, context));
    context = {3, 0, 0, 0};
    Append(context, UIDItem(0x30, kCTImage));
    Append(context, UIDItem(0x40, kExplicitLE));
    Append(context, UIDItem(0x40, kImplicitLE));
    Append(body, Item(0x20, context));
    Bytes sub;
    Bytes max;
    Append32(max, 16384);
    Append(sub, Item(0x51, max));
    Append(sub, UIDItem(0x52, kClassUID));
    // The order matters for the byte comparison: the version name 0x55 is written before the role
    // selection 0x54, so the sub-items are not in numerical order.
    Append(sub, UIDItem(0x55, "2.5WIN32-22SEP00"));
    Bytes roleBody;
    // Role body: a two-byte name length, the 25 characters, then the SCU and SCP bytes, 29 in all.
    Append16(roleBody, 25);
    AppendText(roleBody, kCTImage);
    Append(roleBody, {1, 0});
    Append(sub, Item(0x54, roleBody));
    Append(body, Item(0x50, sub));
    const Bytes expected = PDU(1, body);
    EXPECT_EQ(Written(request), expected);

    AAssociateRQPDU received;
    ReadBack(expected, received);
    EXPECT_EQ(received.GetCalledAppTitle(), "ARCHIVE");
    EXPECT_EQ(received.GetCallingAppTitle(), "VIEWER");
    EXPECT_EQ(received.GetApplicationContext().GetName(), "1.2.840.10008.3.1.1.1");
    ASSERT_EQ(received.GetPresentationContextCount(), 2u);
    // The argument is the context ID, not a position, so 3 finds the second context.
    const PresentationContextItem* second = received.GetPresentationContextItem(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAbstractSyntax().GetName(), kCTImage);
    ASSERT_EQ(second->GetTransferSyntaxList().entries(), 2u);
    EXPECT_EQ(second->GetTransferSyntaxList()[1]->GetUID(), kImplicitLE);
    EXPECT_EQ(received.GetUserInformationItem().GetMax(), 16384u);
    EXPECT_TRUE(received.GetUserInformationItem() == request.GetUserInformationItem());
    // Encoding the received object again shows that reading kept everything the writer needs, in
    // the same order.
    EXPECT_EQ(Written(received), expected);

    // Copies are deep and keep the ID index.
    AAssociateRQPDU copy(received);
    received.ClearPresentationContexts();
    EXPECT_EQ(received.GetPresentationContextItem(1), nullptr);
    ASSERT_NE(copy.GetPresentationContextItem(1), nullptr);
    EXPECT_EQ(copy.GetPresentationContextItem(1)->GetAbstractSyntax().GetName(), kVerification);
}

TEST_F(DefaultTitle, RequestIsTracedWithItsUserInformation) {
    AAssociateRQPDU request("VIEWER", "ARCHIVE");
    request.AddPresentationContext(PresentationContextItem{AbstractSyntaxSubItem(RWCString(kVerification)),
                                                           TransferSyntaxItem(RWCString(kImplicitLE))});
    request.GetUserInformationItem().SetMax(MaximumLengthSubItem(16384));
    SCPSCURoleSelectSubItem role;
    role.SetName(ULUID(RWCString(kCTImage)));
    role.SetSCPRole(1);
    request.GetUserInformationItem().AddSCPSCURole(role);
    std::ostringstream out;
    gTCTracer.On(out);
    gTCTracer.SetTrace(TCTrace::TCTraceAssociation);
    const Bytes bytes = Written(request);
    gTCTracer.ClearTrace(TCTrace::TCTraceAssociation);
    gTCTracer.Off();
    const std::string text = out.str();
    // The SCU role was never set, so its zero is shown as not proposed. The 17 in the last text is
    // the length of the verification UID without any padding.
    for (const char* line :
         {"AAssociateRQPDU::Write(): sending AAssociateRQPDU:", "User Information:",
          "\tMaximum PDU Length:      16384", "SCP/SCU Role Select:", "\tSCU Role:    Not Proposed/Rejected",
          "\tSCP Role:    Proposed/Accepted", "(17 bytes) 1.2.840.10008.1.1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(DefaultTitle, PresentationContextIDsAndTheLimit) {
    AAssociateRQPDU request;
    for (int i = 0; i < 128; ++i)
        request.AddPresentationContext(PresentationContextItem(AbstractSyntaxSubItem(RWCString(kCTImage)),
                                                               TransferSyntaxItem(RWCString(kImplicitLE))));
    // IDs are odd and follow the position as 2 * i + 1: index 0 gets 1, index 1 gets 3 and index
    // 127 gets 255. A 129th context would need 257, which does not fit the one-byte field, hence
    // the limit of 128. Even IDs are never assigned, so looking up 2 finds nothing.
    EXPECT_EQ(request.PresentationContextList()[0]->GetPresentationContextID(), 1);
    EXPECT_EQ(request.PresentationContextList()[127]->GetPresentationContextID(), 255);
    EXPECT_EQ(request.GetPresentationContextItem(2), nullptr);
    EXPECT_EQ(request.GetPresentationContextItem(3), request.PresentationContextList()[1]);
    EXPECT_EQ(request.GetPresentationContextItem(255), request.PresentationContextList()[127]);
    try {
        request.AddPresentationContext(new PresentationContextItem());
        ADD_FAILURE() << "a 129th context was taken";
    } catch (const TCRuntimeException& e) {
        EXPECT_STREQ(
            e.why(),
            "AAssociateRQPDU::AddPresentationContext attempt to add more than 128 presentation contexts to "
            "request");
    }
    // The refused context must leave the list as it was.
    EXPECT_EQ(request.GetPresentationContextCount(), 128u);
}

TEST_F(DefaultTitle, LargeRequestTravelsAsOnePDU) {
    AAssociateRQPDU request;
    for (int i = 0; i < 128; ++i) {
        PresentationContextItem item;
        item.SetAbstractSyntax(RWCString("1.2.840.10008.5.1.4.1.1.") + RWCString(std::to_string(i)));
        for (const char* syntax : {kExplicitLE, kImplicitLE, "1.2.840.10008.1.2.2", "1.2.840.10008.1.2.4.70",
                                   "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.5"})
            item.AddTransferSyntax(RWCString(syntax));
        request.AddPresentationContext(item);
    }
    const unsigned size = request.Size();
    // Makes sure the request really exceeds the send length used below; at roughly 180 bytes per
    // context it comes to about 23,000 bytes.
    ASSERT_GT(size, 16384u);
    const Bytes bytes = Written(request, 16384);
    // The send length must not split an associate request. Splitting would add a further header
    // for each piece, so a size equal to Size() shows there is only one PDU.
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes[0], 1);
    AAssociateRQPDU received;
    ReadBack(bytes, received);
    EXPECT_EQ(received.GetPresentationContextCount(), 128u);
}

TEST_F(DefaultTitle, RequestThatCannotBeEncodedSendsNothing) {
    AAssociateRQPDU request;
    // Has an abstract syntax but no transfer syntax, which makes the whole request impossible to
    // encode.
    PresentationContextItem empty;
    empty.SetAbstractSyntax(RWCString(kCTImage));
    request.AddPresentationContext(empty);
    MemoryTransport transport;
    PDUOutputStream stream(transport, 32768);
    // Written() cannot be used here because it expects success. Failure is reported as a return
    // value of 0, not as an exception.
    EXPECT_EQ(request.Write(stream), 0);
    EXPECT_EQ(stream.GetPDULength(), 0u);
    // Finishing afterwards would push out a leftover header or partial body, so an empty transport
    // shows that the failed write left nothing behind.
    stream.FinishPDU();
    EXPECT_TRUE(transport.itsChunks.empty());
}

TEST(AAssociateACPDU, RoundTripWithAcceptedAndRejectedContexts) {
    AAssociateACPDU accept("VIEWER", "ARCHIVE");
    accept.SetApplicationContext(ApplicationContextItem(RWCString("1.2.840.10008.3.1.1.1")));
    // Here the context ID is passed in, unlike in a request, because an answer has to repeat the
    // ID of the context it answers.
    PresentationContextAcceptItem yes(TransferSyntaxItem(RWCString(kExplicitLE)), 1);
    yes.SetResult(PresentationContextAcceptItem::Accepted);
    accept.AddPresentationContextAccept(yes);
    PresentationContextAcceptItem no(TransferSyntaxItem(), 3);
    no.SetResult(PresentationContextAcceptItem::AbstractSyntaxNotSupported);
    accept.AddPresentationContextAccept(no);
    accept.GetUserInformationItem().SetMax(MaximumLengthSubItem(32768));

    Bytes body = AssociateFixedPart("ARCHIVE", "VIEWER");
    Append(body, UIDItem(0x10, "1.2.840.10008.3.1.1.1"));
    Bytes context{1, 0, 0, 0};
    Append(context, UIDItem(0x40, kExplicitLE));
    Append(body, Item(0x21, context));
    // Context ID 3, a reserved byte, result 3, another reserved byte, then a transfer syntax
    // sub-item of length 0. The writer keeps the empty sub-item for a rejected context.
    Append(body, Item(0x21, Bytes{3, 0, 3, 0, 0x40, 0, 0, 0}));
    Bytes info = kDefaultUserInformation;
    // Byte 10 is the third of the four maximum length bytes, which start at index 8: 0x00008000 is
    // 32768.
    info[10] = 0x80; // maximum length 32768
    Append(body, info);
    const Bytes expected = PDU(2, body);
    EXPECT_EQ(Written(accept), expected);

    AAssociateACPDU received;
    ReadBack(expected, received);
    EXPECT_EQ(received.GetCalledAETitle().GetTitle(), "ARCHIVE");
    ASSERT_EQ(received.GetAcceptedContextList().entries(), 2u);
    EXPECT_EQ(received.GetAcceptedContextList()[0]->GetTransferSyntax().GetUID(), kExplicitLE);
    EXPECT_EQ(received.GetAcceptedContextList()[1]->GetResult(), 3);
    EXPECT_TRUE(received.GetAcceptedContextList()[1]->GetTransferSyntax().GetUID().IsNull());
    EXPECT_EQ(received.GetUserInformationItem().GetMax(), 32768u);
    // The result is dropped, so the call can only matter for what it leaves in the item before the
    // comparison; the other side of that comparison has been through Read().
    yes.Size();
    EXPECT_TRUE(*received.GetAcceptedContextList()[0] == yes);
}

TEST(AAssociateACPDU, RejectedContextWithoutTransferSyntaxSubItemIsAccepted) {
    Bytes body = AssociateFixedPart("A", "B");
    // The item body is just the four bytes of ID, reserved, result and reserved. The reader must
    // stop at the item length instead of insisting on a transfer syntax, and the UID then stays
    // null. The application context and user information are left out of this body as well.
    Append(body, Item(0x21, Bytes{5, 0, 3, 0}));
    AAssociateACPDU received;
    ReadBack(PDU(2, body), received);
    ASSERT_EQ(received.GetAcceptedContextList().entries(), 1u);
    EXPECT_EQ(received.GetAcceptedContextList()[0]->PresentationContextID(), 5);
    EXPECT_TRUE(received.GetAcceptedContextList()[0]->GetTransferSyntax().GetUID().IsNull());
}

// Reads one user-information item (type byte included) from a PDU body.
UserInformationItem ReadUserInformation(const Bytes& item) {
    MemoryTransport transport(PDU(1, item));
    PDUInputStream stream(transport);
    // Start() has to come first: it takes in the PDU header, so the count afterwards covers the
    // item alone.
    EXPECT_EQ(stream.Start(), 1);
    UserInformationItem info;
    unsigned count = 0;
    info.Read(stream, count);
    EXPECT_EQ(count, item.size());
    return info;
}

TEST(UserInformationItem, SubItemsWeDoNotNegotiateArePassedOver) {
    Bytes sub;
    Append(sub, Item(0x51, Bytes{0, 0, 0x40, 0}));
    Append(sub, Item(0x53, Bytes{0, 1, 0, 1})); // asynchronous operations window
    Bytes identity{2, 1};                       // user identity: username and passcode, response asked
    Append16(identity, 5);
    AppendText(identity, "alice");
    Append16(identity, 6);
    AppendText(identity, "secret");
    Append(sub, Item(0x58, identity));
    Bytes extended;
    Append16(extended, 25);
    AppendText(extended, kCTImage);
    Append(extended, {1, 0});
    Append(sub, Item(0x56, extended)); // extended negotiation
    // Placed after the skipped sub-items on purpose: it is read correctly only if each of them was
    // passed over by exactly its own length.
    Append(sub, UIDItem(0x52, kClassUID));
    const UserInformationItem info = ReadUserInformation(Item(0x50, sub));
    EXPECT_EQ(info.GetMax(), 16384u);
    EXPECT_EQ(info.GetClass().ImplementationName(), kClassUID);
    // Each ignored sub-item counts without its type byte, so its body plus 3. The operations
    // window gives 4 + 3 = 7, the identity 17 + 3 = 20 and the extended negotiation 29 + 3 = 32,
    // together 59.
    EXPECT_EQ(info.GetIgnoredSubitemsLength(), 7u + (identity.size() + 3) + (extended.size() + 3));

    // Only the asynchronous operations window: 7 bytes ignored, nothing kept or written back.
    UserInformationItem async = ReadUserInformation(Item(0x50, Item(0x53, Bytes{0, 1, 0, 1})));
    EXPECT_EQ(async.GetIgnoredSubitemsLength(), 7u);
    // Size() describes what would be written, the plain 20-byte default item, and also resets the
    // ignored length. The ignored length must therefore be read before Size() is called.
    EXPECT_EQ(async.Size(), 20u);
    EXPECT_EQ(async.GetIgnoredSubitemsLength(), 0u);
}

TEST(UserInformationItem, VersionNamesAndRoles) {
    ImplementationVersionNameSubItem name;
    name.SetName("");
    EXPECT_EQ(name.Size(), 5u); // one blank
    name.SetName("ABCDEFGHIJKLMNOPQRS");
    // Nineteen letters are cut to the sixteen a version name may hold, plus the four-byte sub-item
    // header.
    EXPECT_EQ(name.Size(), 20u);
    EXPECT_TRUE(name.Version() == "ABCDEFGHIJKLMNOP");

    // Sixteen characters are kept in full.
    UserInformationItem sixteen = ReadUserInformation(Item(0x50, UIDItem(0x55, "0123456789ABCDEF")));
    EXPECT_TRUE(sixteen.GetVersion().Version() == "0123456789ABCDEF");

    UserInformationItem info;
    SCPSCURoleSelectSubItem role;
    role.SetName(ULUID(RWCString(kCTImage)));
    role.SetSCURole(1);
    info.AddSCPSCURole(role);
    role.SetSCURole(0);
    role.SetSCPRole(1);
    info.AddSCPSCURole(role); // same SOP class: the first stays
    ASSERT_EQ(info.GetSCPSCURoleList().entries(), 1u);
    // The lookup goes by SOP class name alone: role now says SCU 0 and SCP 1, yet it finds the
    // entry stored with 1 and 0.
    EXPECT_EQ(info.GetSCPSCURole(role)->SCURole(), 1);
    EXPECT_EQ(info.GetSCPSCURole(role)->SCPRole(), 0);

    // Received twice: both kept as they came.
    Bytes roleBody;
    Append16(roleBody, 25);
    AppendText(roleBody, kCTImage);
    Append(roleBody, {1, 1});
    Bytes sub = Item(0x54, roleBody);
    Append(sub, Item(0x54, roleBody));
    UserInformationItem received = ReadUserInformation(Item(0x50, sub));
    // Reading does not apply the duplicate check of AddSCPSCURole(), so the list mirrors what the
    // peer sent.
    EXPECT_EQ(received.GetSCPSCURoleList().entries(), 2u);
    // A yes-or-no answer, not a count: it is 1 although two entries match.
    EXPECT_EQ(received.ContainsSCPSCURole(role), 1);
}

TEST(ULUIDItems, PaddingNulIsDropped) {
    Bytes uid;
    AppendText(uid, "1.2.840.10008.1.2");
    uid.push_back(0);
    // 17 characters and the NUL that pads the UID to an even length.
    ASSERT_EQ(uid.size(), 18u);
    Bytes item = Item(0x40, uid);
    MemoryTransport transport(PDU(4, item));
    PDUInputStream stream(transport);
    ASSERT_EQ(stream.Start(), 1);
    TransferSyntaxItem syntax;
    unsigned count = 0;
    EXPECT_EQ(syntax.Read(stream, count), 1);
    // The padding still counts as read, 4 + 18 = 22, or whatever follows the item would be read
    // from the wrong position.
    EXPECT_EQ(count, 22u);
    EXPECT_EQ(syntax.GetUID().GetSize(), 17u);
    // The item length keeps the value received, padding included, while the UID itself is one
    // shorter.
    EXPECT_EQ(syntax.GetItemLength(), 18);
    // A padded UID must equal the same UID built locally, otherwise a peer that pads would appear
    // to use a different transfer syntax.
    EXPECT_TRUE(syntax == TransferSyntaxItem(RWCString(kImplicitLE)));
    EXPECT_FALSE(AbstractSyntaxSubItem(RWCString(kImplicitLE)) ==
                 AbstractSyntaxSubItem(RWCString(kExplicitLE)));
}

} // namespace
