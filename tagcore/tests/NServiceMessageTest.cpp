// Command sets of the N-service messages, built without an association and compared with sets written
// out by hand; the refusals of the writers and the data-set rules of the readers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/BasicFilmBox.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicPrinter.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/dimse/PresentationLUTBox.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

using Elements = CommandElements;

std::string AT(std::initializer_list<std::pair<unsigned short, unsigned short>> tags) {
    std::string bytes;
    for (const auto& tag : tags)
        bytes += CommandUS(tag.first) + CommandUS(tag.second);
    return bytes;
}

// A service whose GetUID answers as told.
class Refusing : public BasicFilmSession {
public:
    int uGetUID(UID&) const override { return 0; }
};

const char* const kSession = "1.2.840.10008.5.1.1.1";
const char* const kFilmBox = "1.2.840.10008.5.1.1.2";
const char* const kPrinter = "1.2.840.10008.5.1.1.16";

DICOMCommandObject Request(unsigned short classElement, const char* sopClass, int messageID) {
    DICOMCommandObject request(TCEndian::LittleEndian);
    if (sopClass)
        CServiceCommand::PutUID(request, classElement, sopClass);
    if (messageID >= 0)
        CServiceCommand::PutUS(request, 0x0110, static_cast<unsigned short>(messageID));
    return request;
}

class NServiceMessage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

TEST_F(NServiceMessage, RequestsCarryTheirElementsInOrderWithConsecutiveIDs) {
    using S = NServiceCommand;
    const UID box{RWCString(kFilmBox)}, instance{RWCString("1.2.3.4.5")}, none;
    DICOMDataObject attributes(TCEndian::LittleEndian);
    MVRFactory<VR> factory(attributes);
    attributes.Push(factory.GetVR(0x0010, 0x0020, RWCString("ID7"), ' '));
    attributes.Push(factory.GetVR(0x0010, 0x0010, RWCString("DOE^J"), ' '));
    DICOMDataObject empty(TCEndian::LittleEndian);

    struct Case {
        const char* name;
        S::Service service;
        const UID& instance;
        unsigned short type, dataSetType;
        const DICOMObject* attributes;
        Elements expected; // without (0000,0110), checked apart
    } cases[] = {
        {"N-EVENT-REPORT-RQ with data",
         S::EventReport,
         instance,
         3,
         0x0102,
         nullptr,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0100)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)},
          {0x1000, CommandUI("1.2.3.4.5")},
          {0x1002, CommandUS(3)}}},
        {"N-GET-RQ lists (0010,0010) then (0010,0020)",
         S::Get,
         instance,
         0,
         0x0102,
         &attributes,
         {{0x0003, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0110)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0101)},
          {0x1001, CommandUI("1.2.3.4.5")},
          {0x1005, AT({{0x0010, 0x0010}, {0x0010, 0x0020}})}}},
        {"N-GET-RQ of an empty object: an empty list",
         S::Get,
         instance,
         0,
         0x0101,
         &empty,
         {{0x0003, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0110)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0101)},
          {0x1001, CommandUI("1.2.3.4.5")},
          {0x1005, ""}}},
        {"N-SET-RQ with its modification list",
         S::Set,
         instance,
         0,
         0x0102,
         nullptr,
         {{0x0003, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0120)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)},
          {0x1001, CommandUI("1.2.3.4.5")}}},
        {"N-ACTION-RQ without data",
         S::Action,
         instance,
         1,
         0x0101,
         nullptr,
         {{0x0003, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0130)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0101)},
          {0x1001, CommandUI("1.2.3.4.5")},
          {0x1008, CommandUS(1)}}},
        {"N-CREATE-RQ for an instance",
         S::Create,
         instance,
         0,
         0x0102,
         nullptr,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0140)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)},
          {0x1000, CommandUI("1.2.3.4.5")}}},
        {"N-CREATE-RQ without instance has no (0000,1000)",
         S::Create,
         none,
         0,
         0x0102,
         nullptr,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0140)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0102)}}},
        {"N-DELETE-RQ never announces data",
         S::Delete,
         instance,
         0,
         0x0102,
         nullptr,
         {{0x0003, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x0150)},
          {0x0700, CommandUS(0)},
          {0x0800, CommandUS(0x0101)},
          {0x1001, CommandUI("1.2.3.4.5")}}},
    };
    unsigned short previous = 0;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMCommandObject command(TCEndian::BigEndian);
        ASSERT_EQ(
            S::BuildRequest(command, c.service, 1, box, c.instance, c.type, c.dataSetType, c.attributes),
            TCNoError);
        EXPECT_EQ(command.GetEndian(), TCEndian::LittleEndian);
        Elements all = CollectCommand(command);
        ASSERT_EQ(all.count(0x0110), 1u);
        const unsigned short id = static_cast<unsigned short>(
            static_cast<unsigned char>(all[0x0110][0]) | (static_cast<unsigned char>(all[0x0110][1]) << 8));
        if (!first) {
            EXPECT_EQ(id, static_cast<unsigned short>(previous + 1));
        }
        first = false;
        previous = id;
        all.erase(0x0110);
        EXPECT_EQ(all, c.expected);
    }
}

TEST_F(NServiceMessage, ResponsesEchoTheRequestAndPadTheirComment) {
    using S = NServiceCommand;
    const UID box{RWCString(kFilmBox)}, instance{RWCString("1.2.3")};
    RWTValOrderedVector<MAttributeTag> none, offending;
    offending.append(MAttributeTag(0x2010, 0x0010));
    struct Case {
        const char* name;
        S::Service service;
        DICOMCommandObject request;
        unsigned short type, status, dataSetType;
        const char* comment;
        const RWTValOrderedVector<MAttributeTag>& list;
        Elements expected;
    } cases[] = {
        {"N-SET-RSP names the request's class over its own",
         S::Set,
         Request(0x0003, kSession, 41),
         0,
         0,
         0x0101,
         "",
         none,
         {{0x0002, CommandUI(kSession)},
          {0x0100, CommandUS(0x8120)},
          {0x0120, CommandUS(41)},
          {0x0800, CommandUS(0x0101)},
          {0x0900, CommandUS(0)},
          {0x1000, CommandUI("1.2.3")}}},
        {"N-SET-RSP to a request without message ID or class",
         S::Set,
         Request(0x0003, nullptr, -1),
         0,
         0x0106,
         0x0101,
         "",
         none,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x8120)},
          {0x0120, CommandUS(0)},
          {0x0800, CommandUS(0x0101)},
          {0x0900, CommandUS(0x0106)},
          {0x1000, CommandUI("1.2.3")}}},
        {"N-CREATE-RSP with data, odd comment padded, offending list",
         S::Create,
         Request(0x0002, kFilmBox, 7),
         0,
         0xB600,
         0x0102,
         "Odd",
         offending,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x8140)},
          {0x0120, CommandUS(7)},
          {0x0800, CommandUS(0x0102)},
          {0x0900, CommandUS(0xB600)},
          {0x0901, AT({{0x2010, 0x0010}})},
          {0x0902, "Odd "},
          {0x1000, CommandUI("1.2.3")}}},
        {"N-EVENT-REPORT-RSP ends with the event type",
         S::EventReport,
         Request(0x0002, kPrinter, 9),
         2,
         0,
         0x0101,
         "Even",
         none,
         {{0x0002, CommandUI(kPrinter)},
          {0x0100, CommandUS(0x8100)},
          {0x0120, CommandUS(9)},
          {0x0800, CommandUS(0x0101)},
          {0x0900, CommandUS(0)},
          {0x0902, "Even"},
          {0x1000, CommandUI("1.2.3")},
          {0x1002, CommandUS(2)}}},
        {"N-ACTION-RSP ends with the action type",
         S::Action,
         Request(0x0003, kFilmBox, 11),
         1,
         0,
         0x0101,
         "",
         none,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x8130)},
          {0x0120, CommandUS(11)},
          {0x0800, CommandUS(0x0101)},
          {0x0900, CommandUS(0)},
          {0x1000, CommandUI("1.2.3")},
          {0x1008, CommandUS(1)}}},
        {"N-GET-RSP with the attribute list",
         S::Get,
         Request(0x0003, kPrinter, 12),
         0,
         0,
         0x0102,
         "",
         none,
         {{0x0002, CommandUI(kPrinter)},
          {0x0100, CommandUS(0x8110)},
          {0x0120, CommandUS(12)},
          {0x0800, CommandUS(0x0102)},
          {0x0900, CommandUS(0)},
          {0x1000, CommandUI("1.2.3")}}},
        {"N-DELETE-RSP never announces data",
         S::Delete,
         Request(0x0003, kFilmBox, 13),
         0,
         0,
         0x0102,
         "",
         none,
         {{0x0002, CommandUI(kFilmBox)},
          {0x0100, CommandUS(0x8150)},
          {0x0120, CommandUS(13)},
          {0x0800, CommandUS(0x0101)},
          {0x0900, CommandUS(0)},
          {0x1000, CommandUI("1.2.3")}}},
    };
    const unsigned short before = GetNextMessageID();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMCommandObject command;
        ASSERT_EQ(S::BuildResponse(command, c.service, 1, box, c.request, instance, c.type, c.status,
                                   RWCString(c.comment), c.list, c.dataSetType),
                  TCNoError);
        EXPECT_EQ(CollectCommand(command), c.expected);
    }
    EXPECT_EQ(GetNextMessageID(), static_cast<unsigned short>(before + 1)) << "responses take no message ID";
}

TEST_F(NServiceMessage, UnsupportedClassSendsNothingAndUsesNoMessageID) {
    Refusing refusing;
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    DICOMDataObject data(TCEndian::LittleEndian);
    DICOMCommandObject request = Request(0x0003, nullptr, 1);
    const UID instance(RWCString("1.2"));
    struct Case {
        const char* name;
        std::function<int()> write;
    } cases[] = {
        {"N-CREATE-RQ", [&] { return refusing.NCreateRQ::Write(association, data, instance); }},
        {"N-CREATE-RQ without data", [&] { return refusing.NCreateRQ::Write(association, instance); }},
        {"N-SET-RQ", [&] { return refusing.NSetRQ::Write(association, data, instance); }},
        {"N-ACTION-RQ", [&] { return refusing.NActionRQ::Write(association, instance, 1); }},
        {"N-DELETE-RQ", [&] { return refusing.NDeleteRQ::Write(association, instance); }},
        {"N-SET-RSP", [&] { return refusing.NSetRSP::Write(association, request, instance, 0); }},
        {"N-CREATE-RSP with data",
         [&] { return refusing.NCreateRSP::Write(association, request, instance, data, 0); }},
        {"N-ACTION-RSP", [&] { return refusing.NActionRSP::Write(association, request, instance, 1, 0); }},
        {"N-DELETE-RSP", [&] { return refusing.NDeleteRSP::Write(association, request, instance, 0); }},
    };
    const unsigned short before = GetNextMessageID();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        association.SetResultCode(TCNoError);
        EXPECT_EQ(c.write(), 0);
        // Had anything been sent, the unconnected association would say so instead.
        EXPECT_EQ(association.GetResultCode(), TCSOPClassNotSupported);
    }
    EXPECT_EQ(GetNextMessageID(), static_cast<unsigned short>(before + 1));
}

TEST_F(NServiceMessage, MessageIDAfter65535IsZero) {
    unsigned short id = GetNextMessageID();
    while (id != 65535)
        id = GetNextMessageID();
    DICOMCommandObject command;
    ASSERT_EQ(NServiceCommand::BuildRequest(command, NServiceCommand::Delete, 1, UID(RWCString(kSession)),
                                            UID(RWCString("1.2")), 0, 0x0101, nullptr),
              TCNoError);
    EXPECT_EQ(CollectCommand(command)[0x0110], CommandUS(0));
}

// Readers given commands whose data set is not read: which accept, which refuse and the codes they leave.
TEST_F(NServiceMessage, ReadersFollowCommandFieldAndDataSetType) {
    BasicFilmBox box;
    BasicPrinter printer;
    PresentationLUTBox lut;
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    auto command = [](unsigned short field, int dataSetType) {
        DICOMCommandObject made = Request(0x0003, kFilmBox, 5);
        CServiceCommand::PutUS(made, 0x0100, field);
        if (dataSetType >= 0)
            CServiceCommand::PutUS(made, 0x0800, static_cast<unsigned short>(dataSetType));
        return made;
    };
    DICOMDataObject data(TCEndian::LittleEndian);
    MVRFactory<VR> factory2(data);
    struct Case {
        const char* name;
        std::function<int(const DICOMCommandObject&)> read;
        DICOMCommandObject command;
        int result;
        TCResultCode code; // TCNoError: left alone
    } cases[] = {
        {"N-SET-RQ without data set", [&](auto& c) { return box.NSetRQ::Read(c, association, data); },
         command(0x0120, 0x0101), 0, TCNoError},
        {"N-SET-RQ without (0000,0800)", [&](auto& c) { return box.NSetRQ::Read(c, association, data); },
         command(0x0120, -1), 0, TCNoError},
        {"N-CREATE-RQ without data set", [&](auto& c) { return box.NCreateRQ::Read(c, association, data); },
         command(0x0140, 0x0101), 0, TCNoError},
        {"N-ACTION-RQ without data set", [&](auto& c) { return box.NActionRQ::Read(c, association, data); },
         command(0x0130, 0x0101), 1, TCNoError},
        {"N-DELETE-RQ announcing data", [&](auto& c) { return box.NDeleteRQ::Read(c, association); },
         command(0x0150, 0x0102), 0, TCUnexpectedDataSet},
        {"N-DELETE-RQ without data", [&](auto& c) { return box.NDeleteRQ::Read(c, association); },
         command(0x0150, 0x0101), 1, TCNoError},
        {"N-DELETE-RSP announcing data", [&](auto& c) { return box.NDeleteRSP::Read(c, association); },
         command(0x8150, 0x0102), 0, TCUnexpectedDataSet},
        {"request reader given another command",
         [&](auto& c) { return box.NSetRQ::Read(c, association, data); }, command(0x0130, 0x0102), 0,
         TCNoError},
        {"N-GET-RSP reader given an N-SET-RSP",
         [&](auto& c) { return printer.NGetRSP::Read(c, association, data); }, command(0x8120, 0x0101), 0,
         TCCommandNotSupported},
        {"N-CREATE-RSP reader given no command field",
         [&](auto& c) { return lut.NCreateRSP::Read(c, association, data); }, command(0x0000, 0x0101), 0,
         TCCommandNotSupported},
        {"N-SET-RSP without data set", [&](auto& c) { return lut.NSetRSP::Read(c, association, data); },
         command(0x8120, 0x0101), 1, TCNoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Reset();
        data.Push(factory2.GetVR(0x2010, 0x0010, RWCString("STANDARD\\1,1"), ' '));
        association.SetResultCode(TCNoError);
        EXPECT_EQ(c.read(c.command), c.result);
        EXPECT_EQ(association.GetResultCode(), c.code);
        EXPECT_TRUE(data.HasAttribute(0x2010, 0x0010)) << "the data object is left untouched";
    }
}

TEST_F(NServiceMessage, GetListReadsBackAsEmptyTypedElements) {
    BasicPrinter printer;
    DICOMDataObject asked(TCEndian::LittleEndian);
    MVRFactory<VR> factory(asked);
    asked.Push(factory.GetVR(0x0010, 0x0020, RWCString("ID7"), ' '));
    asked.Push(factory.GetVR(0x0010, 0x0010, RWCString("DOE^J"), ' '));
    DICOMCommandObject request;
    ASSERT_EQ(NServiceCommand::BuildRequest(request, NServiceCommand::Get, 1, UID(RWCString(kPrinter)),
                                            UID(RWCString("1.2.840.10008.5.1.1.17")), 0, 0, &asked),
              TCNoError);
    SocketDULStreamFactory transport;
    PDU_Service association(transport);
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject target(order);
        MVRFactory<VR> other(target);
        target.Push(other.GetVR(0x0008, 0x0070, RWCString("Old"), ' '));
        ASSERT_EQ(printer.NGetRQ::Read(request, association, target), 1);
        EXPECT_EQ(target.Entries(), 2u);
        EXPECT_FALSE(target.HasAttribute(0x0008, 0x0070));
        for (const MAttributeTag& tag : {MAttributeTag(0x0010, 0x0010), MAttributeTag(0x0010, 0x0020)}) {
            const VR* element = target.GetVR(tag);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->GetLength(), 0u);
            EXPECT_EQ(element->GetTypeCode(), VR::MakeTypeCode(tag.GetElement() == 0x0010 ? 'P' : 'L',
                                                               tag.GetElement() == 0x0010 ? 'N' : 'O'));
        }
    }
    // Without a list the target keeps what it holds.
    DICOMCommandObject bare = Request(0x0003, kPrinter, 3);
    CServiceCommand::PutUS(bare, 0x0100, 0x0110);
    DICOMDataObject kept(TCEndian::LittleEndian);
    MVRFactory<VR> keep(kept);
    kept.Push(keep.GetVR(0x0008, 0x0070, RWCString("Kept"), ' '));
    EXPECT_EQ(printer.NGetRQ::Read(bare, association, kept), 1);
    EXPECT_TRUE(kept.HasAttribute(0x0008, 0x0070));
}

TEST_F(NServiceMessage, EveryPartOfAFamilyReportsItsClass) {
    BasicFilmBox box;
    UID uid;
    const NSetRQ& set = box;
    const NDeleteRSP& deleteResponse = box;
    const NActionRQ& action = box;
    for (int known : {set.GetUID(uid), deleteResponse.GetUID(uid), action.GetUID(uid)}) {
        EXPECT_EQ(known, 1);
        EXPECT_STREQ(static_cast<const char*>(uid), kFilmBox);
    }
}

// Under the DIMSE-N trace flag each message writes its entry, prefix and text, then the object's dump.
TEST_F(NServiceMessage, TraceEntriesNameTheMessage) {
    BasicFilmBox box;
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    DICOMCommandObject action = Request(0x0003, kFilmBox, 5);
    CServiceCommand::PutUS(action, 0x0100, 0x0130);
    CServiceCommand::PutUS(action, 0x0800, 0x0101);
    DICOMDataObject data(TCEndian::LittleEndian);
    std::ostringstream out;
    gTCTracer.On(out);
    box.NActionRQ::Read(action, association, data); // flag off: nothing
    gTCTracer.SetTrace(TCTrace::TCTraceDimsen);
    EXPECT_EQ(box.NActionRQ::Read(action, association, data), 1);
    EXPECT_EQ(box.NSetRSP::Write(association, action, UID(RWCString("1.2")), 0), 0); // traced, then not sent
    gTCTracer.ClearTrace(TCTrace::TCTraceDimsen);
    gTCTracer.Off();
    const std::string text = out.str();
    EXPECT_EQ(text.find("NActionRQ::Read(): NAction Request Command Read: "),
              text.rfind("NActionRQ::Read(): NAction Request Command Read: "))
        << "one entry, written while the flag was set";
    EXPECT_NE(text.find("NActionRQ::Read(): NAction Request Command Read: "), std::string::npos) << text;
    EXPECT_NE(text.find("NSetRSP::WriteCommand(): NSet Response Command Written: "), std::string::npos)
        << text;
    EXPECT_NE(text.find("(0000, 0100) 2/US \"Command Field\": 304"), std::string::npos)
        << "the dump follows: " << text;
}

} // namespace
