// Command sets of the C-service messages, built without an association: which elements each message
// carries, their values, padding and the refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CFindRQ.h"
#include "tagcore/dimse/CFindRSP.h"
#include "tagcore/dimse/CMoveRQ.h"
#include "tagcore/dimse/CMoveRSP.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/CTStorage.h"
#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/dimse/GEMRStorage.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/UnknownStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kQuery = "1.2.840.10008.5.1.4.1.2.2.1";
const char* const kMove = "1.2.840.10008.5.1.4.1.2.2.2";

using Elements = CommandElements;

// One GetUID override answers for both the request and the response base, so both sides are built
// under the same SOP class. Each base has its own BuildCommand, which is why the tests qualify the
// call with the base's name.
class QueryService : public CFindRQ, public CFindRSP {
public:
    int GetUID(UID& uid) const override {
        uid.Set(kQuery, -1);
        return 1;
    }
};

// Pairs the move request and response in the same way as QueryService, with one UID for both.
class MoveService : public CMoveRQ, public CMoveRSP {
public:
    int GetUID(UID& uid) const override {
        uid.Set(kMove, -1);
        return 1;
    }
};

// A storage service with no SOP class of its own: it leaves GetUID as inherited, which returns 0.
// DoStore is overridden only to make the class usable and touches none of its arguments.
class UnknownStore : public UnknownStorage {
public:
    int DoStore(DICOMDataObject&, InputTransferSyntax&, const RWCString&, const RWCString&, unsigned short&,
                RWCString&, RWTValOrderedVector<MAttributeTag>&) override {
        return 1;
    }
};

// Its SOP class comes from CTStorage, which reports kCT. DoStore is a stub, as no test here
// receives an object.
class CTStore : public CTStorage {
public:
    int DoStore(DICOMDataObject&, InputTransferSyntax&, const RWCString&, const RWCString&, unsigned short&,
                RWCString&, RWTValOrderedVector<MAttributeTag>&) override {
        return 1;
    }
};

// Builds a data object with just the class UID (0008,0016) and instance UID (0008,0018). A null
// argument leaves the element out, while an empty string would add it with an empty value. The
// caller owns the result.
DICOMDataObject* Instance(const char* sopClass, const char* sopInstance) {
    auto* object = new DICOMDataObject(TCEndian::LittleEndian);
    MVRFactory<VR> factory(*object);
    if (sopClass)
        object->Push(factory.GetVR(0x0008, 0x0016, RWCString(sopClass), '\0'));
    if (sopInstance)
        object->Push(factory.GetVR(0x0008, 0x0018, RWCString(sopInstance), '\0'));
    return object;
}

// Builds the parts of a request that a response refers to. A null class or instance and a negative
// message ID leave their elements out; "" still adds an empty one, and 0 is a real message ID. The
// command field 0x0100 is not set, so tests of the readers add it themselves.
DICOMCommandObject Request(const char* sopClass, int messageID, const char* sopInstance = nullptr) {
    DICOMCommandObject request(TCEndian::LittleEndian);
    if (sopClass)
        CServiceCommand::PutUID(request, 0x0002, sopClass);
    if (messageID >= 0)
        CServiceCommand::PutUS(request, 0x0110, static_cast<unsigned short>(messageID));
    if (sopInstance)
        CServiceCommand::PutUID(request, 0x1000, sopInstance);
    return request;
}

class CServiceMessage : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the dictionaries are in place for every
    // object and command built below.
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

TEST_F(CServiceMessage, RequestsCarryTheirElementsWithConsecutiveMessageIDs) {
    Verification echo;
    CTStore store;
    QueryService query;
    MoveService move;
    std::unique_ptr<DICOMDataObject> ct(Instance(kCT, "1.2.3.4"));
    DICOMDataObject identifier(TCEndian::LittleEndian);

    DICOMCommandObject echoRQ, storeRQ, findRQ, moveRQ;
    // The order of these four builds matters: each draws the next message ID, and the table below
    // expects first, first + 1, first + 2 and first + 3.
    ASSERT_EQ(echo.CEchoRQ::BuildCommand(echoRQ), TCNoError);
    ASSERT_EQ(store.CStoreRQ::BuildCommand(storeRQ, *ct, AETitle(), 0), TCNoError);
    ASSERT_EQ(query.CFindRQ::BuildCommand(findRQ), TCNoError);
    ASSERT_EQ(move.CMoveRQ::BuildCommand(moveRQ, AETitle("DEST")), TCNoError);

    Elements e = CollectCommand(echoRQ), s = CollectCommand(storeRQ), f = CollectCommand(findRQ),
             m = CollectCommand(moveRQ);
    // The counter is shared by the whole process, so the starting ID depends on what ran before
    // and is read from the echo request. The value is stored low byte first: bytes 2C 01 give
    // 0x012C, or 300. Masking with 0xFF undoes the sign extension of a char above 0x7F.
    const unsigned short first = static_cast<unsigned short>(e[0x0110][0] & 0xFF) |
                                 static_cast<unsigned short>((e[0x0110][1] & 0xFF) << 8);
    // Expected IDs are cast back to unsigned short so that they wrap past 65535 as the counter
    // does. The echo request has 0x0101 in 0x0800 because no data set follows it; the others have
    // 0x0102. The destination title is padded with blanks to 16 characters.
    struct Case {
        const char* name;
        Elements actual;
        Elements expected;
    } cases[] = {
        {"C-ECHO-RQ", e,
         {{0x0002, CommandUI("1.2.840.10008.1.1")},
          {0x0100, CommandUS(0x0030)},
          {0x0110, CommandUS(first)},
          {0x0800, CommandUS(0x0101)}}},
        {"C-STORE-RQ", s,
         {{0x0002, CommandUI(kCT)},
          {0x0100, CommandUS(0x0001)},
          {0x0110, CommandUS(static_cast<unsigned short>(first + 1))},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)},
          {0x1000, CommandUI("1.2.3.4")}}},
        {"C-FIND-RQ", f,
         {{0x0002, CommandUI(kQuery)},
          {0x0100, CommandUS(0x0020)},
          {0x0110, CommandUS(static_cast<unsigned short>(first + 2))},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)}}},
        {"C-MOVE-RQ", m,
         {{0x0002, CommandUI(kMove)},
          {0x0100, CommandUS(0x0021)},
          {0x0110, CommandUS(static_cast<unsigned short>(first + 3))},
          {0x0600, "DEST            "},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole maps are compared, so a surplus element fails just as a missing or wrong one
        // does.
        EXPECT_EQ(c.actual, c.expected);
    }
}

// The two ways of building a store request treat the move originator differently. BuildCommand
// decides on each element alone: a title that is not blank adds 0x1030, an ID other than 0 adds
// 0x1031. ComposeCommand lets the title decide for both, so with a title even ID 0 is written, and
// without one ID 7 is dropped.
TEST_F(CServiceMessage, MoveOriginatorRulesOfWriteAndCompose) {
    CTStore store;
    std::unique_ptr<DICOMDataObject> ct(Instance(kCT, "1.2.3.4"));
    struct Case {
        const char* name;
        bool compose;
        // A title of blanks only counts as no title, just like an empty one.
        const char* title;
        unsigned short id;
        bool hasTitle;
        bool hasID;
    } cases[] = {
        {"write, blank title, id 7", false, "", 7, false, true},
        {"write, title, id 0", false, "MOVER", 0, true, false},
        {"write, title, id 9", false, "MOVER", 9, true, true},
        {"write, blank, id 0", false, "   ", 0, false, false},
        {"compose, title, id 0", true, "MOVER", 0, true, true},
        {"compose, blank title, id 7", true, "", 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMCommandObject command;
        // The two calls take the originator's title and ID in opposite order.
        const TCResultCode code =
            c.compose ? store.ComposeCommand(command, UID(RWCString(kCT)), UID(RWCString("1.2.3.4")), c.id,
                                             AETitle(c.title))
                      : store.CStoreRQ::BuildCommand(command, *ct, AETitle(c.title), c.id);
        ASSERT_EQ(code, TCNoError);
        Elements all = CollectCommand(command);
        // Presence is counted before any lookup with [], because that lookup would insert a
        // missing element as an empty one.
        EXPECT_EQ(all.count(0x1030) == 1, c.hasTitle);
        EXPECT_EQ(all.count(0x1031) == 1, c.hasID);
        if (c.hasTitle) {
            EXPECT_EQ(all[0x1030], "MOVER           ");
        }
        if (c.hasID) {
            EXPECT_EQ(all[0x1031], CommandUS(c.id));
        }
        // The originator elements are optional, but the instance UID must be there in every case.
        EXPECT_EQ(all[0x1000], CommandUI("1.2.3.4"));
    }
}

TEST_F(CServiceMessage, StoreRequestRefusals) {
    CTStore store;
    UnknownStore unknown;
    // Braces are needed: with parentheses around RWCString() this line would declare a function.
    RunTimeClassStorage empty{RWCString()};
    std::unique_ptr<DICOMDataObject> mr(Instance("1.2.840.10008.5.1.4.1.1.4", "1.2.3"));
    std::unique_ptr<DICOMDataObject> noInstance(Instance(kCT, nullptr));
    std::unique_ptr<DICOMDataObject> noClass(Instance(nullptr, "1.2.3"));
    DICOMCommandObject command;

    // The object's class UID is compared with the service's own, and a CT service refuses an MR
    // object.
    EXPECT_EQ(store.CStoreRQ::BuildCommand(command, *mr, AETitle(), 0), TCSOPClassMismatch);
    EXPECT_EQ(store.CStoreRQ::BuildCommand(command, *noClass, AETitle(), 0), TCNoSOPClassUID);
    // This object also lacks its instance UID, yet the class error is reported, so the service's
    // class is checked first.
    EXPECT_EQ(unknown.CStoreRQ::BuildCommand(command, *noInstance, AETitle(), 0), TCSOPClassNotSupported);
    // An empty run-time UID still counts as having a class, so the result is a mismatch and not an
    // unsupported class.
    EXPECT_EQ(empty.CStoreRQ::BuildCommand(command, *mr, AETitle(), 0), TCSOPClassMismatch);
    // A request refused for its missing instance UID has used a message ID.
    const unsigned short before = GetNextMessageID();
    EXPECT_EQ(store.CStoreRQ::BuildCommand(command, *noInstance, AETitle(), 0), TCNoSOPInstanceUID);
    // The refused build used before + 1, so the next ID drawn is before + 2.
    EXPECT_EQ(GetNextMessageID(), static_cast<unsigned short>(before + 2));
    // Compose checks the given class against the service's.
    EXPECT_EQ(store.ComposeCommand(command, UID(RWCString("1.2.840.10008.5.1.4.1.1.4")), UID(RWCString("1.2")), 0,
                                   AETitle()),
              TCSOPClassMismatch);
    EXPECT_EQ(unknown.ComposeCommand(command, UID(RWCString(kCT)), UID(RWCString("1.2")), 0, AETitle()),
              TCSOPClassNotSupported);
    // Through an association the code is left on it, and nothing is sent.
    SocketDULStreamFactory factory;
    // The association is never connected; the refusal has to come before anything would be sent.
    PDU_Service association(factory);
    EXPECT_EQ(store.CStoreRQ::Write(association, *mr, AETitle(), 0, 0), 0);
    EXPECT_EQ(association.GetResultCode(), TCSOPClassMismatch);
}

// Covers which values a response takes from the request, which from the service and which from the
// caller, and which optional elements are left out when empty.
TEST_F(CServiceMessage, ResponsesFollowTheRequest) {
    Verification echo;
    CTStore store;
    UnknownStore unknown;
    QueryService query;
    RWTValOrderedVector<MAttributeTag> none;
    RWTValOrderedVector<MAttributeTag> offending;
    // Each tag is written as group then element, two bytes each with the low byte first, so these
    // two become 10 00 10 00 08 00 18 00.
    offending.append(MAttributeTag(0x0010, 0x0010));
    offending.append(MAttributeTag(0x0008, 0x0018));

    struct Case {
        const char* name;
        DICOMCommandObject request;
        // The lambdas capture the services and tag lists by reference, so those locals must
        // outlive the table.
        std::function<TCResultCode(DICOMCommandObject&, const DICOMCommandObject&)> build;
        Elements expected;
    };
    std::vector<Case> cases;
    // A request without a message ID is answered with 0 in 0x0120; the element is not left out.
    cases.push_back({"C-ECHO-RSP to a request without message ID", Request("1.2.840.10008.1.1", -1),
                     [&](DICOMCommandObject& c, const DICOMCommandObject& r) {
                         return echo.CEchoRSP::BuildCommand(c, r, 0);
                     },
                     {{0x0002, CommandUI("1.2.840.10008.1.1")},
                      {0x0100, CommandUS(0x8030)},
                      {0x0120, CommandUS(0)},
                      {0x0800, CommandUS(0x0101)},
                      {0x0900, CommandUS(0)}}});
    // The empty class in the request is not echoed; the service's own class fills in. The missing
    // instance UID gives an empty 0x1000 element, and the empty comment and tag list add neither
    // 0x0902 nor 0x0901.
    cases.push_back({"C-STORE-RSP to a request with an empty class and no instance", Request("", 17),
                     [&](DICOMCommandObject& c, const DICOMCommandObject& r) {
                         return store.CStoreRSP::BuildCommand(c, r, 0xB000, "", none);
                     },
                     {{0x0002, CommandUI(kCT)},
                      {0x0100, CommandUS(0x8001)},
                      {0x0120, CommandUS(17)},
                      {0x0800, CommandUS(0x0101)},
                      {0x0900, CommandUS(0xB000)},
                      {0x1000, ""}}});
    // This service has no class of its own, so the request's class is used. The comment "Out" is
    // padded with a blank to an even length of 4. The expected tag list is built with an explicit
    // length of 8, because its zero bytes would end a plain string.
    cases.push_back({"C-STORE-RSP with comment and offending elements", Request("1.2.840.10008.5.1.4.1.1.4", 5, "1.9"),
                     [&](DICOMCommandObject& c, const DICOMCommandObject& r) {
                         return unknown.CStoreRSP::BuildCommand(c, r, 0xA700, "Out", offending);
                     },
                     {{0x0002, CommandUI("1.2.840.10008.5.1.4.1.1.4")},
                      {0x0100, CommandUS(0x8001)},
                      {0x0120, CommandUS(5)},
                      {0x0800, CommandUS(0x0101)},
                      {0x0900, CommandUS(0xA700)},
                      {0x0901, std::string("\x10\x00\x10\x00\x08\x00\x18\x00", 8)},
                      {0x0902, "Out "},
                      {0x1000, CommandUI("1.9")}}});
    // The last argument goes straight into 0x0800, so the caller tells whether an identifier
    // follows. A find response has no instance element.
    cases.push_back({"C-FIND-RSP pending with identifier", Request(kQuery, 3),
                     [&](DICOMCommandObject& c, const DICOMCommandObject& r) {
                         return query.CFindRSP::BuildCommand(c, r, 0xFF00, "", none, 0x0102);
                     },
                     {{0x0002, CommandUI(kQuery)},
                      {0x0100, CommandUS(0x8020)},
                      {0x0120, CommandUS(3)},
                      {0x0800, CommandUS(0x0102)},
                      {0x0900, CommandUS(0xFF00)}}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMCommandObject command;
        ASSERT_EQ(c.build(command, c.request), TCNoError);
        EXPECT_EQ(CollectCommand(command), c.expected);
    }
    // Without a SOP class of its own and without the request's, the response cannot be made.
    DICOMCommandObject command;
    // A null class leaves the element out of the request, so there is no source left for the
    // response's class.
    EXPECT_EQ(unknown.CStoreRSP::BuildCommand(command, Request(nullptr, 1), 0, "", none), TCNoSOPClassUID);
}

// Two rules are checked. The remaining count is written only for the pending status 0xFF00. The
// completed, failed and warning counts go in together or not at all, and are left out only when
// the response is final and all three are 0.
TEST_F(CServiceMessage, MoveResponseCounts) {
    MoveService move;
    RWTValOrderedVector<MAttributeTag> none;
    const DICOMCommandObject request = Request(kMove, 4);
    struct Case {
        const char* name;
        // The first row passes 5 remaining with a final status to show that the number is ignored.
        // The last row has a single warning, which is enough to bring in all three counts, zeros
        // included.
        unsigned short status, remaining, completed, failed, warning;
        bool hasRemaining, hasCounts;
    } cases[] = {
        {"final, all counts 0", 0x0000, 5, 0, 0, 0, false, false},
        {"pending", 0xFF00, 3, 0, 0, 0, true, true},
        {"final with failures", 0xB000, 3, 2, 1, 0, false, true},
        {"failure with a warning count", 0xC000, 0, 0, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMCommandObject command;
        ASSERT_EQ(move.CMoveRSP::BuildCommand(command, request, c.status, c.remaining, c.completed, c.failed,
                                              c.warning, "", none, 0x0101),
                  TCNoError);
        Elements all = CollectCommand(command);
        EXPECT_EQ(all.count(0x1020) == 1, c.hasRemaining);
        EXPECT_EQ(all.count(0x1021) == 1, c.hasCounts);
        EXPECT_EQ(all.count(0x1022) == 1, c.hasCounts);
        EXPECT_EQ(all.count(0x1023) == 1, c.hasCounts);
        // Values are looked up only after presence has been checked above, since [] would add a
        // missing element.
        if (c.hasRemaining) {
            EXPECT_EQ(all[0x1020], CommandUS(c.remaining));
        }
        if (c.hasCounts) {
            EXPECT_EQ(all[0x1021], CommandUS(c.completed));
            EXPECT_EQ(all[0x1022], CommandUS(c.failed));
            EXPECT_EQ(all[0x1023], CommandUS(c.warning));
        }
    }
}

TEST_F(CServiceMessage, ReadersLookOnlyAtTheCommandField) {
    Verification echo;
    CTStore store;
    // The class 9.9 and the message ID 999 fit no service here, and the status set below is
    // 0xC000. The store reader still accepts the response, because only the command field 0x8001
    // counts.
    DICOMCommandObject storeResponse = Request("9.9", 999);
    CServiceCommand::PutUS(storeResponse, 0x0100, 0x8001);
    CServiceCommand::PutUS(storeResponse, 0x0900, 0xC000);
    EXPECT_EQ(store.CStoreRSP::Read(storeResponse), 1);
    EXPECT_EQ(echo.CEchoRSP::Read(storeResponse), 0);
    // Request sets no command field, so the echo reader turns the message down although its class
    // is the right one.
    DICOMCommandObject noField = Request("1.2.840.10008.1.1", 1);
    EXPECT_EQ(echo.CEchoRQ::Read(noField), 0);
}

// GetUID returns whether a service has a SOP class, apart from what the UID holds. The refusals in
// StoreRequestRefusals rest on this difference.
TEST_F(CServiceMessage, FixedAndRunTimeStorageClasses) {
    RunTimeClassStorage runTime{RWCString("1.2.840.10008.5.1.4.1.1.1.2")};
    UID uid;
    EXPECT_EQ(runTime.GetUID(uid), 1);
    EXPECT_STREQ(static_cast<const char*>(uid), "1.2.840.10008.5.1.4.1.1.1.2");
    // The UID is held by the object, so a copy has to carry it along.
    RunTimeClassStorage copy(runTime);
    EXPECT_EQ(copy.uGetUID(uid), 1);
    EXPECT_STREQ(static_cast<const char*>(uid), "1.2.840.10008.5.1.4.1.1.1.2");
    RunTimeClassStorage empty{RWCString()};
    EXPECT_EQ(empty.GetUID(uid), 1);
    // An empty UID with a return of 1 is what makes a store with this service a mismatch, while
    // the 0 from UnknownStore makes it unsupported.
    EXPECT_EQ(uid.GetSize(), 0u);
    UnknownStore unknown;
    EXPECT_EQ(unknown.GetUID(uid), 0);
    CTStore ct;
    EXPECT_EQ(ct.GetUID(uid), 1);
    EXPECT_STREQ(static_cast<const char*>(uid), kCT);
}

// Verification's Read takes any command and sorts it by its command field. A refusal returns 0 and
// leaves the reason on the association, which is never connected here.
TEST_F(CServiceMessage, VerificationProviderRefusesWithoutAnswering) {
    Verification echo;
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    DICOMCommandObject noClass(TCEndian::LittleEndian);
    CServiceCommand::PutUS(noClass, 0x0100, 0x0030);
    EXPECT_EQ(echo.Read(association, noClass), 0);
    EXPECT_EQ(association.GetResultCode(), TCNoAffectedSOPClass);

    // This one has a class, but not the verification class, so the code changes from a missing
    // class to a mismatch.
    DICOMCommandObject otherClass = Request(kCT, 1);
    CServiceCommand::PutUS(otherClass, 0x0100, 0x0030);
    EXPECT_EQ(echo.Read(association, otherClass), 0);
    EXPECT_EQ(association.GetResultCode(), TCSOPClassMismatch);

    DICOMCommandObject response = Request("1.2.840.10008.1.1", 1);
    CServiceCommand::PutUS(response, 0x0100, 0x8030);
    CServiceCommand::PutUS(response, 0x0900, 0xC000);
    // The mismatch from the previous call is still on the association. Clearing it first shows
    // that an accepted response sets no error of its own.
    association.SetResultCode(TCNoError);
    // The response carries the failing status 0xC000 and is still accepted, so callers must look
    // at the status themselves.
    EXPECT_EQ(echo.Read(association, response), 1);
    EXPECT_EQ(association.GetResultCode(), TCNoError);

    DICOMCommandObject store = Request("1.2.840.10008.1.1", 1);
    // The class is right this time, so the refusal comes from the command field 0x0001 alone.
    CServiceCommand::PutUS(store, 0x0100, 0x0001);
    EXPECT_EQ(echo.Read(association, store), 0);
    EXPECT_EQ(association.GetResultCode(), TCCommandNotSupported);
}

TEST_F(CServiceMessage, MessageIDWrapsToZero) {
    // Draws IDs until 65535 has been used, at most 65536 calls from any starting point. This moves
    // the counter shared by the process, so other tests must not assume a fixed ID.
    unsigned short id = GetNextMessageID();
    while (id != 65535)
        id = GetNextMessageID();
    Verification echo;
    DICOMCommandObject command;
    ASSERT_EQ(echo.CEchoRQ::BuildCommand(command), TCNoError);
    // The counter wraps to 0 and does not skip it, so 0 is an ordinary message ID.
    EXPECT_EQ(CollectCommand(command)[0x0110], CommandUS(0));
}

} // namespace
