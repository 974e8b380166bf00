// The print SOP class messages between our requester and a provider of ours on 127.0.0.1: the requests
// and their answers, the printer's and print jobs' event reports during a wait, the status tables and
// their reports, and responses a hostile provider might send.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/BasicFilmBox.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicGrayscaleImageBox.h"
#include "tagcore/dimse/BasicPrintJob.h"
#include "tagcore/dimse/BasicPrinter.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/dimse/PresentationLUTBox.h"
#include "tagcore/element/VR.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PrintLoopback.h"
#include "tagcore/tests/RawDimsePeer.h"

namespace {

using namespace print_test;

UID Uid(const char* text) {
    return UID(RWCString(text));
}

// The element gets its tag and text here, and the factory bound to the data set makes the value.
// An empty text is used for the N-GET requests, where the presence of a tag asks the printer for
// that attribute.
void PutText(DICOMDataObject& data, unsigned short group, unsigned short element, const char* text) {
    MVRFactory<VR> factory(data);
    data.Push(factory.GetVR(group, element, RWCString(text), ' '));
}

// Takes the value as a number, so the caller never deals with bytes: the same call fills the
// little-endian data sets and the big-endian one of the session test.
void PutUS(DICOMDataObject& data, unsigned short group, unsigned short element, unsigned short value) {
    MVRFactory<VR> factory(data);
    data.Push(factory.InternalGetVR(group, element, value, nullptr));
}

// A data set with one reference item (0008,1150)/(0008,1155) in the sequence.
void PutReference(DICOMDataObject& data, unsigned short group, unsigned short element, const char* sopClass,
                  const char* instance) {
    data.AddReferenceSequence(group, element, RWCString(sopClass), RWCString(instance));
}

std::string Text(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    return object.GetString(group, element, value) ? std::string(value.data()) : std::string("<none>");
}

// The next request and the data set it announces.
bool NextRequest(PDU_Service& provider, DICOMCommandObject& command, DICOMDataObject& data) {
    command.Reset();
    if (!provider.ReadCommand(command))
        return false;
    // Emptied before the check for a data set, so a request that announces none leaves data empty
    // instead of holding what the previous step read.
    data.Reset();
    // Reads a data set only when the command announces one. Reading without that announcement
    // would wait for something the requester never sends, or run into its next message.
    return !CServiceCommand::HasDataSet(command) || provider.Read(data);
}

// Sends a command (and data) on the current context.
void Send(PDU_Service& provider, DICOMCommandObject& command, DICOMDataObject* data = nullptr) {
    const unsigned char context = provider.GetCurrentPresentationContextID();
    // The last argument marks the end of the message: 0 while a data set is still to follow, 1
    // when the command is the whole message. A failed ASSERT leaves only this function, so the
    // calling script carries on after it.
    ASSERT_EQ(provider.Write(command, context, data ? 0 : 1), 1);
    if (data) {
        ASSERT_EQ(provider.Write(*data, context, 1), 1);
    }
}

// Loads the dictionaries once, before the first test of the suite, and the tests share them from
// then on.
class PrintMessage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

// A film session as our requester runs it, against a provider that answers with the print classes' own
// readers where they fit and by hand where the test needs other answers.
TEST_F(PrintMessage, SessionRoadWithEventsDuringTheWaits) {
    const char* const session = "1.2.826.0.1.3680043.9.7.1";
    // The provider's script fills these on its own thread, and the test body reads them only after
    // Join(). They are declared before the provider because the script captures them by reference.
    DICOMDataObject received(TCEndian::LittleEndian);
    DICOMDataObject imageReceived(TCEndian::LittleEndian);
    int printerEventAnswered = 0;
    unsigned short setField = 0, setOrder = 0;

    // The steps pair one to one with the requester calls further down, so a call added or moved on
    // one side needs the same change on the other. Steps answered by a print class's own reader
    // call only ReadCommand first, because that reader takes the data set itself; steps answered
    // by hand use NextRequest, which has read it already.
    PrintLoopback provider([&](PDU_Service& scp) {
        BasicFilmSession filmSession;
        BasicFilmBox filmBox;
        BasicGrayscaleImageBox imageBox;
        BasicPrinter printer;
        BasicPrintJob printJob;
        DICOMCommandObject command(TCEndian::LittleEndian);
        DICOMDataObject data(TCEndian::LittleEndian);

        // 1. Film session N-CREATE, answered by the session class itself.
        ASSERT_TRUE(scp.ReadCommand(command));
        EXPECT_EQ(filmSession.Read(scp, command, received), 1);
        // 2. Film box N-CREATE without instance: the printer assigns one and names its image box.
        ASSERT_TRUE(NextRequest(scp, command, data));
        // The requester passes an empty UID for the new film box, and this checks that the request
        // then leaves out the affected instance instead of sending an empty one.
        EXPECT_FALSE(command.HasAttribute(0x0000, 0x1000));
        DICOMDataObject created(TCEndian::LittleEndian);
        PutText(created, 0x2010, 0x0010, "STANDARD\\1,1");
        // The request does not carry this image box reference, so finding (2010,0510) in the
        // requester's data afterwards proves that the response's attributes arrived there.
        PutReference(created, 0x2010, 0x0510, kGrayImageBox, "1.2.3.101");
        ASSERT_EQ(filmBox.NCreateRSP::Write(scp, command, Uid("1.2.3.100"), created, 0x0000), 1);
        // 3. Image box N-SET, read and answered by the image box class.
        ASSERT_TRUE(scp.ReadCommand(command));
        EXPECT_EQ(imageBox.Read(scp, command, imageReceived), 1);
        // 4. Film session N-SET: the printer reports an event before it answers.
        ASSERT_TRUE(NextRequest(scp, command, data));
        DICOMDataObject event(TCEndian::LittleEndian);
        PutText(event, 0x2110, 0x0010, "WARNING");
        // Sent before the N-SET answer, so it reaches the requester inside WriteSet, and the test
        // can check the handler call as soon as WriteSet returns. The result is kept and compared
        // at the end.
        printerEventAnswered = printer.WriteEventReport(scp, Uid(kPrinterInstance), 2, event);
        // The command still holds the N-SET request read before the event, and the response is
        // built from it.
        ASSERT_EQ(filmSession.NSetRSP::Write(scp, command, Uid(session), 0x0000), 1);
        // 5. Film box print: the response names the print job.
        ASSERT_TRUE(NextRequest(scp, command, data));
        DICOMDataObject job(TCEndian::LittleEndian);
        // This reference is what makes the requester keep a print job 1.2.3.200. The job event in
        // the next step finds its target through it.
        PutReference(job, 0x2100, 0x0500, kPrintJob, "1.2.3.200");
        ASSERT_EQ(filmBox.NActionRSP::Write(scp, command, Uid("1.2.3.100"), job, 1, 0x0000), 1);
        // 6. Printer N-GET: first an event of that job, then of a job nobody knows, then the answer.
        ASSERT_TRUE(scp.ReadCommand(command));
        DICOMDataObject jobEvent(TCEndian::LittleEndian);
        PutText(jobEvent, 0x2100, 0x0020, "PRINTING");
        // Both events go out before the N-GET is answered, so the requester must handle two
        // reports within one wait. Each must return 1, for the unknown job 7.7.7 as well, though
        // only the first reaches the requester's handler.
        EXPECT_EQ(printJob.WriteEventReport(scp, Uid("1.2.3.200"), 2, jobEvent), 1);
        DICOMDataObject strayEvent(TCEndian::LittleEndian);
        EXPECT_EQ(printJob.WriteEventReport(scp, Uid("7.7.7"), 3, strayEvent), 1);
        EXPECT_EQ(printer.ReadGet(scp, command), 1);
        // 7. Film session print, answered by the session class: no print job named.
        ASSERT_TRUE(scp.ReadCommand(command));
        EXPECT_EQ(filmSession.Read(scp, command, data), 1);
        // 8. Image box N-SET of a big-endian data set.
        ASSERT_TRUE(NextRequest(scp, command, data));
        // Field and value are copied out for the test body to compare: 0x0120 is the N-SET
        // request, and the value is read through a little-endian data set although the requester
        // filled a big-endian one.
        setField = command.GetUINT16(0x0000, 0x0100);
        data.GetUINT16(0x2020, 0x0010, setOrder);
        ASSERT_EQ(imageBox.NSetRSP::Write(scp, command, Uid("1.2.3.101"), 0x0000), 1);
        // 9. Film box N-DELETE, answered by the film box class.
        ASSERT_TRUE(scp.ReadCommand(command));
        EXPECT_EQ(filmBox.Read(scp, command, data), 1);
    });

    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(provider.Connect(scu), 1) << TCResult::Describe(scu.GetResultCode());
    RecordingMeta meta;
    // Only the address of this variable matters: the handler must get back the same pointer that
    // was registered here.
    int printerArgument = 0;
    meta.SetPrinterEventUserArg(&printerArgument);
    BasicFilmSession filmSession;
    BasicFilmBox filmBox;
    BasicGrayscaleImageBox imageBox;

    // Here the requester chooses the UID itself, and WriteCreate must leave it as it was. The film
    // box below takes the other road, with an empty UID that the response fills in.
    UID sessionInstance = Uid(session);
    DICOMDataObject sessionData(TCEndian::LittleEndian);
    PutText(sessionData, 0x2000, 0x0010, "1");
    ASSERT_EQ(filmSession.WriteCreate(scu, sessionInstance, sessionData, meta), 1);
    EXPECT_STREQ(static_cast<const char*>(sessionInstance), session);

    UID boxInstance;
    DICOMDataObject boxData(TCEndian::LittleEndian);
    PutText(boxData, 0x2010, 0x0010, "STANDARD\\1,1");
    PutReference(boxData, 0x2010, 0x0500, kSession, session);
    ASSERT_EQ(filmBox.WriteCreate(scu, boxInstance, boxData, meta), 1);
    EXPECT_STREQ(static_cast<const char*>(boxInstance), "1.2.3.100");
    EXPECT_TRUE(boxData.HasAttribute(0x2010, 0x0510)) << "the response's attributes replace the request's";

    DICOMDataObject image(TCEndian::LittleEndian);
    PutUS(image, 0x2020, 0x0010, 1);
    ASSERT_EQ(imageBox.Write(scu, Uid("1.2.3.101"), image, meta), 1);

    DICOMDataObject change(TCEndian::LittleEndian);
    PutText(change, 0x2000, 0x0030, "PAPER");
    ASSERT_EQ(filmSession.WriteSet(scu, Uid(session), change, meta), 1);
    ASSERT_EQ(meta.printerEvents.size(), 1u);
    EXPECT_EQ(meta.printerEvents[0].instance, kPrinterInstance);
    EXPECT_EQ(meta.printerEvents[0].type, 2);
    EXPECT_EQ(meta.printerEvents[0].userArg, &printerArgument);
    // Apart from calling the handler, the event also updates the printer object held by the meta
    // object, which is where the text is read from here.
    EXPECT_EQ(Text(meta.GetPrinterObject(), 0x2110, 0x0010), "WARNING");

    ASSERT_EQ(filmBox.WritePrint(scu, boxInstance, meta), 1);
    ASSERT_EQ(meta.GetPrintJobs().entries(), 1u);
    UID job;
    meta.GetPrintJobs()[0]->GetSOPInstanceUID(job);
    EXPECT_STREQ(static_cast<const char*>(job), "1.2.3.200");

    DICOMDataObject status(TCEndian::LittleEndian);
    // One data set serves as question and answer: the tags put in are the attributes asked for,
    // and GetPrinter leaves the result in the same object.
    PutText(status, 0x2110, 0x0010, "");
    PutText(status, 0x2110, 0x0020, "");
    ASSERT_EQ(meta.GetPrinter(scu, status), 1);
    EXPECT_TRUE(status.HasAttribute(0x2110, 0x0010));
    EXPECT_TRUE(status.HasAttribute(0x2110, 0x0020));
    ASSERT_EQ(meta.jobEvents.size(), 1u) << "the stray job's event is answered without a handler call";
    // The event's target must be the very job object the meta object keeps, so the pointers are
    // compared, and the event's attributes must have ended up in that object too.
    EXPECT_EQ(meta.jobEvents[0].target, meta.GetPrintJobs()[0]);
    EXPECT_EQ(meta.jobEvents[0].type, 2);
    EXPECT_EQ(Text(*meta.GetPrintJobs()[0], 0x2100, 0x0020), "PRINTING");

    ASSERT_EQ(filmSession.WritePrint(scu, Uid(session), meta), 1);
    EXPECT_EQ(meta.GetPrintJobs().entries(), 1u) << "a response without a print job adds none";

    DICOMDataObject bigEndian(TCEndian::BigEndian);
    // The two bytes differ on purpose: if the swap were missed on the way, 0x0102 would arrive as
    // 0x0201, while a value such as 0x0101 would hide the mistake.
    PutUS(bigEndian, 0x2020, 0x0010, 0x0102);
    ASSERT_EQ(imageBox.Write(scu, Uid("1.2.3.101"), bigEndian, meta), 1);

    ASSERT_EQ(filmBox.WriteDelete(scu, boxInstance, meta), 1);
    // The error handler must not have run once in the whole session, the event reports included.
    EXPECT_TRUE(meta.reports.empty());
    // Close comes before Join: after its script the provider goes on reading commands until the
    // association ends, so joining first would wait on a thread that is itself waiting for this
    // side.
    scu.Close();
    provider.Join();

    EXPECT_EQ(Text(received, 0x2000, 0x0010), "1");
    EXPECT_EQ(imageReceived.GetUINT16(0x2020, 0x0010), 1);
    EXPECT_EQ(printerEventAnswered, 1);
    EXPECT_EQ(setField, 0x0120);
    EXPECT_EQ(setOrder, 0x0102);
}

// How a requester takes each kind of response: its result, the report it makes and what it keeps.
TEST_F(PrintMessage, ResponsesAndTheirReports) {
    // Each case runs on an association of its own: the body sends one request, and the provider
    // builds one response from the fields below.
    struct Case {
        const char* name;
        // The request, sent by the test body.
        std::function<int(PDU_Service&, RecordingMeta&, UID&)> request;
        int status;           // -1: the response has no status
        int field;            // -1: the request's response field
        int messageIDShift;   // added to the echoed message ID
        unsigned commentSize; // an error comment of this many characters
        int carryOn;          // what the error handler answers
        int result;
        const char* message; // the report expected, null for none
        // Compared only when a message is expected. In the table errorType follows the outcome: 4
        // for an unexpected response, 7 for a warning, 8 for a failure, 9 for an unknown or
        // missing status. The operation follows the request: 10 for create, 26 for set, 6 for
        // print, 14 for delete, 22 for the printer's get.
        int errorType, operation;
    };
    // Declared outside the loop because the request lambdas capture them by reference; the cases
    // share these objects, so no case may depend on state left in them.
    BasicFilmBox filmBox;
    BasicGrayscaleImageBox imageBox;
    PresentationLUTBox lutBox;
    BasicPrinter printer;
    // The one request that uses the instance argument: it goes in empty and takes the UID from the
    // response. The others name a fixed instance and leave the argument alone.
    auto create = [&](PDU_Service& scu, RecordingMeta& meta, UID& instance) {
        DICOMDataObject data(TCEndian::LittleEndian);
        PutText(data, 0x2010, 0x0010, "STANDARD\\1,1");
        return filmBox.WriteCreate(scu, instance, data, meta);
    };
    auto set = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        DICOMDataObject data(TCEndian::LittleEndian);
        PutText(data, 0x2010, 0x0040, "PORTRAIT");
        return filmBox.WriteSet(scu, Uid("1.2.3.100"), data, meta);
    };
    auto setNothing = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        DICOMDataObject empty(TCEndian::LittleEndian);
        return filmBox.WriteSet(scu, Uid("1.2.3.100"), empty, meta);
    };
    auto box = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        DICOMDataObject data(TCEndian::LittleEndian);
        PutUS(data, 0x2020, 0x0010, 1);
        return imageBox.Write(scu, Uid("1.2.3.101"), data, meta);
    };
    auto print = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        return filmBox.WritePrint(scu, Uid("1.2.3.100"), meta);
    };
    auto remove = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        return filmBox.WriteDelete(scu, Uid("1.2.3.100"), meta);
    };
    // The two LUT box requests must fail without calling the error handler, unlike the film box,
    // which reports the same 0xB600 on a create or a set.
    auto lutSet = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        DICOMDataObject data(TCEndian::LittleEndian);
        PutText(data, 0x2050, 0x0020, "IDENTITY");
        return lutBox.WriteSet(scu, Uid("1.2.3.300"), data, meta);
    };
    auto lutDelete = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        return lutBox.WriteDelete(scu, Uid("1.2.3.300"), meta);
    };
    auto get = [&](PDU_Service& scu, RecordingMeta& meta, UID&) {
        DICOMDataObject data(TCEndian::LittleEndian);
        PutText(data, 0x2110, 0x0010, "");
        return printer.WriteGet(scu, Uid(kPrinterInstance), data, meta);
    };
    // Example, the first row: 0xB600 is a warning, the handler is asked and answers 1, so
    // WriteCreate returns 1 with one report of type 7 and operation 10. The delete rows with a
    // failure status also let the handler answer 1, yet expect 0, which shows that a delete does
    // not follow the handler.
    const Case cases[] = {
        {"film box create, warning, handler carries on", create, 0xB600, -1, 0, 0, 1, 1,
         "Memory Allocation Not Supported", 7, 10},
        {"film box create, failure", create, 0x0213, -1, 0, 0, 0, 0,
         "Resource Limitation: Can't Create Session or Film", 8, 10},
        {"film box set, unknown status", set, 0x0105, -1, 0, 0, 0, 0, "Unknown Status Returned", 9, 26},
        {"film box set, instance gone", set, 0x0112, -1, 0, 0, 0, 0, "Specified SOP Instance does not exist",
         8, 26},
        {"film box set, no status", set, -1, -1, 0, 0, 0, 0, "Unknown Status Returned", 9, 26},
        {"film box set, answered by an N-GET-RSP", set, 0, 0x8110, 0, 0, 0, 0,
         "NSetRSP::Read() received unexpected response", 4, 26},
        {"film box set, another message ID is taken as the answer", set, 0, -1, 5, 0, 0, 1, nullptr, 0, 0},
        {"film box set, 1 MB error comment", set, 0xB600, -1, 0, 1u << 20, 1, 1,
         "Memory Allocation Not Supported", 7, 26},
        {"film box set of an empty list: announced without data set, answered", setNothing, 0, -1, 0, 0, 0, 1,
         nullptr, 0, 0},
        {"image box set, printer out of memory", box, 0xC605, -1, 0, 0, 0, 0,
         "Insufficient memory in printer to store image", 8, 26},
        {"image box set, answered by an N-CREATE-RSP", box, 0, 0x8140, 0, 0, 0, 0,
         "NSetRSP::Read received unexpected response", 4, 26},
        {"print, queue full", print, 0xC601, -1, 0, 0, 0, 0, "Print Queue Full", 8, 6},
        {"print, empty page warning", print, 0xB603, -1, 0, 0, 1, 1,
         "Film Session Contains No Images(Empty Page)", 7, 6},
        {"delete fails on a failure status and reports its comment, whatever the handler says", remove,
         0xC000, -1, 0, 10, 1, 0, "xxxxxxxxxx", 8, 14},
        {"delete fails on a resource limitation", remove, 0x0213, -1, 0, 0, 1, 0, "Resource limitation", 8,
         14},
        {"delete succeeds on a warning", remove, 0x0107, -1, 0, 0, 0, 1, nullptr, 0, 0},
        {"LUT box set fails on a warning without a report", lutSet, 0xB600, -1, 0, 0, 1, 0, nullptr, 0, 0},
        {"LUT box delete fails on a failure status without a report", lutDelete, 0xA700, -1, 0, 0, 1, 0,
         nullptr, 0, 0},
        {"printer get fails on a failure status and reports its meaning", get, 0x0105, -1, 0, 0, 0, 0,
         "No such attribute", 8, 22},
        {"printer get succeeds on a warning", get, 0x0116, -1, 0, 0, 0, 1, nullptr, 0, 0},
        {"printer get succeeds on a warning of the class's own", get, 0xB000, -1, 0, 0, 0, 1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintLoopback provider([&](PDU_Service& scp) {
            DICOMCommandObject request(TCEndian::LittleEndian);
            DICOMDataObject data(TCEndian::LittleEndian);
            ASSERT_TRUE(NextRequest(scp, request, data));
            const unsigned short requestField = request.GetUINT16(0x0000, 0x0100);
            DICOMCommandObject response(TCEndian::LittleEndian);
            RWCString sopClass;
            // A create names its class in (0000,0002), the other requests in (0000,0003). The
            // second lookup runs only if the first finds nothing, and the || serves just for that;
            // its result is not needed.
            request.GetString(0x0000, 0x0002, sopClass) || request.GetString(0x0000, 0x0003, sopClass);
            CServiceCommand::PutUID(response, 0x0002, sopClass);
            // A response field is the request field with the top bit set, so 0x0120 is answered by
            // 0x8120. The mismatch cases put in a fixed field instead, such as 0x8110 for an N-GET
            // response.
            CServiceCommand::PutUS(
                response, 0x0100,
                static_cast<unsigned short>(c.field >= 0 ? c.field : requestField | 0x8000));
            CServiceCommand::PutUS(
                response, 0x0120,
                static_cast<unsigned short>(request.GetUINT16(0x0000, 0x0110) + c.messageIDShift));
            // 0x0101 announces that no data set follows, so the response is complete with the
            // command alone.
            CServiceCommand::PutUS(response, 0x0800, 0x0101);
            // With -1 the status element is left out altogether, which is not the same as sending
            // 0, the status for success.
            if (c.status >= 0)
                CServiceCommand::PutUS(response, 0x0900, static_cast<unsigned short>(c.status));
            // 1u << 20 gives 1,048,576 characters, far beyond the 64 that DICOM allows an error
            // comment. The requester must still read the response through and report the status by
            // its usual text.
            if (c.commentSize)
                CServiceCommand::PutText(response, 0x0902,
                                         RWCString(std::string(c.commentSize, 'x').c_str()));
            // The same instance goes into every response, also where the request named the image
            // box, the LUT box or the printer. The requester takes those answers all the same, as
            // the successful printer get shows.
            CServiceCommand::PutUID(response, 0x1000, "1.2.3.100");
            Send(scp, response);
        });
        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(provider.Connect(scu), 1);
        // A new recorder for each case, so the report count below starts from zero.
        RecordingMeta meta;
        meta.carryOn = c.carryOn;
        UID instance;
        EXPECT_EQ(c.request(scu, meta, instance), c.result);
        if (c.message) {
            ASSERT_EQ(meta.reports.size(), 1u);
            EXPECT_EQ(meta.reports[0].message, c.message);
            EXPECT_EQ(meta.reports[0].errorType, c.errorType);
            EXPECT_EQ(meta.reports[0].operation, c.operation);
            // A response without a status is expected to be reported with status 0, so the message
            // and the error type alone tell it from a success.
            EXPECT_EQ(meta.reports[0].status, c.status >= 0 ? c.status : 0);
            EXPECT_TRUE(meta.reports[0].hasCommand);
            EXPECT_EQ(meta.reports[0].responseInstance, "1.2.3.100");
        } else {
            EXPECT_TRUE(meta.reports.empty());
        }
        // Each lambda has a type of its own, so this picks out the create request. Only a create
        // that succeeded must have filled in the instance; after a failure its content is not
        // checked.
        if (c.result && c.request.target_type() == typeid(create)) {
            EXPECT_STREQ(static_cast<const char*>(instance), "1.2.3.100");
        }
        scu.Close();
    }
}

// A provider that ends the connection, or sends an event the session cannot place, or never answers.
TEST_F(PrintMessage, ProvidersThatFailTheWait) {
    BasicFilmBox filmBox;
    BasicGrayscaleImageBox imageBox;
    struct Case {
        const char* name;
        std::function<void(PDU_Service&)> provider;
        int timeout;
        // Chooses the image box N-SET or the film box N-SET as the request. The choice matters for
        // the expected text, which is compared exactly: for an unexpected response the film box
        // writes "NSetRSP::Read()" and the image box "NSetRSP::Read" without parentheses.
        bool useBox;
        const char* message;
        int errorType, operation;
        double maxSeconds;
    } cases[] = {
        {"connection closed before the answer",
         [](PDU_Service& scp) {
             DICOMCommandObject command(TCEndian::LittleEndian);
             DICOMDataObject data(TCEndian::LittleEndian);
             // The request is read completely before anything goes wrong, so the failure hits the
             // requester's wait for the answer and not its sending.
             NextRequest(scp, command, data);
             // Closes the stream beneath the association, so the requester sees the connection end
             // with neither an answer nor a release.
             scp.GetDULStream()->Close();
         },
         10, true, "PDU::Read() failed", 2, 2, 5},
        {"a request of the printer in place of the answer",
         [](PDU_Service& scp) {
             DICOMCommandObject command(TCEndian::LittleEndian);
             DICOMDataObject data(TCEndian::LittleEndian);
             NextRequest(scp, command, data);
             DICOMCommandObject request(TCEndian::LittleEndian);
             // A well-formed N-GET request, announced without a data set. Event reports are the
             // requests a waiting requester can serve, so this one must end the wait as an
             // unexpected response.
             NServiceCommand::BuildRequest(request, NServiceCommand::Get, 1, Uid(kPrinter),
                                           Uid(kPrinterInstance), 0, 0x0101, nullptr);
             Send(scp, request);
             DICOMCommandObject ignored(TCEndian::LittleEndian);
             // Keeps the connection open until the requester is done; if it closed at once, the
             // requester might report a lost connection instead of the unexpected message.
             scp.ReadCommand(ignored);
         },
         10, false, "NSetRSP::Read() received unexpected response", 4, 26, 5},
        {"no answer: the association's timer ends the wait",
         [](PDU_Service& scp) {
             DICOMCommandObject command(TCEndian::LittleEndian);
             DICOMDataObject data(TCEndian::LittleEndian);
             NextRequest(scp, command, data);
             DICOMCommandObject ignored(TCEndian::LittleEndian);
             scp.ReadCommand(ignored); // waits for the requester to give up
         },
         1, false, "thePDU::Read() failed", 2, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintLoopback provider(c.provider);
        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(provider.Connect(scu), 1);
        // Set after connecting, so the association itself is made under the usual timeout. In the
        // last case the wait may take 1 second and must end within 4, well before the 10 seconds
        // set on both streams, so it is this timer that ends it.
        scu.SetTimeout(c.timeout);
        RecordingMeta meta;
        DICOMDataObject data(TCEndian::LittleEndian);
        PutUS(data, 0x2020, 0x0010, 1);
        // A steady clock, so that a change of the system time during the wait cannot upset the
        // measurement.
        const auto start = std::chrono::steady_clock::now();
        const int result = c.useBox ? imageBox.Write(scu, Uid("1.2.3.101"), data, meta)
                                    : filmBox.WriteSet(scu, Uid("1.2.3.100"), data, meta);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result, 0);
        EXPECT_LT(seconds, c.maxSeconds);
        ASSERT_EQ(meta.reports.size(), 1u);
        EXPECT_EQ(meta.reports[0].message, c.message);
        EXPECT_EQ(meta.reports[0].errorType, c.errorType);
        EXPECT_EQ(meta.reports[0].operation, c.operation);
        // The N-GET sent by the provider names the printer, but must not be passed on as a printer
        // event.
        EXPECT_TRUE(meta.printerEvents.empty());
        scu.Close();
    }
}

// A printer of bytes that reports an event while our film box print waits for its N-ACTION answer: the
// report is answered (0x0112 "no such instance" when it names a printer other than ours, its event
// information read and dropped; Success and the printer handler for ours), the wait goes on, and the print
// and the delete after it each take their own answer.
TEST_F(PrintMessage, PrinterEventDuringThePrintIsAnsweredAndTheWaitGoesOn) {
    // The last two fields are the expectations: the status of the answer to the event, and how
    // often the printer handler runs.
    struct Case {
        const char* name;
        const char* instance;
        bool information;
        int answered;
        size_t handled;
    } cases[] = {
        {"a printer nobody here knows, with event information", "1.2.826.0.1.3680043.9.7.404", true, 0x0112,
         0},
        {"our printer, without", kPrinterInstance, false, 0x0000, 1},
    };
    // The answer to a request: its class, field, message ID and instance, no data set, and the status.
    auto answer = [](const raw_dimse::Command& request, unsigned short status) {
        // Turns the request into its response: the requested class and instance, (0000,0003) and
        // (0000,1001), become the affected ones, (0000,0002) and (0000,1000), and the message ID
        // moves to (0000,0120). A delete request 0x0150 thus gives the field 0x8150.
        raw_dimse::Command response;
        response.Put(0x0002, request.elements.at(0x0003))
            .PutUS(0x0100, static_cast<unsigned short>(request.GetUS(0x0100) | 0x8000))
            .Put(0x0120, request.elements.at(0x0110))
            .PutUS(0x0800, 0x0101)
            .PutUS(0x0900, status)
            .Put(0x1000, request.elements.at(0x1001));
        // Only the print request has an action type to repeat; the delete, answered through the
        // same lambda, has none.
        if (request.Has(0x1008))
            response.Put(0x1008, request.elements.at(0x1008));
        return response;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are written on the listener's thread and read only after printer.Join(). A script
        // that stops early leaves deleteAnswered at 0, so the test fails instead of passing
        // unnoticed.
        raw_dimse::Command eventAnswer;
        int deleteAnswered = 0;
        raw_dimse::Listener printer([&](raw_dimse::Peer& peer) {
            const unsigned char context = peer.AcceptAssociation();
            raw_dimse::Message action, reply, remove;
            if (!context || !peer.Receive(action))
                return;
            raw_dimse::Command report;
            // The message ID 77 is the printer's own and has nothing to do with that of the print
            // request, so the checks below can tell that the requester echoed the event's ID.
            report.PutUI(0x0002, kPrinter)
                .PutUS(0x0100, 0x0100)
                .PutUS(0x0110, 77)
                .PutUS(0x0800, c.information ? 0x0102 : 0x0101)
                .PutUI(0x1000, c.instance)
                .PutUS(0x1002, 2);
            raw_dimse::Bytes information;
            pdu_test::AppendElement(information, 0x2110, 0x0010, "CS", raw_dimse::Text("FAILURE"), true, 8);
            // The information is sent only when (0000,0800) announced it with 0x0102. If the
            // requester left it unread in the first case, it would find it in place of the print's
            // answer.
            peer.Send(context, report, c.information ? &information : nullptr);
            // The print is answered only after the event's reply has come in, so a requester that
            // put off the reply until its own answer arrived would wait forever or run into its
            // timeout.
            if (!peer.Receive(reply))
                return;
            eventAnswer = reply.command;
            peer.Send(context, answer(action.command, 0x0000));
            // 0x0150 is the N-DELETE request. Its arrival shows that the print took its own answer
            // and left nothing behind that would disturb the next exchange.
            if (!peer.Receive(remove) || remove.command.GetUS(0x0100) != 0x0150)
                return;
            peer.Send(context, answer(remove.command, 0x0000));
            deleteAnswered = 1;
            peer.AnswerRelease();
        });
        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(ConnectPrintRequester(scu, printer.PortText()), 1);
        RecordingMeta meta;
        BasicFilmBox filmBox;
        EXPECT_EQ(filmBox.WritePrint(scu, Uid("1.2.3.100"), meta), 1);
        EXPECT_EQ(filmBox.WriteDelete(scu, Uid("1.2.3.100"), meta), 1);
        // Fails once for each report and prints it, which says more than a bare count when the
        // requester complains about something.
        for (const Report& report : meta.reports)
            ADD_FAILURE() << report.method << ": " << report.message;
        // Releases the association, which the printer's script is waiting to answer; only then can
        // its thread end and be joined.
        scu.Close();
        printer.Join();
        EXPECT_EQ(eventAnswer.GetUS(0x0100), 0x8100);
        EXPECT_EQ(eventAnswer.GetUS(0x0120), 77);
        // For the unknown printer 0x0112 is expected together with no handler call, for ours 0
        // with exactly one. The instance and the event type must come back as they were sent in
        // both cases.
        EXPECT_EQ(eventAnswer.GetUS(0x0900), c.answered);
        EXPECT_EQ(eventAnswer.GetText(0x1000), c.instance);
        EXPECT_EQ(eventAnswer.GetUS(0x1002), 2);
        EXPECT_EQ(deleteAnswered, 1);
        EXPECT_EQ(meta.printerEvents.size(), c.handled);
        // The print was answered without a data set, so no print job was named and none may be
        // kept.
        EXPECT_EQ(meta.GetPrintJobs().entries(), 0u);
    }
}

// Provider readers refuse what is not theirs, without answering (an unconnected association would take
// any answer as a failed send).
TEST_F(PrintMessage, ProviderRefusalsSendNothing) {
    BasicFilmSession filmSession;
    BasicPrinter printer;
    SocketDULStreamFactory factory;
    // Never connected, so an attempt to send would leave an error in its result code. That is how
    // the loop below notices an answer that should not have gone out.
    PDU_Service association(factory);
    // Builds a bare request with message ID 1 and no data set, so that the readers are judged on
    // the command alone. The caller chooses whether class and instance go into the affected or the
    // requested elements; a null instance leaves that element out.
    auto request = [](unsigned short field, unsigned short classElement, const char* sopClass,
                      unsigned short instanceElement, const char* instance) {
        DICOMCommandObject command(TCEndian::LittleEndian);
        CServiceCommand::PutUID(command, classElement, sopClass);
        CServiceCommand::PutUS(command, 0x0100, field);
        CServiceCommand::PutUS(command, 0x0110, 1);
        CServiceCommand::PutUS(command, 0x0800, 0x0101);
        if (instance)
            CServiceCommand::PutUID(command, instanceElement, instance);
        return command;
    };
    DICOMDataObject data(TCEndian::LittleEndian);
    struct Case {
        const char* name;
        std::function<int()> read;
    } cases[] = {
        {"film session reader given a film box N-SET",
         [&] {
             return filmSession.Read(association, request(0x0120, 0x0003, kFilmBox, 0x1001, "1.2"), data);
         }},
        {"N-CREATE without (0000,1000)",
         [&] {
             return filmSession.ReadCreate(association, request(0x0140, 0x0002, kSession, 0x1000, nullptr),
                                           data);
         }},
        {"N-SET of the class with an over-long class UID",
         [&] {
             // The session class has 21 characters, so with the dot and 60 digits this makes 82,
             // over the limit of 64 for a UID. It begins with the right class, so a comparison
             // that cut it short or looked only at the beginning would wrongly accept it.
             const std::string longer = std::string(kSession) + "." + std::string(60, '1');
             return filmSession.ReadSet(association, request(0x0120, 0x0003, longer.c_str(), 0x1001, "1.2"),
                                        data);
         }},
        {"event report for another printer instance",
         [&] {
             // The class is the printer's, and only the instance 9.9 differs from the expected
             // one, so the refusal must come from comparing instances.
             return printer.ReadEventReport(association, request(0x0100, 0x0002, kPrinter, 0x1000, "9.9"),
                                            data, Uid(kPrinterInstance));
         }},
        {"N-GET of the printer class sent as a film session",
         [&] {
             // The reverse of the case before: the instance is the printer's own and only the
             // class is wrong.
             return printer.ReadGet(association, request(0x0110, 0x0003, kSession, 0x1001, kPrinterInstance));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so that a code left by an earlier one cannot be mistaken for a
        // send by this reader. A result of 0 with the code untouched means it refused before
        // sending anything.
        association.SetResultCode(TCNoError);
        EXPECT_EQ(c.read(), 0);
        EXPECT_EQ(association.GetResultCode(), TCNoError);
    }
}

} // namespace
