// The query service class: our provider answering dcmtk's findscu, the provider's outcomes through our
// requester, and our requester against dcmtk's dcmqrscp and wlmscpfs.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tagcore/tests/ObjectTestSupport.h"
#include "tests/interop/dimse/DcmtkPeer.h"
#include "tests/interop/queryretrieve/QueryRetrieveSupport.h"
#include "tests/interop/queryretrieve/QueryRetrievePeers.h"
#include "tests/support/ShellCommand.h"

namespace {

using namespace qr_support;

const std::string kFiles = PydicomFiles();
const char* const kStudyRootFind = "1.2.840.10008.5.1.4.1.2.2.1";
const char* const kPatientRootFind = "1.2.840.10008.5.1.4.1.2.1.1";
const char* const kWorklistFind = "1.2.840.10008.5.1.4.31";
const std::string kMRStudy = "1.3.6.1.4.1.5962.1.2.4.20040826185059.5457";
const std::string kSCStudy = "1.2.826.0.1.3680043.8.498.12406831542731051035295345080039845114";

// The dictionaries are loaded once, before the first test of the suite runs. Store() hands out a
// record store that is built on its first use and then shared as read-only, so no test can leave
// changed records behind for the next one.
class QueryInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
    static const RecordStore& Store() { return PydicomStore(); }
};

// The values of one tag in findscu's extracted responses (rsp*.dcm in the folder), sorted.
std::vector<std::string> ResponseValues(const std::string& folder, const std::string& tag) {
    // With no response file the shell leaves the pattern rsp*.dcm as it stands and runs the loop
    // once with that name; the -f test drops it, so an empty folder gives an empty listing. The
    // printed lines all begin with the same tag, so sort orders them by value and the order of the
    // responses does not matter.
    const std::string listing = test_support::RunCommand("for f in '" + folder + "'/rsp*.dcm; do [ -f \"$f\" ] && "
                                                         "dcmdump -q +P " + tag + " \"$f\"; done | sort").output;
    std::vector<std::string> values;
    size_t start = 0;
    // dcmdump prints a value between brackets. For "[1CT1]" the substring starts one past the
    // opening bracket and is end - start - 1 = 4 characters long. The search then goes on from the
    // closing bracket, which leads to the next line. An element without a value is printed without
    // brackets and so adds nothing to the list.
    while ((start = listing.find('[', start)) != std::string::npos) {
        const size_t end = listing.find(']', start);
        values.push_back(listing.substr(start + 1, end - start - 1));
        start = end;
    }
    return values;
}

// Each case starts findscu as a process of its own against one provider that serves both query
// models. The -S or -P option decides the SOP class findscu asks for, and ServeCommands picks
// studyRoot or patientRoot by that class. The test checks both ends: the files findscu wrote, and
// the outcomes the provider kept.
TEST_F(QueryInterop, FindscuGetsOurProvidersMatches) {
    // The queries, the outcome list and its lock are declared before the acceptor because its
    // threads use them by reference. Locals are destroyed in reverse order, so the acceptor joins
    // its threads while these objects still exist.
    StoreQuery<StudyRootQuery> studyRoot(&Store());
    StoreQuery<PatientRootQuery> patientRoot(&Store());
    std::vector<Served> served;
    std::mutex servedLock;
    ThreadedAcceptor provider([&](PDU_Service& association) {
        ServeCommands(association, {&studyRoot, &patientRoot}, nullptr, &served, &servedLock);
    });
    struct Case {
        const char* model;
        std::vector<std::string> keys;
        const char* answeredTag;
        std::vector<std::string> expected;
    };
    // The expected lists are in ascending order, since ResponseValues returns sorted values. In
    // "?MR1" the question mark takes the 4 of 4MR1, and CompressedSamples* reaches three patients.
    // The NOBODY case expects an empty list together with a normal exit: no match is a success,
    // not an error. Each case needs at least two keys, because keys[1] names it in the trace.
    const Case cases[] = {
        {"-S", {"QueryRetrieveLevel=STUDY", "PatientID=4MR1", "StudyInstanceUID"}, "0020,000d", {kMRStudy}},
        {"-S", {"QueryRetrieveLevel=STUDY", "PatientID=ID1", "StudyInstanceUID"}, "0020,000d", {kSCStudy}},
        {"-S", {"QueryRetrieveLevel=STUDY", "PatientID=NOBODY", "StudyInstanceUID"}, "0020,000d", {}},
        {"-S", {"QueryRetrieveLevel=SERIES", "StudyInstanceUID=" + kSCStudy, "SeriesInstanceUID", "Modality"},
         "0008,0060", {"OT"}},
        {"-P", {"QueryRetrieveLevel=PATIENT", "PatientName=CompressedSamples*", "PatientID"}, "0010,0020",
         {"1CT1", "4MR1", "8NM1"}},
        {"-P", {"QueryRetrieveLevel=PATIENT", "PatientID=?MR1", "PatientName"}, "0010,0010",
         {"CompressedSamples^MR1"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.keys[1]);
        // mkdtemp overwrites the X characters in place, so the pattern is a writable array made
        // anew for each case. A folder per case keeps the response files of one run out of the
        // values counted for the next.
        char pattern[] = "/tmp/qr-findscu-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        std::string command = std::string("findscu ") + entry.model + " -aet FINDSCU -aec QRSCP -X -od '" + folder + "'";
        // The single quotes keep the shell from expanding * and ? in a key, so that the wild cards
        // reach the provider as written.
        for (const std::string& key : entry.keys)
            command += " -k '" + key + "'";
        command += " 127.0.0.1 " + provider.PortText() + " 2>&1";
        const auto run = test_support::RunCommand(command);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(ResponseValues(folder, entry.answeredTag), entry.expected) << run.output;
        test_support::RunCommand("rm -rf '" + folder + "'");
    }
    // The outcomes are written on the acceptor's threads, hence the lock. The findscu runs follow
    // one another, so served[i] belongs to cases[i] and the match counts can be compared by index.
    std::lock_guard<std::mutex> hold(servedLock);
    ASSERT_EQ(served.size(), std::size(cases));
    for (size_t i = 0; i < served.size(); ++i) {
        EXPECT_EQ(served[i].result, 1);
        EXPECT_EQ(served[i].status, 0x0000);
        EXPECT_EQ(served[i].matches, cases[i].expected.size());
    }
    // These are the model numbers the base classes pass to DoQuery: 2 for study root and 1 for
    // patient root. They show that each request reached the object of its own SOP class.
    EXPECT_EQ(studyRoot.lastModel, 2);
    EXPECT_EQ(patientRoot.lastModel, 1);
}

// A hook that fails but names a pending status: findscu gets the failure at once (never a pending
// response without a match, which it would wait after until its time-out).
TEST_F(QueryInterop, FindscuGetsAFailingHooksFailureAtOnce) {
    struct Case {
        unsigned short hookStatus;
        const char* hookComment;
        const char* answered; // in findscu's dump of the response
    };
    // An empty hook comment is answered with the provider's own text "Query error.", while "index
    // busy" is passed on as given. In both cases the pending status of the hook is replaced by
    // 0xC001.
    const Case cases[] = {
        {0xFF00, "", "Query error."},
        {0xFF01, "index busy", "index busy"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.hookStatus == 0xFF00 ? "0xFF00" : "0xFF01");
        auto hook = [&](DICOMDataObject&, int, const RWCString&,
                        RWTPtrOrderedVector<DICOMDataObject>& matches, unsigned short& status,
                        RWCString& comment, RWTValOrderedVector<MAttributeTag>&) {
            // The hook lists a match and still returns 0. This checks that a failing hook's
            // matches are held back: a single pending response would show up in findscu's output.
            DICOMDataObject* match = new DICOMDataObject(TCEndian::LittleEndian);
            Fill(*match, {{0x0010, 0x0020, "P1"}});
            matches.append(match);
            status = entry.hookStatus;
            comment = entry.hookComment;
            return 0;
        };
        // The store may be null here because DoQuery returns through the hook before it touches
        // the store.
        StoreQuery<StudyRootQuery> query(nullptr, hook);
        std::vector<Served> served;
        std::mutex servedLock;
        test_support::CommandResult run;
        {
            // The acceptor lives in this inner block so that its destructor joins the serving
            // thread before anything is checked. After the block the outcome is complete and no
            // waiting is needed; run is declared outside to outlive it.
            ThreadedAcceptor provider([&](PDU_Service& association) {
                ServeCommands(association, {&query}, nullptr, &served, &servedLock);
            });
            // The DIMSE time-out only bounds a run that would otherwise wait for ever.
            run = test_support::RunCommand(
                "findscu -d -S -td 5 -aet FINDSCU -aec QRSCP -k QueryRetrieveLevel=STUDY "
                "-k StudyInstanceUID 127.0.0.1 " +
                provider.PortText() + " 2>&1");
        }
        EXPECT_EQ(run.output.find("Pending"), std::string::npos) << run.output;
        // The checks below look only at the output from the final response on. Earlier parts of
        // the debug output, such as the dump of the request, therefore cannot satisfy them by
        // chance.
        const size_t final = run.output.find("Received Final Find Response");
        ASSERT_NE(final, std::string::npos) << run.output;
        const std::string tail = run.output.substr(final);
        EXPECT_NE(tail.find("DIMSE Status                  : 0xc001"), std::string::npos) << tail;
        EXPECT_NE(tail.find(std::string("(0000,0902) LO [") + entry.answered + "]"), std::string::npos)
            << tail;
        std::lock_guard<std::mutex> hold(servedLock);
        ASSERT_EQ(served.size(), 1u);
        // The result is 1 although the query failed: the failure was answered properly, so the
        // exchange itself succeeded and only the status carries the error.
        EXPECT_EQ(served[0].result, 1);
        EXPECT_EQ(served[0].status, 0xC001);
        EXPECT_STREQ(served[0].comment.data(), entry.answered);
    }
}

// The provider's answers for what its hook did, read by our requester.
TEST_F(QueryInterop, ProviderOutcomesThroughOurRequester) {
    struct Case {
        const char* name;
        int hookResult;
        unsigned short hookStatus;
        const char* hookComment;
        int matches;
        int emptyAt; // an empty entry at this place, -1 for none
        std::vector<int> events;
        std::vector<unsigned short> statuses; // of the responses, in order
        std::vector<std::string> comments;
        unsigned short servedStatus;
        int servedResult;
    };
    // The table pairs event 8 with status 0xFF00, 6 with 0xFF01, 7 with the final 0x0000 and 5
    // with a failure; 1 opens and 9 closes every run. A hook status of 0xB000 goes out as 0xFF00
    // with the comment on each of the two matches, and the final response has no comment. A
    // failing hook without a status gets 0xC001, while 0xA700 is kept.
    const Case cases[] = {
        {"no match", 1, 0, "", 0, -1, {1, 7, 9}, {0x0000}, {""}, 0x0000, 1},
        {"0xFF01 three times", 1, 0xFF01, "", 3, -1, {1, 6, 6, 6, 7, 9}, {0xFF01, 0xFF01, 0xFF01, 0x0000},
         {"", "", "", ""}, 0x0000, 1},
        {"0xB000 with a comment", 1, 0xB000, "optional keys ignored", 2, -1, {1, 8, 8, 7, 9},
         {0xFF00, 0xFF00, 0x0000}, {"optional keys ignored", "optional keys ignored", ""}, 0x0000, 1},
        {"failing hook", 0, 0, "", 2, -1, {1, 5, 9}, {0xC001}, {"Query error."}, 0xC001, 1},
        {"failing hook with its status", 0, 0xA700, "out of memory", 0, -1, {1, 5, 9}, {0xA700}, {"out of memory"},
         0xA700, 1},
        {"empty entry", 1, 0, "", 3, 1, {1, 8, 5, 9}, {0xFF00, 0xC002},
         {"", "Internal program error at CFind service provider."}, 0xC002, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto hook = [&](DICOMDataObject&, int, const RWCString&, RWTPtrOrderedVector<DICOMDataObject>& matches,
                        unsigned short& status, RWCString& comment, RWTValOrderedVector<MAttributeTag>&) {
            for (int i = 0; i < entry.matches; ++i) {
                DICOMDataObject* match = nullptr;
                // With emptyAt 1 of three matches, a null entry stands between two good ones: the
                // first goes out as a pending response, then the provider ends with 0xC002 and
                // never sends the third. The value -1 equals no index, so those cases list only
                // real matches.
                if (i != entry.emptyAt) {
                    match = new DICOMDataObject(TCEndian::LittleEndian);
                    Fill(*match, {{0x0010, 0x0020, "P" + std::to_string(i)}});
                }
                matches.append(match);
            }
            status = entry.hookStatus;
            comment = entry.hookComment;
            return entry.hookResult;
        };
        StoreQuery<StudyRootQuery> query(nullptr, hook);
        std::vector<Served> served;
        std::mutex servedLock;
        ThreadedAcceptor provider(
            [&](PDU_Service& association) { ServeCommands(association, {&query}, nullptr, &served, &servedLock); });
        {
            PDU_Service association(SocketDULStreamFactory::GetInstance());
            ASSERT_TRUE(Associate(association, provider.PortText(), "FINDSCU", "QRSCP", {kStudyRootFind}));
            QueryClient<StudyRootQuery> client;
            DICOMDataObject identifier(TCEndian::LittleEndian);
            Fill(identifier, {{0x0008, 0x0052, "PATIENT"}, {0x0010, 0x0020, ""}});
            // The last event but one tells how the query ended. In {1, 6, 6, 6, 7, 9} it is 7 and
            // Write must return 1; in {1, 5, 9} it is 5 and Write must return 0.
            EXPECT_EQ(client.Write(association, identifier), entry.events[entry.events.size() - 2] == 7 ? 1 : 0);
            EXPECT_EQ(client.Events(), entry.events);
            std::vector<unsigned short> statuses;
            std::vector<std::string> comments;
            for (const ClientEvent& event : client.events) {
                // Events 1 and 9 frame the exchange and are left out, so the collected statuses
                // have two entries fewer than the events.
                if (event.event >= 5 && event.event <= 8) {
                    statuses.push_back(event.status);
                    comments.push_back(Value(*event.response, 0x0000, 0x0902));
                    // Only the pending events 6 and 8 may bring an identifier; success and failure
                    // must come with an empty one.
                    const bool pending = event.event == 6 || event.event == 8;
                    EXPECT_EQ(event.identifier->IsEmpty(), !pending);
                    // Value gives an empty string both for a missing element and for an empty one.
                    // This check tells them apart: without a comment the element must be absent,
                    // not sent empty.
                    EXPECT_EQ(event.response->HasAttribute(0x0000, 0x0902), !comments.back().empty());
                }
            }
            EXPECT_EQ(statuses, entry.statuses);
            EXPECT_EQ(comments, entry.comments);
            association.Close();
        }
        // The provider has ended the association's command loop once the peer released it.
        for (int wait = 0; wait < 200; ++wait) {
            std::lock_guard<std::mutex> hold(servedLock);
            if (!served.empty())
                break;
            usleep(10000);
        }
        std::lock_guard<std::mutex> hold(servedLock);
        ASSERT_FALSE(served.empty());
        EXPECT_EQ(served[0].status, entry.servedStatus);
        EXPECT_EQ(served[0].result, entry.servedResult);
        // A failing hook must be counted with 0 matches although it listed two. The count is of
        // listed matches, not of sent ones: the case with the empty entry expects 3 even though
        // one pending response went out.
        EXPECT_EQ(served[0].matches, static_cast<unsigned>(entry.hookResult ? entry.matches : 0));
    }
}

// Here the archive is the independent side: it indexes copies of three files, and our requester
// must find them by both query models. The list of move destinations is empty because nothing is
// retrieved.
TEST_F(QueryInterop, OurRequesterAgainstDcmqrscp) {
    Dcmqrscp archive({kFiles + "CT_small.dcm", kFiles + "MR_small.dcm", kFiles + "SC_rgb_jpeg_dcmtk.dcm"}, {});
    ASSERT_TRUE(archive.Started());
    struct Case {
        const char* sopClass;
        std::vector<std::tuple<unsigned short, unsigned short, std::string>> keys;
        unsigned short answeredGroup, answeredElement;
        std::vector<std::string> expected;
    };
    // The first two cases each name one patient and expect one answer. The third uses the wild
    // card * and must bring the studies of all three files, listed in ascending text order to
    // match the sorted answers.
    const Case cases[] = {
        {kStudyRootFind, {{0x0008, 0x0052, "STUDY"}, {0x0010, 0x0020, "4MR1"}, {0x0020, 0x000D, ""}}, 0x0020, 0x000D,
         {kMRStudy}},
        {kPatientRootFind, {{0x0008, 0x0052, "PATIENT"}, {0x0010, 0x0010, ""}, {0x0010, 0x0020, "1CT1"}}, 0x0010,
         0x0010, {"CompressedSamples^CT1"}},
        {kStudyRootFind, {{0x0008, 0x0052, "STUDY"}, {0x0010, 0x0020, "*"}, {0x0020, 0x000D, ""}}, 0x0020, 0x000D,
         {"1.2.826.0.1.3680043.8.498.12406831542731051035295345080039845114",
          "1.3.6.1.4.1.5962.1.2.1.20040119072730.12322", kMRStudy}},
    };
    for (const Case& entry : cases) {
        // Each case opens a new association that proposes only its own SOP class, so a query
        // cannot run over a context left from another case.
        PDU_Service association(SocketDULStreamFactory::GetInstance());
        ASSERT_TRUE(Associate(association, archive.Port(), "FINDSCU", "QRSCP", {entry.sopClass}));
        DICOMDataObject identifier(TCEndian::LittleEndian);
        Fill(identifier, entry.keys);
        int result = 0;
        std::vector<int> events;
        std::vector<std::string> values;
        // The model is a template argument and has to be fixed when compiling, hence two branches
        // with the same steps. Wrapping one side in std::string makes this a comparison of text
        // rather than of pointers.
        if (std::string(entry.sopClass) == kStudyRootFind) {
            QueryClient<StudyRootQuery> client;
            result = client.Write(association, identifier);
            events = client.Events();
            for (const ClientEvent& event : client.events)
                if (event.event == 8)
                    values.push_back(Value(*event.identifier, entry.answeredGroup, entry.answeredElement));
        } else {
            QueryClient<PatientRootQuery> client;
            result = client.Write(association, identifier);
            events = client.Events();
            for (const ClientEvent& event : client.events)
                if (event.event == 8)
                    values.push_back(Value(*event.identifier, entry.answeredGroup, entry.answeredElement));
        }
        EXPECT_EQ(result, 1) << TCResult::Describe(association.GetResultCode()).data();
        // One event 8 is expected for each answer, so the wild card case gives {1, 8, 8, 8, 7, 9}.
        std::vector<int> expectedEvents{1};
        expectedEvents.insert(expectedEvents.end(), entry.expected.size(), 8);
        expectedEvents.push_back(7);
        expectedEvents.push_back(9);
        EXPECT_EQ(events, expectedEvents);
        // The archive may answer in any order, so the values are sorted before they are compared
        // with the ascending expected list.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, entry.expected);
        association.Close();
    }
}

// The title WLMSCP appears twice on purpose: wlmscpfs looks for entries in the folder named after
// the called title, so the folder made by the peer and the title given to Associate must agree.
TEST_F(QueryInterop, OurWorklistRequesterAgainstWlmscpfs) {
    // wlmscpfs takes only complete entries (the requested procedure and one scheduled step).
    Wlmscpfs worklist("WLMSCP",
                      "(0008,0005) CS [ISO_IR 100]\n(0008,0050) SH [ACC1]\n(0008,0090) PN [Referrer]\n"
                      "(0010,0010) PN [Worklist^Mamma]\n(0010,0020) LO [WL1]\n(0010,0030) DA [19600101]\n"
                      "(0010,0040) CS [F]\n(0020,000d) UI [1.2.826.0.1.3680043.2.1143.1]\n"
                      "(0032,1032) PN [Requester]\n(0032,1060) LO [Screening]\n"
                      "(0040,0100) SQ (Sequence with undefined length #=1)\n"
                      "(fffe,e000) na (Item with undefined length #=4)\n(0008,0060) CS [MG]\n"
                      "(0040,0001) AE [MAMMO1]\n(0040,0002) DA [20261217]\n(0040,0003) TM [0900]\n"
                      "(0040,0006) PN [Performer]\n(0040,0007) LO [Mammo screening]\n(0040,0009) SH [SPS1]\n"
                      "(0040,0010) SH [STATION1]\n(0040,0011) SH [ROOM1]\n"
                      "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n"
                      "(0040,1001) SH [RP1]\n(0040,1003) SH [LOW]\n");
    ASSERT_TRUE(worklist.Started());
    PDU_Service association(SocketDULStreamFactory::GetInstance());
    ASSERT_TRUE(Associate(association, worklist.Port(), "MODALITY", "WLMSCP", {kWorklistFind}));
    QueryClient<ModalityWorklistQuery> client;
    DICOMDataObject identifier(TCEndian::LittleEndian);
    // WL1 is the key to match. The two empty keys match anything and only ask for the patient's
    // name and the study UID to be returned.
    Fill(identifier, {{0x0010, 0x0010, ""}, {0x0010, 0x0020, "WL1"}, {0x0020, 0x000D, ""}});
    EXPECT_EQ(client.Write(association, identifier), 1) << TCResult::Describe(association.GetResultCode()).data();
    EXPECT_EQ(client.Events(), (std::vector<int>{1, 8, 7, 9}));
    // The entry at index 1 is read next, so the test stops here if it is missing. Index 0 holds
    // event 1, and index 1 the single pending response with the worklist entry.
    ASSERT_GE(client.events.size(), 2u);
    EXPECT_EQ(Value(*client.events[1].identifier, 0x0010, 0x0010), "Worklist^Mamma");
    EXPECT_EQ(Value(*client.events[1].identifier, 0x0020, 0x000D), "1.2.826.0.1.3680043.2.1143.1");
    association.Close();
}

} // namespace
