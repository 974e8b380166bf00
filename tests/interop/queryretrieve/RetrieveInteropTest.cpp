// The retrieve service class and its C-STORE sub-operations: our provider answering dcmtk's movescu with
// storescp as destination, the provider's outcomes through our requester and destinations of our own,
// and our requester against dcmqrscp.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/foundation/TCTrace.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tests/interop/dimse/DcmtkPeer.h"
#include "tests/interop/queryretrieve/QueryRetrievePeers.h"
#include "tests/interop/queryretrieve/QueryRetrieveSupport.h"
#include "tests/support/ShellCommand.h"

namespace {

using namespace qr_support;

const std::string kFiles = PydicomFiles();
const char* const kStudyRootMove = "1.2.840.10008.5.1.4.1.2.2.2";
const std::string kMRStudy = "1.3.6.1.4.1.5962.1.2.4.20040826185059.5457";
const std::string kCTInstance = "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322";
const std::string kMRInstance = "1.3.6.1.4.1.5962.1.1.4.1.1.20040826185059.5457";
const std::string kJPEGInstance = "1.2.276.0.7230010.3.1.4.8323329.15150.1506363677.126194";
const std::string kRLEInstance = "1.2.826.0.1.3680043.8.498.49043964482360854182530167603505525116";
const std::string kJPEGLossyInstance = "1.3.6.1.4.1.5962.1.1.8.1.5.20040826185059.5457";

class RetrieveInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
    // One store shared by the tests that need no image set of their own. Images() also takes SOP
    // Class UIDs from it, even when the retrieve under test works from another store.
    static const RecordStore& Store() { return PydicomStore(); }
    // Matches naming the images, in order (an instance may come twice).
    static std::function<int(DICOMDataObject&, RWTPtrOrderedVector<DICOMDataObject>&)>
    Images(std::vector<std::string> instances) {
        // The list is captured by value because the hook runs long after Images() has returned.
        // The identifier is ignored, so the matches are the same whatever study the request names.
        return [instances](DICOMDataObject&, RWTPtrOrderedVector<DICOMDataObject>& matches) {
            for (const std::string& instance : instances) {
                DICOMDataObject* match = new DICOMDataObject(TCEndian::LittleEndian);
                // An instance that is not in the shared store still becomes a match, with an empty
                // SOP Class UID.
                const Record* record = Store().ByInstance(instance);
                Fill(*match, {{0x0008, 0x0016, record ? Value(*record->attributes, 0x0008, 0x0016) : ""},
                              {0x0008, 0x0018, instance}});
                matches.append(match);
            }
            return 1;
        };
    }
};

// One C-MOVE through our requester against our provider; the provider's outcome and the events.
struct MoveRun {
    // What client.Write returned. It stays 0 when Move() writes the request by hand, which is also
    // the value expected there because that request fails.
    int result = 0;
    std::vector<ClientEvent> events;
    // The first record that the provider wrote, or a default one if none appeared before Move()
    // stopped waiting.
    Served served;
};

// Associates with a fresh provider, requests the MR study at STUDY level and collects both sides
// of the outcome. With withDestination false it bypasses client.Write, which always receives a
// title, and sends an altered command itself. keepObjects and abortAfterPending are passed
// straight on to the client.
MoveRun Move(StoreRetrieve<StudyRootRetrieve>& retrieve, const char* destination, bool withDestination = true,
             bool keepObjects = true, int abortAfterPending = 0) {
    MoveRun run;
    // Declared outside the block below because the acceptor's lambda holds references to both this
    // vector and its lock, so they must outlive the acceptor. The vector is read without the lock
    // only after that block has ended.
    std::vector<Served> served;
    std::mutex servedLock;
    {
        ThreadedAcceptor provider(
            [&](PDU_Service& association) { ServeCommands(association, {}, &retrieve, &served, &servedLock); });
        PDU_Service association(SocketDULStreamFactory::GetInstance());
        EXPECT_TRUE(Associate(association, provider.PortText(), "MOVESCU", "QRSCP", {kStudyRootMove}));
        DICOMDataObject identifier(TCEndian::LittleEndian);
        Fill(identifier, {{0x0008, 0x0052, "STUDY"}, {0x0020, 0x000D, kMRStudy}});
        RetrieveClient<StudyRootRetrieve> client;
        client.keepObjects = keepObjects;
        client.abortAfterPending = abortAfterPending;
        if (withDestination) {
            run.result = client.Write(association, identifier, AETitle(destination));
        } else {
            // A request without Move Destination (0000,0600).
            DICOMCommandObject command(TCEndian::LittleEndian);
            client.CMoveRQ::BuildCommand(command, AETitle(destination));
            // RemoveVR hands the detached element back to the caller, so it is deleted here. The
            // command is otherwise complete, which makes the absent destination the one thing the
            // provider can object to.
            delete command.RemoveVR(0x0000, 0x0600);
            association.Write(command, UID(kStudyRootMove), 0);
            association.Write(identifier, UID(kStudyRootMove), 1);
            DICOMCommandObject response(TCEndian::LittleEndian);
            DICOMDataObject responseIdentifier(TCEndian::LittleEndian);
            // One response is read, since a refusal is expected to be final. It is recorded by
            // hand under event code 5, which ProviderOutcomes accepts as a final response
            // alongside 7.
            if (association.Read(response) && client.CMoveRSP::Read(response, association, responseIdentifier))
                QueryClient<StudyRootQuery>::Record(client.events, response, responseIdentifier, 5);
        }
        // The client goes out of scope with this block, so its events are moved out first.
        run.events = std::move(client.events);
        association.Close();
        // The requester can have its final response before the provider has stored its Served
        // record. Polling 500 times at 10 ms gives the provider about five seconds to do so.
        for (int wait = 0; wait < 500; ++wait) {
            std::lock_guard<std::mutex> hold(servedLock);
            if (!served.empty())
                break;
            usleep(10000);
        }
    }
    if (!served.empty())
        run.served = served[0];
    return run;
}

// Reads a 16-bit sub-operation counter from the response command: 0x1020 remaining, 0x1021
// completed, 0x1022 failed, 0x1023 warning. The starting value 0xFFFF keeps a counter that was not
// read from passing for a real zero. The event must still hold its response object, so this does
// not suit a run made with keepObjects false.
unsigned short Count(const ClientEvent& event, unsigned short element) {
    unsigned short value = 0xFFFF;
    event.response->GetUINT16(0x0000, element, value);
    return value;
}

// No queryHook is set, so the study key alone has to select the single MR image from the store.
// Success is checked three ways: movescu's view of the final response, the number of files
// received and their content.
TEST_F(RetrieveInterop, MovescuToStorescpThroughOurProvider) {
    dimse_interop::Storescp destination({"+B"});
    ASSERT_TRUE(destination.Started());
    StoreRetrieve<StudyRootRetrieve> retrieve(&Store());
    // The key must equal the title given to movescu with -aem, because the provider finds the host
    // and port through it.
    retrieve.destinations["STORESCP"] = {"127.0.0.1", destination.Port(), "QRSCP"};
    ThreadedAcceptor provider([&](PDU_Service& association) { ServeCommands(association, {}, &retrieve); });
    const auto run = test_support::RunCommand("movescu -d -S -aet MOVESCU -aec QRSCP -aem STORESCP -k "
                                              "QueryRetrieveLevel=STUDY -k StudyInstanceUID=" + kMRStudy +
                                              " 127.0.0.1 " + provider.PortText() + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    // movescu's dump of the final response.
    const size_t final = run.output.find("Received Final Move Response");
    ASSERT_NE(final, std::string::npos) << run.output;
    // Searching from the final response onwards keeps the counters printed for earlier pending
    // responses from satisfying the checks.
    const std::string tail = run.output.substr(final);
    EXPECT_NE(tail.find("DIMSE Status                  : 0x0000: Success"), std::string::npos) << tail;
    EXPECT_NE(tail.find("Completed Suboperations       : 1"), std::string::npos) << tail;
    const std::vector<std::string> files = destination.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(dimse_interop::Normalised(dimse_interop::DumpOfDataSet(files[0]), true),
              dimse_interop::Normalised(dimse_interop::DumpOfDataSet(kFiles + "MR_small.dcm"), true));
    // Stricter than the dump comparison, as the encoded bytes must match too. Trailing padding is
    // removed from the source side alone, so the received data set must have arrived without it.
    EXPECT_TRUE(dimse_interop::DataSetBytes(dimse_interop::ReadFile(files[0])) ==
                dimse_interop::WithoutTrailingPadding(dimse_interop::DataSetBytes(dimse_interop::ReadFile(kFiles + "MR_small.dcm"))));
}

// movescu asks our provider, whose decompression hook does not decode, to move one JPEG image and three
// uncompressed ones to storescp, which takes only uncompressed syntaxes (+x=). The JPEG image is refused
// before its request leaves: a failed sub-operation, named in the provider's report and in the Failed SOP
// Instance UID List; the three others go over the same second association, which is released at the end.
TEST_F(RetrieveInterop, AnImageTheDestinationCannotTakeFailsAloneAndTheMoveGoesOn) {
    dimse_interop::Storescp destination({"+x="}, true);
    ASSERT_TRUE(destination.Started());
    RecordStore store;
    for (const char* name : {"SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_small_odd.dcm", "SC_ybr_full_422_uncompressed.dcm",
                             "SC_rgb_jpeg_dcmd.dcm"})
        store.AddFile(kFiles + name);
    // Stops the test if a file was not taken into the store, since the counts of three completed
    // and one failed below depend on all four.
    ASSERT_EQ(store.records.size(), 4u);
    StoreRetrieve<StudyRootRetrieve> retrieve(&store);
    retrieve.decodes = false;
    retrieve.destinations["STORESCP"] = {"127.0.0.1", destination.Port(), "QRSCP"};
    // Images() would look the SOP classes up in the shared store, so this hook builds its matches
    // from the local one. It holds the store by reference, which works because the store outlives
    // the provider.
    retrieve.queryHook = [&store](DICOMDataObject&, RWTPtrOrderedVector<DICOMDataObject>& matches) {
        for (const Record& record : store.records) {
            DICOMDataObject* match = new DICOMDataObject(TCEndian::LittleEndian);
            Fill(*match, {{0x0008, 0x0016, Value(*record.attributes, 0x0008, 0x0016)},
                          {0x0008, 0x0018, Value(*record.attributes, 0x0008, 0x0018)}});
            matches.append(match);
        }
        return 1;
    };
    // Declared outside the block so that the output survives it. The provider is gone before the
    // retrieve's reports and the destination's log are examined.
    test_support::CommandResult run;
    {
        ThreadedAcceptor provider([&](PDU_Service& association) { ServeCommands(association, {}, &retrieve); });
        // Study 1.2.3 belongs to none of the images on purpose: the hook ignores the identifier
        // and offers all four.
        run = test_support::RunCommand("movescu -d -S -aet MOVESCU -aec QRSCP -aem STORESCP -k "
                                       "QueryRetrieveLevel=STUDY -k StudyInstanceUID=1.2.3 127.0.0.1 " +
                                       provider.PortText() + " 2>&1");
    }
    const size_t final = run.output.find("Received Final Move Response");
    ASSERT_NE(final, std::string::npos) << run.output;
    const std::string tail = run.output.substr(final);
    // 0xB000 is the warning status for a move that finished with some failures. The counters must
    // account for all four images, 3 completed plus 1 failed.
    EXPECT_NE(tail.find("DIMSE Status                  : 0xb000"), std::string::npos) << tail;
    EXPECT_NE(tail.find("Completed Suboperations       : 3"), std::string::npos) << tail;
    EXPECT_NE(tail.find("Failed Suboperations          : 1"), std::string::npos) << tail;
    EXPECT_NE(tail.find("(0008,0058) UI [" + kJPEGInstance + "]"), std::string::npos) << tail;
    EXPECT_EQ(destination.Files().size(), 3u);
    std::vector<std::string> texts;
    for (const Progress& report : retrieve.Reports(StandardRetrieve::SubOperationFailed))
        texts.push_back(report.text);
    // Comparing the whole list proves two things at once: exactly one sub-operation failed, and it
    // failed for this local reason and not through a status from storescp.
    EXPECT_EQ(texts, std::vector<std::string>{"Pixel data cannot travel on the accepted presentation context: Can't "
                                              "send encapsulated pixel data using non-encapsulated syntax"});
    EXPECT_EQ(retrieve.Reports(StandardRetrieve::SubOperationCompleted).size(), 3u);
    // One association brought the three images, and was released, not aborted.
    EXPECT_EQ(destination.Logged("Association Acknowledged"), 1u) << dimse_interop::ReadFile(destination.LogPath());
    EXPECT_EQ(destination.Logged("Received Store Request"), 3u);
    EXPECT_EQ(destination.Logged("Association Release"), 1u);
    EXPECT_EQ(destination.Logged("Association Aborted"), 0u);
}

// A matching that fails but names a pending status: movescu gets the failure as the final response at once,
// never a pending one after which nothing comes.
TEST_F(RetrieveInterop, MovescuGetsAFailingQuerysFailureAtOnce) {
    // Both values are pending statuses in the query service, telling a requester that more
    // responses follow. Passed on unchanged in a failure, either would leave movescu waiting.
    for (const unsigned short hookStatus : {0xFF00, 0xFF01}) {
        SCOPED_TRACE(hookStatus == 0xFF00 ? "0xFF00" : "0xFF01");
        StoreRetrieve<StudyRootRetrieve> retrieve(&Store());
        // The title is listed so that the unknown-destination answer, 0xA801, cannot be what ends
        // the move. No store should be attempted on this port because the query fails first.
        retrieve.destinations["DEST"] = {"127.0.0.1", "1", "QRSCP"};
        retrieve.queryHook = Images({kMRInstance});
        retrieve.failingQueryStatus = hookStatus;
        std::vector<Served> served;
        std::mutex servedLock;
        test_support::CommandResult run;
        {
            ThreadedAcceptor provider([&](PDU_Service& association) {
                ServeCommands(association, {}, &retrieve, &served, &servedLock);
            });
            // The DIMSE time-out only bounds a run that would otherwise wait for ever.
            run = test_support::RunCommand("movescu -d -S -td 5 -aet MOVESCU -aec QRSCP -aem DEST -k "
                                           "QueryRetrieveLevel=STUDY -k StudyInstanceUID=" +
                                           kMRStudy + " 127.0.0.1 " + provider.PortText() + " 2>&1");
        }
        EXPECT_EQ(run.output.find("Pending"), std::string::npos) << run.output;
        const size_t final = run.output.find("Received Final Move Response");
        ASSERT_NE(final, std::string::npos) << run.output;
        const std::string tail = run.output.substr(final);
        EXPECT_NE(tail.find("DIMSE Status                  : 0xc001"), std::string::npos) << tail;
        EXPECT_NE(tail.find("(0000,0902) LO [Query error.]"), std::string::npos) << tail;
        std::lock_guard<std::mutex> hold(servedLock);
        ASSERT_EQ(served.size(), 1u);
        // A result of 1 beside status 0xC001 means that the request was answered, not that the
        // move succeeded. RemainingCountStopsAt65535 shows the opposite case, where the requester
        // has left and the result is 0.
        EXPECT_EQ(served[0].result, 1);
        EXPECT_EQ(served[0].status, 0xC001);
        EXPECT_EQ(retrieve.Reports(StandardRetrieve::QueryFailed).size(), 1u);
    }
}

// The provider's responses for what the destination and the hooks did.
TEST_F(RetrieveInterop, ProviderOutcomes) {
    // One row gives the hook's matches and the statuses with which the destination answers the
    // stores in turn, followed by everything expected from the final response. An empty status
    // list stands for a destination that accepts what it gets.
    struct Case {
        const char* name;
        std::vector<std::string> images;
        std::vector<unsigned short> destinationStatuses;
        const char* destination;
        bool withDestination;
        unsigned short finalStatus;
        const char* finalComment;
        // Parallel lists with one entry per pending response, in order of arrival. For three
        // images that all succeed they are {2, 1, 0} and {1, 2, 3}, so each pair adds up to 3.
        std::vector<unsigned short> pendingRemaining, pendingCompleted;
        unsigned completed, failed;
        // In match order, since the response's list is compared as one joined string.
        std::vector<std::string> failedUIDs;
    };
    // In "the second fails", the first store yields a pending response with 2 remaining and 1
    // completed. The destination then answers 0xA700: no further pending response follows, and the
    // third image is counted as failed with the second, giving 1 completed and 2 failed. When
    // nothing completed, as in "all fail", the final status is 0xC004 instead of 0xB000.
    const Case cases[] = {
        {"three succeed", {kMRInstance, kCTInstance, kMRInstance}, {}, "DEST", true, 0x0000, "", {2, 1, 0}, {1, 2, 3}, 3, 0, {}},
        {"no match", {}, {}, "DEST", true, 0x0000, "", {}, {}, 0, 0, {}},
        {"the second fails", {kMRInstance, kCTInstance, kJPEGInstance}, {0x0000, 0xA700}, "DEST", true, 0xB000,
         "One or more CSTORE sub-operations failed.", {2}, {1}, 1, 2, {kCTInstance, kJPEGInstance}},
        {"all fail", {kMRInstance, kCTInstance}, {0xC000, 0xC000}, "DEST", true, 0xC004,
         "All CSTORE sub-operations failed.", {}, {}, 0, 2, {kMRInstance, kCTInstance}},
        {"0xB007 counts as completed", {kMRInstance}, {0xB007}, "DEST", true, 0x0000, "", {0}, {1}, 1, 0, {}},
        {"no destination", {kMRInstance}, {}, "DEST", false, 0xC003, "Destination for CMOVE not specified in command.",
         {}, {}, 0, 0, {}},
        {"unknown destination", {kMRInstance}, {}, "NOWHERE", true, 0xA801, "Move destination unknown.", {}, {}, 0, 0, {}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        Destination destination(entry.destinationStatuses);
        StoreRetrieve<StudyRootRetrieve> retrieve(&Store());
        retrieve.destinations["DEST"] = {"127.0.0.1", destination.PortText(), "QRSCP"};
        retrieve.queryHook = Images(entry.images);
        const MoveRun run = Move(retrieve, entry.destination, entry.withDestination);
        // The requester reports success for status 0x0000 alone, so a partly completed move with
        // 0xB000 also gives 0.
        EXPECT_EQ(run.result, entry.finalStatus == 0 ? 1 : 0);
        std::vector<unsigned short> remaining, completed;
        const ClientEvent* last = nullptr;
        for (const ClientEvent& event : run.events) {
            // Event 8 is a pending response. Codes 5 and 7 both carry a final one, and the last of
            // them seen is the one checked.
            if (event.event == 8) {
                remaining.push_back(Count(event, 0x1020));
                completed.push_back(Count(event, 0x1021));
            }
            if (event.event == 5 || event.event == 7)
                last = &event;
        }
        EXPECT_EQ(remaining, entry.pendingRemaining);
        EXPECT_EQ(completed, entry.pendingCompleted);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->status, entry.finalStatus);
        EXPECT_EQ(Value(*last->response, 0x0000, 0x0902), entry.finalComment);
        // A move that never started a sub-operation, for want of a match or a usable destination,
        // must leave the counters out of its final response, not send them as zeros.
        const bool counted = entry.completed || entry.failed;
        EXPECT_EQ(last->response->HasAttribute(0x0000, 0x1021), counted);
        // A final response never carries the remaining count, whatever the outcome.
        EXPECT_FALSE(last->response->HasAttribute(0x0000, 0x1020));
        if (counted) {
            EXPECT_EQ(Count(*last, 0x1021), entry.completed);
            EXPECT_EQ(Count(*last, 0x1022), entry.failed);
            // The warning counter stays at zero even in the 0xB007 row, because the provider adds
            // such a store to the completed ones.
            EXPECT_EQ(Count(*last, 0x1023), 0);
        }
        std::string failedList;
        for (const std::string& uid : entry.failedUIDs)
            failedList += (failedList.empty() ? "" : "\\") + uid;
        EXPECT_EQ(Value(*last->identifier, 0x0008, 0x0058), failedList);
        // The provider's own record must agree with what travelled to the requester.
        EXPECT_EQ(run.served.status, entry.finalStatus);
        EXPECT_EQ(run.served.completed, entry.completed);
        EXPECT_EQ(run.served.failed, entry.failed);
    }
}

// The remaining count is a 16-bit element, while 70000 matches leave 69999, 69998 and 69997 after
// the first three. Each must be sent as 65535; cut down to 16 bits, the first would read 4463.
TEST_F(RetrieveInterop, RemainingCountStopsAt65535) {
    StoreRetrieve<StudyRootRetrieve> retrieve(&Store());
    retrieve.destinations["DEST"] = {"127.0.0.1", "1", "QRSCP"};
    // Matches that name no image: each sub-operation fails at once and the C-MOVE goes on.
    retrieve.queryHook = [](DICOMDataObject&, RWTPtrOrderedVector<DICOMDataObject>& matches) {
        for (int i = 0; i < 70000; ++i)
            matches.append(new DICOMDataObject(TCEndian::LittleEndian));
        return 1;
    };
    // The requester leaves after three pending responses; the provider's further responses fail, and it
    // goes through every match without them.
    const MoveRun run = Move(retrieve, "DEST", true, false, 3);
    std::vector<unsigned short> remaining;
    for (const ClientEvent& event : run.events)
        if (event.event == 8)
            remaining.push_back(event.remaining);
    EXPECT_EQ(remaining, (std::vector<unsigned short>{65535, 65535, 65535}));
    // The result is 0 because the requester was no longer there for the responses, although every
    // match was still worked through and counted as failed.
    EXPECT_EQ(run.served.result, 0);
    EXPECT_EQ(run.served.failed, 70000u);
    // One report covers the lost connection; it is not repeated for the tens of thousands of
    // matches that follow.
    EXPECT_EQ(retrieve.Reports(StandardRetrieve::PendingResponseFailed).size(), 1u);
    EXPECT_EQ(retrieve.Reports(StandardRetrieve::SubOperationFailed).size(), 70000u);
}

// The sub-operations: the second association, decompression and the refusals.
TEST_F(RetrieveInterop, SubOperations) {
    // Explicit and implicit VR little endian, the two uncompressed syntaxes that the decoding rows
    // let the destination accept.
    const std::set<std::string> uncompressed{"1.2.840.10008.1.2.1", "1.2.840.10008.1.2"};
    // The syntaxes are those the destination accepts, left empty in rows where the encoding plays
    // no part. arrived and reconstFlags run in parallel, one entry per received image, while
    // associations counts those that reached the destination, so it is 0 when no image could be
    // sent.
    struct Case {
        const char* name;
        std::vector<std::string> images;
        std::set<std::string> syntaxes;
        bool reachable;
        bool dropInstance;
        int associations;
        std::vector<std::string> arrived;
        std::vector<int> reconstFlags; // -1 without the flag
        std::vector<std::string> failureTexts;
        int decompressions;
    };
    const char* noContext = "Unable to find usable presentation context.";
    // Consecutive images of one SOP class share an association, so MR, MR, CT needs two. Where the
    // destination takes just JPEG-LS (1.2.840.10008.1.2.4.80), a baseline JPEG image has no usable
    // context: decoding would not help either, so none is expected. In the last row the match
    // still names its instance and the retrieved header alone lacks it, which is refused before
    // any association.
    const Case cases[] = {
        {"one association per SOP class", {kMRInstance, kMRInstance, kCTInstance}, {}, true, false, 2,
         {kMRInstance, kMRInstance, kCTInstance}, {-1, -1, -1}, {}, 0},
        // The second image's syntax (JPEG extended) is not the first's: the association is requested again
        // with it first, and the destination's refusal leaves the uncompressed context.
        {"JPEG decoded for an uncompressed destination", {kJPEGInstance, kJPEGLossyInstance}, uncompressed, true,
         false, 2, {kJPEGInstance, kJPEGLossyInstance}, {1, 1}, {}, 2},
        {"RLE decoded without the flag", {kRLEInstance}, uncompressed, true, false, 1, {kRLEInstance}, {-1}, {}, 1},
        {"JPEG sent as it is", {kJPEGInstance}, {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.1"}, true, false, 1,
         {kJPEGInstance}, {-1}, {}, 0},
        {"JPEG never labelled JPEG-LS", {kJPEGInstance}, {"1.2.840.10008.1.2.4.80"}, true, false, 0, {}, {},
         {noContext}, 0},
        {"unreachable destination", {kMRInstance, kCTInstance, kMRInstance}, {}, false, false, 0, {}, {},
         {noContext, noContext, noContext}, 0},
        {"header without SOP Instance UID", {kMRInstance}, {}, true, true, 0, {},
         {}, {"Retrieved image file \"header\" is missing SOPInstanceUID or SOPClassUID."}, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        Destination destination({}, entry.syntaxes);
        StoreRetrieve<StudyRootRetrieve> retrieve(&Store());
        // A title of its own for each case: the contexts used with a title are proposed again to it.
        const std::string title = "SUBOPS" + std::to_string(&entry - cases);
        // Port 1 stands in for a destination where nobody listens.
        retrieve.destinations[title] = {"127.0.0.1", entry.reachable ? destination.PortText() : "1", "QRSCP"};
        retrieve.queryHook = Images(entry.images);
        // Takes the SOP Instance UID out of the header as the retrieve reads it, leaving the match
        // and the stored record as they were.
        if (entry.dropInstance)
            retrieve.headerHook = [](DICOMDataObject& header) { delete header.RemoveVR(0x0008, 0x0018); };
        const MoveRun run = Move(retrieve, title.c_str());
        EXPECT_EQ(destination.Associations(), entry.associations);
        // The receiving side fills these items while it serves associations, so the whole walk
        // through them is made under its lock.
        std::lock_guard<std::mutex> hold(destination.Lock());
        std::vector<std::string> arrived;
        std::vector<int> flags;
        for (const Received& item : destination.Items()) {
            arrived.push_back(item.sopInstance);
            flags.push_back(item.hasReconstFlag ? item.reconstFlag : -1);
            EXPECT_TRUE(item.dataSet->HasAttribute(0x7FE0, 0x0010));
            // Applies to the row whose destination accepts both baseline JPEG and explicit little
            // endian. The image must keep its own encoding although an uncompressed context was
            // available too.
            if (entry.syntaxes.count("1.2.840.10008.1.2.4.50")) {
                EXPECT_EQ(item.transferSyntax, "1.2.840.10008.1.2.4.50");
            }
            if (entry.decompressions) {
                const unsigned short rows = item.dataSet->GetUINT16(0x0028, 0x0010);
                const unsigned short columns = item.dataSet->GetUINT16(0x0028, 0x0011);
                const unsigned short samples = item.dataSet->GetUINT16(0x0028, 0x0002);
                const unsigned short bits = item.dataSet->GetUINT16(0x0028, 0x0100);
                // Decoded pixel data has the full frame size, rounded up to an even length as
                // DICOM requires. Nine bytes become (9 + 1) & ~1 = 10, while 8192 stays 8192.
                EXPECT_EQ(item.pixelLength, (rows * columns * samples * (bits / 8) + 1u) & ~1u);
                EXPECT_TRUE(item.transferSyntax == "1.2.840.10008.1.2.1" || item.transferSyntax == "1.2.840.10008.1.2");
            }
        }
        EXPECT_EQ(arrived, entry.arrived);
        EXPECT_EQ(flags, entry.reconstFlags);
        std::vector<std::string> texts;
        for (const Progress& report : retrieve.Reports(StandardRetrieve::SubOperationFailed))
            texts.push_back(report.text);
        EXPECT_EQ(texts, entry.failureTexts);
        EXPECT_EQ(retrieve.Reports(StandardRetrieve::SubOperationCompleted).size(), entry.arrived.size());
        // Counts the decoding done by the hook, so it also proves that an image was not decoded
        // needlessly when it could be sent as it was or not at all.
        EXPECT_EQ(retrieve.decompressions, entry.decompressions);
        // Every sub-operation that failed before it was answered leaves the C-MOVE going: one pending
        // response per image.
        EXPECT_EQ(static_cast<size_t>(std::count_if(run.events.begin(), run.events.end(),
                                                    [](const ClientEvent& e) { return e.event == 8; })),
                  entry.images.size());
    }
}

// A big-endian image arrives with the values of its little-endian twin, and an image
// without pixel data as header and trailing elements; the sub-operations trace what they send.
TEST_F(RetrieveInterop, ImagesOfOtherShapes) {
    dimse_interop::Storescp destination({"+B"});
    ASSERT_TRUE(destination.Started());
    // mkdtemp writes the generated name into this buffer, so it has to be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/qr-shapes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string headerOnly = folder + "/header-only.dcm";
    {
        std::unique_ptr<DICOMDataObject> header = ReadHeader(kFiles + "CT_small.dcm");
        ASSERT_TRUE(header);
        ASSERT_EQ(header->SaveToFile(headerOnly.c_str(), DICOMFileExplicitLittleEndian), 1);
    }
    // The retrieve reads its images from this store, but Images() still looks up the SOP classes
    // in the shared one. That works because both instances are known there as well.
    RecordStore store;
    store.AddFile(kFiles + "MR_small_bigendian.dcm");
    store.AddFile(headerOnly);
    StoreRetrieve<StudyRootRetrieve> retrieve(&store);
    retrieve.destinations["STORESCP"] = {"127.0.0.1", destination.Port(), "QRSCP"};
    retrieve.queryHook = Images({kMRInstance, kCTInstance});
    std::ostringstream trace;
    // The tracer is global and writes into the local stream from here on.
    gTCTracer.On(trace);
    gTCTracer.SetTrace(TCTrace::TCTraceDimsec);
    gTCTracer.SetTrace(TCTrace::TCTraceDimsecDicomObjects);
    const MoveRun run = Move(retrieve, "STORESCP");
    // Switched off before the checks, since a failing ASSERT returns at once and would otherwise
    // leave the global tracer pointing at a stream that no longer exists.
    gTCTracer.Clear();
    gTCTracer.Off();
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.served.completed, 2u);
    const std::vector<std::string> files = destination.Files();
    ASSERT_EQ(files.size(), 2u);
    // Drops the dump line that names the transfer syntax, newline included, because the files
    // compared may be encoded differently while their values must be equal.
    const auto values = [](const std::string& path) {
        std::string dump = dimse_interop::Normalised(dimse_interop::DumpOfDataSet(path), false);
        const size_t syntax = dump.find("# Used TransferSyntax");
        if (syntax != std::string::npos)
            dump.erase(syntax, dump.find('\n', syntax) - syntax + 1);
        return dump;
    };
    for (const std::string& file : files) {
        const std::string dump = values(file);
        // The order of the received files is not relied on: whether a dump has Pixel Data tells
        // the MR image from the header-only CT one.
        if (dump.find("(7fe0,0010)") != std::string::npos) {
            EXPECT_EQ(dump, values(kFiles + "MR_small.dcm"));
        } else {
            EXPECT_EQ(dump, values(headerOnly));
        }
    }
    const std::string traced = trace.str();
    // The last two messages belong to the two shapes, one image with pixel data and one without,
    // so both paths must have been traced.
    EXPECT_NE(traced.find("StandardRetrieve::Read(): CStoreRQ \"Header\" of Dataset Written:"), std::string::npos);
    EXPECT_NE(traced.find("Pixel data immediately follows header"), std::string::npos);
    EXPECT_NE(traced.find("No Pixel data is present"), std::string::npos);
    // The folder goes last because the comparison above still reads the header-only file from it.
    test_support::RunCommand("rm -rf '" + folder + "'");
}

TEST_F(RetrieveInterop, OurRequesterAgainstDcmqrscp) {
    dimse_interop::Storescp destination({"+B"});
    ASSERT_TRUE(destination.Started());
    // storescp has to be running already, since the archive is given its port to resolve the title
    // STORESCP by itself. The archive holds two images, but just the MR one belongs to the
    // requested study, hence the single file expected at the end.
    Dcmqrscp archive({kFiles + "CT_small.dcm", kFiles + "MR_small.dcm"}, {{"STORESCP", destination.Port()}});
    ASSERT_TRUE(archive.Started());
    PDU_Service association(SocketDULStreamFactory::GetInstance());
    ASSERT_TRUE(Associate(association, archive.Port(), "MOVESCU", "QRSCP", {kStudyRootMove}));
    RetrieveClient<StudyRootRetrieve> client;
    DICOMDataObject identifier(TCEndian::LittleEndian);
    Fill(identifier, {{0x0008, 0x0052, "STUDY"}, {0x0020, 0x000D, kMRStudy}});
    EXPECT_EQ(client.Write(association, identifier, AETitle("STORESCP")), 1)
        << TCResult::Describe(association.GetResultCode()).data();
    const std::vector<int> events = client.Events();
    // Guards the access to the second-last element below. Pending responses may come between the
    // opening event 1 and the final response 7, so their number is left open; event 9 closes the
    // sequence.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), 1);
    EXPECT_EQ(events[events.size() - 2], 7);
    EXPECT_EQ(events.back(), 9);
    association.Close();
    const std::vector<std::string> files = destination.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(dimse_interop::Normalised(dimse_interop::DumpOfDataSet(files[0]), false),
              dimse_interop::Normalised(dimse_interop::DumpOfDataSet(kFiles + "MR_small.dcm"), false));
}

} // namespace
