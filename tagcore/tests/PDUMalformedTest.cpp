/*
 * Byte strings for association, release and abort PDUs are put together by small builders, bent in
 * one place, and fed through an in-memory transport to the PDU readers. Cases() lists the broken
 * inputs with the code and text expected of each, ReadAs() picks the reader, and the first test
 * compares the failure and checks how far the transport was read. Two further tests look at the
 * stream after a refusal and at an empty transfer syntax list. The last part changes valid PDUs
 * byte by byte and accepts either a successful read or a StreamIOException.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/tests/PDUTestSupport.h"

// Malformed association, release and abort PDUs from a peer. Each is refused with its code and text,
// and no reader ever takes a byte beyond the PDU it reads: every input is followed by another PDU
// that must stay unread (the transport's position shows it), and each input lies in a heap block of
// its own size for the address sanitizer.

namespace {

using namespace pdu_test;

// 25 characters long; the role selection bodies below write that length as a literal, so the two
// must change together.
const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kImplicitLE = "1.2.840.10008.1.2";

// Layout of a proposed context: the ID, three zero bytes, one abstract syntax item (0x30), then
// one transfer syntax item (0x40). With 4-byte item headers that is 4 + 29 + 21 = 54 bytes, the
// true length that the cases below falsify.
Bytes ContextBody(unsigned char id) {
    Bytes body{id, 0, 0, 0};
    Append(body, UIDItem(0x30, kCT));
    Append(body, UIDItem(0x40, kImplicitLE));
    return body;
}

// Puts a valid maximum length sub-item (0x4000 = 16384) in front of the given ones, so a case that
// adds a bad 0x51 sub-item has its failure in the second one.
Bytes UserInformationWith(const Bytes& subItems) {
    Bytes sub = Item(0x51, Bytes{0, 0, 0x40, 0});
    Append(sub, subItems);
    return Item(0x50, sub);
}

// A request body with the given items after the fixed part and the application context.
Bytes RequestBody(const Bytes& items) {
    // The items go in unchecked, which lets a caller pass broken or missing ones while everything
    // before them stays valid.
    Bytes body = AssociateFixedPart("ARCHIVE", "VIEWER");
    Append(body, UIDItem(0x10, "1.2.840.10008.3.1.1.1"));
    Append(body, items);
    return body;
}

// The smallest set used as a good request: context 1 and user information holding just the maximum
// length.
Bytes ValidItems() {
    Bytes items = Item(0x20, ContextBody(1));
    Append(items, UserInformationWith({}));
    return items;
}

// An answered context has type 0x21 and carries a transfer syntax but no abstract syntax. Its
// third byte is the result, 0 for accepted.
Bytes ValidAcceptItems() {
    Bytes context{1, 0, 0, 0};
    Append(context, UIDItem(0x40, kImplicitLE));
    Bytes items = Item(0x21, context);
    Append(items, UserInformationWith({}));
    return items;
}

// Requests and acceptances share the fixed part and the application context, so the two bodies
// differ in their items alone.
Bytes AcceptBody(const Bytes& items) {
    Bytes body = AssociateFixedPart("ARCHIVE", "VIEWER");
    Append(body, UIDItem(0x10, "1.2.840.10008.3.1.1.1"));
    Append(body, items);
    return body;
}

// Overwrites a big-endian 16-bit length in a copy and leaves the real bytes as they are, which is
// how a length comes to lie. The field starts at offset 2 in an item and at 0 in a bare role
// selection body. The caller must pass at least at + 2 bytes, as nothing checks it; 0xFFF0 is
// stored as FF F0.
Bytes WithLength16(Bytes item, unsigned at, unsigned length) {
    item[at] = static_cast<unsigned char>(length >> 8);
    item[at + 1] = static_cast<unsigned char>(length);
    return item;
}

// The PDU length is the big-endian 32-bit field in bytes 2 to 5, after the type and a reserved
// byte. 5000 becomes 00 00 13 88.
Bytes WithPDULength(Bytes pdu, unsigned length) {
    pdu[2] = static_cast<unsigned char>(length >> 24);
    pdu[3] = static_cast<unsigned char>(length >> 16);
    pdu[4] = static_cast<unsigned char>(length >> 8);
    pdu[5] = static_cast<unsigned char>(length);
    return pdu;
}

enum Reader { RQ, AC, RJ, RP, ABORT };

// One refused input. The code and text are compared with the two halves of what Failure() returns,
// and complete decides whether another PDU is put behind the input.
struct Case {
    const char* name;
    Reader reader;
    Bytes pdu;
    int code;
    std::string text;
    // The PDU's bytes are all there and followed by another PDU (false: the transport ends early).
    bool complete = true;
};

// Goes through Read(), which checks the PDU type itself, and not through ReadDynamic(), which
// expects the header to be consumed already. A new PDU object per call keeps a half-read one from
// reaching the next case.
void ReadAs(Reader reader, PDUInputStream& stream) {
    unsigned count = 0;
    switch (reader) {
    case RQ: {
        AAssociateRQPDU pdu;
        pdu.Read(stream, count);
        break;
    }
    case AC: {
        AAssociateACPDU pdu;
        pdu.Read(stream, count);
        break;
    }
    case RJ: {
        AAssociateRJPDU pdu;
        pdu.Read(stream, count);
        break;
    }
    case RP: {
        AReleaseRPPDU pdu;
        pdu.Read(stream, count);
        break;
    }
    case ABORT: {
        AAbortRQPDU pdu;
        pdu.Read(stream, count);
        break;
    }
    }
}

// The order of the entries has no meaning, since each runs on its own transport and stream. The
// name is what a failing case is reported by.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    const Bytes valid = ValidItems();

    // Whole PDUs
    cases.push_back({"request read from an empty transport",
                     RQ,
                     {},
                     2,
                     "AAssociateRQPDU::Read: EOF while reading PDU Header",
                     false});
    // The body would be a good request, so the type byte is the sole reason for the refusal.
    cases.push_back({"acceptance where a request is expected", RQ, PDU(2, RequestBody(valid)), 22,
                     "AAssociateRQPDU::Read: incorrect PDU type (0x2) should be 0x1"});
    cases.push_back({"request where an acceptance is expected", AC, PDU(1, RequestBody(valid)), 22,
                     "AAssociateACPDU::Read: incorrect PDU type (0x1) should be 0x2"});
    // The fixed part takes 68 bytes: version, reserved bytes, two 16-byte titles and 32 reserved
    // bytes. Here 60 are given; the acceptance below has 67, one too few.
    cases.push_back({"request shorter than its fixed part", RQ, PDU(1, Bytes(60, 0x20)), 2,
                     "AAssociateRQPDU::ReadDynamic: EOF while reading body"});
    cases.push_back({"request of length 10", RQ, PDU(1, Bytes{0, 1, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F'}), 2,
                     "AAssociateRQPDU::ReadDynamic: EOF while reading body"});
    cases.push_back({"acceptance shorter than its fixed part", AC, PDU(2, Bytes(67, 0)), 2,
                     "AAssociateACPDU::ReadDynamic: EOF while reading body"});
    {
        // Three bytes cannot hold the 4-byte header of an item. The two readers report this
        // differently: 27 for the request, 24 for the acceptance.
        Bytes items = valid;
        Append(items, {0x20, 0, 0});
        cases.push_back({"three stray bytes after the items of a request", RQ, PDU(1, RequestBody(items)), 27,
                         "AAssociateRQPDU::ReadDynamic: invalid item length"});
        Bytes acceptItems = ValidAcceptItems();
        Append(acceptItems, {0x21, 0, 0});
        cases.push_back({"three stray bytes after the items of an acceptance", AC,
                         PDU(2, AcceptBody(acceptItems)), 24,
                         "AAssociateACPDU::ReadDynamic: invalid PDU length"});
    }
    {
        // 0x51 is known inside the user information but not beside it. Both readers refuse it at
        // this level, with code 26 for the request and 2 for the acceptance.
        Bytes items = valid;
        Append(items, Item(0x51, Bytes{0, 0, 0x40, 0}));
        Bytes pdu = PDU(1, RequestBody(items));
        cases.push_back({"item of an unknown type in a request", RQ, pdu, 26,
                         "AAssociateRQPDU::ReadDynamic: unrecognized subitem type"});
        Bytes acceptItems = ValidAcceptItems();
        Append(acceptItems, Item(0x51, Bytes{0, 0, 0x40, 0}));
        cases.push_back({"item of an unknown type in an acceptance", AC, PDU(2, AcceptBody(acceptItems)), 2,
                         "AAssociateACPDU::ReadDynamic: Unrecognized item type"});
    }
    // The items present are valid, so the reader gets through them and fails on the type of the
    // next one. No PDU may follow here: with a length of 5000 its bytes would count as part of
    // this one.
    cases.push_back({"request whose length runs past the end of the transport", RQ,
                     WithPDULength(PDU(1, RequestBody(valid)), 5000), 2,
                     "AAssociateRQPDU::ReadDynamic: EOF while reading subitem type", false});

    // Application context and presentation contexts of a request
    {
        // A UID has at most 64 characters, so 65 is the first length over the limit, although the
        // bytes are really there.
        Bytes body = AssociateFixedPart("ARCHIVE", "VIEWER");
        Bytes context = UIDItem(0x10, std::string(65, '1'));
        Append(body, context);
        cases.push_back({"application context of 65 bytes", RQ, PDU(1, body), 2,
                         "ApplicationContextItem::ReadDynamic: EOF while reading body"});
        body = AssociateFixedPart("ARCHIVE", "VIEWER");
        // The item claims 65535 bytes and holds 21, so trusting the length would run into the PDU
        // that follows.
        Append(body, WithLength16(UIDItem(0x10, "1.2.840.10008.3.1.1.1"), 2, 0xFFFF));
        cases.push_back({"application context longer than the PDU", RQ, PDU(1, body), 2,
                         "ApplicationContextItem::ReadDynamic: EOF while reading body"});
    }
    // Context IDs are odd numbers. The rest of this context is valid, so the ID decides.
    cases.push_back({"presentation context with an even ID", RQ,
                     PDU(1, RequestBody(Item(0x20, ContextBody(4)))), 26,
                     "AAssociateRQPDU::ReadDynamic: Invalid presentation context ID (not an odd number)"});
    // The ID and its three reserved bytes need 4, so a length of 3 is refused before any sub-item
    // is looked at.
    cases.push_back({"presentation context of length 3", RQ,
                     PDU(1, RequestBody(WithLength16(Item(0x20, ContextBody(1)), 2, 3))), 27,
                     "PresentationContextItem::ReadDynamic: invalid item length"});
    cases.push_back({"presentation context longer than the PDU", RQ,
                     PDU(1, RequestBody(WithLength16(Item(0x20, ContextBody(1)), 2, 0xFFF0))), 27,
                     "PresentationContextItem::ReadDynamic: invalid item length"});
    {
        // With a second transfer syntax the body has 54 + 23 = 77 bytes. A length of 78 takes in
        // the first byte of the user information, too little for another sub-item; 76 cuts the
        // last byte off the second transfer syntax, so there the sub-item reader fails.
        Bytes body = ContextBody(1);
        Append(body, UIDItem(0x40, "1.2.840.10008.1.2.1"));
        Bytes items = WithLength16(Item(0x20, body), 2, static_cast<unsigned>(body.size() + 1));
        Append(items, UserInformationWith({}));
        cases.push_back({"presentation context one byte too long", RQ, PDU(1, RequestBody(items)), 27,
                         "PresentationContextItem::ReadDynamic: invalid item length"});
        items = WithLength16(Item(0x20, body), 2, static_cast<unsigned>(body.size() - 1));
        Append(items, UserInformationWith({}));
        cases.push_back({"presentation context one byte too short", RQ, PDU(1, RequestBody(items)), 2,
                         "TransferSyntaxItem::ReadDynamic: EOF while reading body"});
    }
    {
        // The abstract syntax must come first: the reader asks for 0x30 and finds the 0x40 of the
        // transfer syntax.
        Bytes body{1, 0, 0, 0};
        Append(body, UIDItem(0x40, kImplicitLE));
        cases.push_back({"presentation context without abstract syntax", RQ,
                         PDU(1, RequestBody(Item(0x20, body))), 23,
                         "AbstractSyntaxSubItem::Read: incorrect subitem type (0x40) should be 0x30"});
        body = {1, 0, 0, 0};
        Append(body, UIDItem(0x30, kCT));
        Append(body, UIDItem(0x41, kImplicitLE));
        cases.push_back({"transfer syntax of a wrong type", RQ, PDU(1, RequestBody(Item(0x20, body))), 23,
                         "TransferSyntaxItem::Read: incorrect item type (0x41) should be 0x40"});
        // The abstract syntax claims 60 bytes, while 46 are left in its context after its header:
        // 25 of the UID and 21 of the transfer syntax item.
        body = {1, 0, 0, 0};
        Append(body, WithLength16(UIDItem(0x30, kCT), 2, 60));
        Append(body, UIDItem(0x40, kImplicitLE));
        Bytes items = Item(0x20, body);
        Append(items, UserInformationWith({}));
        cases.push_back({"abstract syntax longer than its presentation context", RQ,
                         PDU(1, RequestBody(items)), 2,
                         "AbstractSyntaxSubItem::ReadDynamic: EOF while reading body"});
        cases.push_back({"presentation context with nothing after its ID", RQ,
                         PDU(1, RequestBody(Item(0x20, Bytes{1, 0, 0, 0}))), 2,
                         "AbstractSyntaxSubItem::Read: EOF while reading subitem type"});
    }

    // User information
    {
        // Claims 256 bytes where the maximum length sub-item makes up 8.
        Bytes items = Item(0x20, ContextBody(1));
        Append(items, WithLength16(UserInformationWith({}), 2, 0x0100));
        cases.push_back({"user information longer than the PDU", RQ, PDU(1, RequestBody(items)), 27,
                         "UserInformationItem::ReadDynamic: invalid item length"});
    }
    // Wraps sub-items in a request that is valid apart from them, so the cases below fail because
    // of the sub-item given.
    auto withSub = [](const Bytes& sub) {
        Bytes items = Item(0x20, ContextBody(1));
        Append(items, UserInformationWith(sub));
        return PDU(1, RequestBody(items));
    };
    // The value is a 32-bit number, so the length field must be 4. Six is refused as a wrong
    // length; two, in the next case, ends the item too early.
    cases.push_back({"maximum length with length field 6", RQ,
                     withSub(Item(0x51, Bytes{0, 0, 0x40, 0, 0, 0})), 27,
                     "MaximumLengthSubItem::ReadDynamic: invalid item length"});
    cases.push_back({"maximum length cut short by its item", RQ, withSub(Item(0x51, Bytes{0, 0})), 2,
                     "MaximumLengthSubItem::ReadDynamic: EOF while reading body"});
    cases.push_back({"implementation class UID of 65 bytes", RQ, withSub(UIDItem(0x52, std::string(65, '2'))),
                     2, "ImplementationClassUIDSubItem::ReadDynamic: EOF while reading body"});
    // A version name has at most 16 characters; this one has 17.
    cases.push_back({"version name of 17 characters", RQ, withSub(UIDItem(0x55, "0123456789ABCDEFG")), 27,
                     "ImplementationVersionName::Read: invalid item length"});
    cases.push_back({"version name longer than its item", RQ,
                     withSub(WithLength16(UIDItem(0x55, "V1"), 2, 10)), 2,
                     "ImplementationVersionName::Read: EOF while reading item"});
    {
        // The body is a 16-bit UID length, the UID and two role bytes, so the item length must be
        // 25 + 4 = 29. The first case claims 28, the second breaks the inner length and keeps the
        // outer one right, the third claims 28672.
        Bytes role;
        Append16(role, 25);
        AppendText(role, kCT);
        Append(role, {1, 0});
        cases.push_back({"role selection whose length is not the UID's + 4", RQ,
                         withSub(WithLength16(Item(0x54, role), 2, 28)), 27,
                         "SCPSCURoleSelectSubItem::ReadDynamic: invalid item length"});
        cases.push_back({"role selection with a UID length of 0xFFFF", RQ,
                         withSub(Item(0x54, WithLength16(role, 0, 0xFFFF))), 2,
                         "SCPSCURoleSelectSubItem::ReadDynamic: EOF while reading body"});
        cases.push_back({"role selection longer than the user information", RQ,
                         withSub(WithLength16(Item(0x54, role), 2, 0x7000)), 27,
                         "SCPSCURoleSelectSubItem::ReadDynamic: invalid item length"});
    }
    // The window is two 16-bit numbers, 4 bytes in all, but 40 are claimed.
    cases.push_back(
        {"asynchronous operations window longer than its item", RQ,
         withSub(WithLength16(Item(0x53, Bytes{0, 1, 0, 1}), 2, 40)), 2,
         "UserInformationItem::ReadDynamic: EOF while reading AsynchronousOperationsWindow subitem"});
    // The reader does not interpret this sub-item, yet skipping it must obey the same limits:
    // 65535 bytes are claimed and 5 are there.
    cases.push_back({"user identity longer than its item", RQ,
                     withSub(WithLength16(Item(0x58, Bytes{1, 0, 0, 1, 'u'}), 2, 0xFFFF)), 2,
                     "UserInformationItem::ReadDynamic: EOF while reading unsupported subitem"});
    // A type and a reserved byte without a length field cannot form a sub-item.
    cases.push_back({"two stray bytes at the end of the user information", RQ, withSub(Bytes{0x52, 0}), 27,
                     "UserInformationItem::ReadDynamic: invalid item length"});

    // Acceptance items
    {
        // Four bytes satisfy the minimum length but leave no room for the transfer syntax, which
        // gives another text than the 2-byte item below.
        Bytes context{1, 0, 0, 0};
        cases.push_back({"accepted context without transfer syntax", AC,
                         PDU(2, AcceptBody(Item(0x21, context))), 2,
                         "PresentationContextAcceptItem::ReadDynamic: TransferSyntax sub-item was not sent"});
        cases.push_back({"acceptance item of length 2", AC, PDU(2, AcceptBody(Item(0x21, Bytes{1, 0}))), 2,
                         "PresentationContextAcceptItem::ReadDynamic: Length smaller than required items"});
        Append(context, UIDItem(0x40, kImplicitLE));
        cases.push_back({"acceptance item longer than the PDU", AC,
                         PDU(2, AcceptBody(WithLength16(Item(0x21, context), 2, 0xFFFF))), 27,
                         "PresentationContextAcceptItem::ReadDynamic: invalid item length"});
        // Item() computes the length after the byte is added, so the stray byte lies inside the
        // item and not between two items.
        Bytes padded = context;
        padded.push_back(0);
        cases.push_back({"acceptance item with a stray byte", AC, PDU(2, AcceptBody(Item(0x21, padded))), 27,
                         "PresentationContextAcceptItem::ReadDynamic: invalid item length"});
    }

    // Fixed-size PDUs
    cases.push_back({"rejection of length 5", RJ, PDU(3, Bytes{0, 1, 1, 1, 0}), 24,
                     "AAssociateRJPDU::ReadDynamic: invalid PDU length"});
    // These PDUs have a body of exactly four bytes. Too many give 24, too few give 2.
    cases.push_back({"rejection of length 3", RJ, PDU(3, Bytes{0, 1, 1}), 2,
                     "AAssociateRJPDU::ReadDynamic: EOF while reading body"});
    cases.push_back({"release reply of length 6", RP, PDU(6, Bytes(6, 0)), 24,
                     "AReleaseRPPDU::ReadDynamic: invalid PDU length"});
    cases.push_back({"release request where the reply is expected", RP, PDU(5, Bytes(4, 0)), 22,
                     "AReleaseRPPDU::Read: incorrect PDU type (0x5) should be 0x6"});
    cases.push_back(
        {"abort of length 0", ABORT, PDU(7, {}), 2, "AAbortRQPDU::ReadDynamic: EOF while reading body"});
    // The header promises four bytes and the transport ends after two, so the end of the data
    // itself is met, not the end of the PDU.
    cases.push_back({"abort ending after two body bytes", ABORT, WithPDULength(PDU(7, Bytes{0, 0}), 4), 2,
                     "AAbortRQPDU::ReadDynamic: EOF while reading body", false});
    cases.push_back({"abort where a rejection is expected", RJ, PDU(7, Bytes{0, 0, 2, 6}), 22,
                     "AAssociateRJPDU::Read: incorrect PDU type (0x7) should be 0x3"});
    return cases;
}

// Runs each case on its own copy of the bytes, with a well-formed release request behind it as the
// data that must stay untouched.
TEST(MalformedPDUs, RefusedWithCodeAndTextWithoutReadingPastThePDU) {
    const Bytes sentinel = PDU(5, Bytes{0, 0, 0, 0});
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Bytes input = c.pdu;
        if (c.complete)
            Append(input, sentinel);
        MemoryTransport transport(input);
        PDUInputStream stream(transport);
        const auto failure = Failure([&] { ReadAs(c.reader, stream); });
        EXPECT_EQ(failure.first, c.code);
        EXPECT_EQ(failure.second, c.text);
        // Not an equality, because a reader may give up before the end of its PDU. What counts is
        // that it has not gone beyond.
        EXPECT_LE(transport.itsPosition, c.pdu.size());
    }
}

// The refusal must still consume the rest of the PDU, here a valid context 3 behind the unknown
// item. Otherwise the next header read would start in the middle of it.
TEST(MalformedPDUs, UnknownItemOfARequestIsSkippedSoTheNextPDUCanBeRead) {
    Bytes items = ValidItems();
    Append(items, Item(0x51, Bytes{0, 0, 0x40, 0}));
    Append(items, Item(0x20, ContextBody(3)));
    Bytes input = PDU(1, RequestBody(items));
    const size_t end = input.size();
    Append(input, PDU(7, Bytes{0, 0, 0, 1}));
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    EXPECT_EQ(Failure([&] { ReadAs(RQ, stream); }).first, 26);
    EXPECT_EQ(transport.itsPosition, end);
    AAbortRQPDU abort;
    unsigned count = 0;
    // The same stream object is used again after the failure, and the abort's last byte arrives as
    // its reason, 1.
    EXPECT_EQ(abort.Read(stream, count), 1);
    EXPECT_EQ(abort.GetReason(), 1);
}

// The context holds an abstract syntax item of length 0 and nothing more. The read succeeds, so
// code that takes the first transfer syntax of a context has to check for an empty list.
TEST(MalformedPDUs, EmptyTransferSyntaxListIsAccepted) {
    AAssociateRQPDU request;
    MemoryTransport transport(PDU(1, RequestBody(Item(0x20, Bytes{1, 0, 0, 0, 0x30, 0, 0, 0}))));
    PDUInputStream stream(transport);
    unsigned count = 0;
    EXPECT_EQ(request.Read(stream, count), 1);
    ASSERT_EQ(request.GetPresentationContextCount(), 1u);
    EXPECT_TRUE(request.GetPresentationContextItem(1)->GetTransferSyntaxList().isEmpty());
}

} // namespace

namespace {

using namespace pdu_test;

// Every single-byte change of a valid request or acceptance is either read or refused with a stream
// failure, and no read ever takes a byte of the PDU that follows.
template <class PDUClass> void MutateEveryByte(const Bytes& pdu) {
    const Bytes sentinel = PDU(5, Bytes{0, 0, 0, 0});
    int refused = 0;
    for (size_t at = 0; at < pdu.size(); ++at) {
        for (unsigned char value : {0x00, 0x01, 0x04, 0x7F, 0xFF}) {
            Bytes input = pdu;
            if (input[at] == value)
                continue;
            input[at] = value;
            // A changed length may rightly claim the bytes behind the PDU, so for bytes 2 to 5 no
            // second PDU is added and the position is not checked.
            const bool lengthField = at >= 2 && at < 6;
            if (!lengthField)
                Append(input, sentinel);
            MemoryTransport transport(input);
            PDUInputStream stream(transport);
            PDUClass read;
            unsigned count = 0;
            // Other exception types are not caught and fail the test, so a refusal has to be a
            // stream failure.
            try {
                read.Read(stream, count);
            } catch (const StreamIOException&) {
                ++refused;
            }
            if (!lengthField) {
                EXPECT_LE(transport.itsPosition, pdu.size()) << "byte " << at << " set to " << int(value);
            }
        }
    }
    // Guards against a loop that proves nothing because no change was ever refused.
    EXPECT_GT(refused, 0);
}

// Carries the sub-items a plain request lacks (class UID, version name, role selection, operations
// window), so their length fields get changed too.
TEST(MalformedPDUs, SingleByteChangesOfARequest) {
    Bytes items = Item(0x20, ContextBody(1));
    Bytes role;
    Append16(role, 25);
    AppendText(role, kCT);
    Append(role, {1, 0});
    Bytes sub = UIDItem(0x52, "1.2.840.987654.7.7.2000");
    Append(sub, UIDItem(0x55, "2.5WIN32"));
    Append(sub, Item(0x54, role));
    Append(sub, Item(0x53, Bytes{0, 1, 0, 1}));
    Append(items, UserInformationWith(sub));
    MutateEveryByte<AAssociateRQPDU>(PDU(1, RequestBody(items)));
}

TEST(MalformedPDUs, SingleByteChangesOfAnAcceptance) {
    Bytes items = ValidAcceptItems();
    // A second context, refused with result 3 and an empty transfer syntax, so the changes also
    // reach the bytes of a refused answer.
    Append(items, Item(0x21, Bytes{3, 0, 3, 0, 0x40, 0, 0, 0}));
    MutateEveryByte<AAssociateACPDU>(PDU(2, AcceptBody(items)));
}

} // namespace
