// Query and retrieve peers that send what they should not: endless pending responses, a data set that was
// not announced, responses without their counts, requests without their SOP class, and identifiers
// nested far too deep. Each ends cleanly (the test build runs under the sanitizers).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PDUTestSupport.h"
#include "tests/interop/queryretrieve/QueryRetrieveSupport.h"

namespace {

using namespace qr_support;

// The two UIDs differ in their last component alone (1 for FIND, 2 for MOVE). Each association
// below proposes just one of them, so every request travels on a context of its own class.
const char* const kStudyRootFind = "1.2.840.10008.5.1.4.1.2.2.1";
const char* const kStudyRootMove = "1.2.840.10008.5.1.4.1.2.2.2";

// GoogleTest runs SetUpTestSuite once, before the first test of the suite, so the dictionaries are
// in place before a data set is filled by tag.
class QueryRetrieveBadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

// A study level key set with an empty (0020,000D), which in a C-FIND matches any study and asks
// for its UID back. The scripted peers send the same data set as their match, since these tests
// look at the message flow and not at the values.
DICOMDataObject StudyKeys() {
    DICOMDataObject identifier(TCEndian::LittleEndian);
    Fill(identifier, {{0x0008, 0x0052, "STUDY"}, {0x0020, 0x000D, ""}});
    return identifier;
}

// A scripted provider: reads one request with its identifier and hands both to the script.
ThreadedAcceptor::Handler Scripted(std::function<void(PDU_Service&, DICOMCommandObject&, DICOMDataObject&)> script) {
    // The script is copied into the handler, because the handler outlives this call. What the
    // script itself captures by reference stays with the test, so those locals are declared before
    // the ThreadedAcceptor that uses them.
    return [script](PDU_Service& association) {
        DICOMCommandObject request(TCEndian::LittleEndian);
        DICOMDataObject identifier(TCEndian::LittleEndian);
        // Both parts of the request are consumed before the script answers, so a later ReadCommand
        // in the script meets the requester's next message and not the rest of this one. If either
        // read fails the script does not run.
        if (association.ReadCommand(request) && association.Read(identifier))
            script(association, request, identifier);
    };
}

// Our C-MOVE requester against a scripted peer: its result and events.
std::pair<int, std::vector<int>> MoveAgainst(const ThreadedAcceptor& peer) {
    // A failed association gives -1 with no events, which can't be mistaken for the results 0 and
    // 1 that the tests expect from Write.
    PDU_Service association(SocketDULStreamFactory::GetInstance());
    if (!Associate(association, peer.PortText(), "MOVESCU", "QRSCP", {kStudyRootMove}))
        return {-1, {}};
    RetrieveClient<StudyRootRetrieve> client;
    DICOMDataObject identifier = StudyKeys();
    const int result = client.Write(association, identifier, AETitle("DEST"));
    association.Close();
    return {result, client.Events()};
}

TEST_F(QueryRetrieveBadInput, PendingResponsesWithoutEndStopAtTheTimeOut) {
    StoreQuery<StudyRootQuery> messages(nullptr);
    // Set by the test's thread and polled by the peer's, hence atomic.
    std::atomic<bool> done{false};
    ThreadedAcceptor peer(Scripted([&](PDU_Service& association, DICOMCommandObject& request, DICOMDataObject&) {
        DICOMDataObject match = StudyKeys();
        RWTValOrderedVector<MAttributeTag> none;
        // Five pending matches account for the five 8s in the expected events; the 3 and 9 after
        // them come from the wait for a sixth response.
        for (int i = 0; i < 5; ++i)
            messages.CFindRSP::Write(association, request, 0xFF00, RWCString(), none, match);
        // ... and then nothing more, while the connection stays open.
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }));
    PDU_Service association(SocketDULStreamFactory::GetInstance());
    ASSERT_TRUE(Associate(association, peer.PortText(), "FINDSCU", "QRSCP", {kStudyRootFind}));
    // Bounds the wait for the response that never comes to about a second; the requester has to
    // give up by itself, as the peer neither answers nor closes.
    association.SetTimeout(1);
    QueryClient<StudyRootQuery> client;
    DICOMDataObject identifier = StudyKeys();
    EXPECT_EQ(client.Write(association, identifier), 0);
    EXPECT_EQ(client.Events(), (std::vector<int>{1, 8, 8, 8, 8, 8, 3, 9}));
    // The script loops until this is set, so it must come after the checks, which need a silent
    // peer, and before the peer is torn down.
    done = true;
    association.Close();
}

TEST_F(QueryRetrieveBadInput, ResponsesThatBreakTheirCommand) {
    // These two have no store because they never serve a request here; the scripts borrow just
    // their response builders.
    StoreQuery<StudyRootQuery> findMessages(nullptr);
    StoreRetrieve<StudyRootRetrieve> moveMessages(nullptr);
    RWTValOrderedVector<MAttributeTag> none;
    {
        SCOPED_TRACE("a C-FIND-RSP followed by a data set it does not announce");
        ThreadedAcceptor peer(Scripted([&](PDU_Service& association, DICOMCommandObject& request, DICOMDataObject&) {
            DICOMCommandObject command(TCEndian::LittleEndian);
            // The value 0x0101 for (0000,0800) says that no data set follows, yet one is written
            // right after the command. The requester reports the pending response (8), then meets
            // a data set where it expects a command and fails (3, 9), so the final Success sent
            // below does not turn the result into 1.
            findMessages.CFindRSP::BuildCommand(command, request, 0xFF00, RWCString(), none, 0x0101);
            DICOMDataObject match = StudyKeys();
            association.Write(command, association.GetCurrentPresentationContextID(), 1);
            association.Write(match, association.GetCurrentPresentationContextID(), 1);
            findMessages.CFindRSP::Write(association, request, 0x0000, RWCString(), none);
            DICOMCommandObject ignored;
            // This read holds the script on the association until the requester sends something or
            // ends it, so that the peer does not finish while its responses are still being read.
            association.ReadCommand(ignored);
        }));
        PDU_Service association(SocketDULStreamFactory::GetInstance());
        ASSERT_TRUE(Associate(association, peer.PortText(), "FINDSCU", "QRSCP", {kStudyRootFind}));
        QueryClient<StudyRootQuery> client;
        DICOMDataObject identifier = StudyKeys();
        EXPECT_EQ(client.Write(association, identifier), 0);
        EXPECT_EQ(client.Events(), (std::vector<int>{1, 8, 3, 9}));
        association.Close();
    }
    {
        SCOPED_TRACE("a pending C-MOVE-RSP with the warning 0xFF01");
        ThreadedAcceptor peer(Scripted([&](PDU_Service& association, DICOMCommandObject& request, DICOMDataObject&) {
            // The status 0xFF01 is a pending status of C-FIND, not of C-MOVE. The requester takes
            // it as the end of the operation: event 5 in place of the 8 of a pending response, and
            // result 0.
            moveMessages.CMoveRSP::Write(association, request, 0xFF01, 2, 1, 0, 0, RWCString(), none);
            DICOMCommandObject ignored;
            association.ReadCommand(ignored);
        }));
        EXPECT_EQ(MoveAgainst(peer), std::make_pair(0, std::vector<int>{1, 5, 9}));
    }
    {
        SCOPED_TRACE("C-MOVE-RSPs without their counts");
        ThreadedAcceptor peer(Scripted([&](PDU_Service& association, DICOMCommandObject& request, DICOMDataObject&) {
            // First a pending response, then the final Success. Both lack their counts and are
            // still accepted, seen as events 8 and 7 with result 1.
            for (unsigned short status : {0xFF00, 0x0000}) {
                DICOMCommandObject command(TCEndian::LittleEndian);
                moveMessages.CMoveRSP::BuildCommand(command, request, status, 1, 1, 0, 0, RWCString(), none, 0x0101);
                // The four elements are the numbers of remaining, completed, failed and warning
                // sub-operations. RemoveVR hands the element over to the caller, which has to
                // delete it.
                for (unsigned short element : {0x1020, 0x1021, 0x1022, 0x1023})
                    delete command.RemoveVR(0x0000, element);
                association.Write(command, association.GetCurrentPresentationContextID(), 1);
            }
            DICOMCommandObject ignored;
            association.ReadCommand(ignored);
        }));
        EXPECT_EQ(MoveAgainst(peer), std::make_pair(1, std::vector<int>{1, 8, 7, 9}));
    }
}

// A pending response whose identifier breaks off inside an element, from a peer that then stays connected
// and silent: the requester aborts and closes the connection within its socket time-out, never waiting out
// the association timer for the peer to close.
TEST_F(QueryRetrieveBadInput, AMalformedIdentifierIsAbortedWithinTheSocketTimeOut) {
    StoreQuery<StudyRootQuery> findMessages(nullptr);
    StoreRetrieve<StudyRootRetrieve> moveMessages(nullptr);
    RWTValOrderedVector<MAttributeTag> none;
    // (0010,0010) PN announcing 256 bytes of which 4 come: the message ends inside the element.
    const pdu_test::Bytes identifier{0x10, 0x00, 0x10, 0x00, 'P', 'N', 0x00, 0x01, 'A', 'B', 'C', 'D'};
    for (const bool find : {true, false}) {
        SCOPED_TRACE(find ? "C-FIND" : "C-MOVE");
        std::atomic<bool> done{false};
        // Stays -1 until the peer's thread has stored the result code of its last read, so the
        // test can tell "not yet" from an outcome.
        std::atomic<int> peerSaw{-1};
        ThreadedAcceptor peer(Scripted([&](PDU_Service& association, DICOMCommandObject& request,
                                           DICOMDataObject&) {
            // The command itself is well formed and announces a data set (0x0102), so the
            // requester fails in the identifier and not before it.
            DICOMCommandObject command(TCEndian::LittleEndian);
            if (find)
                findMessages.CFindRSP::BuildCommand(command, request, 0xFF00, RWCString(), none, 0x0102);
            else
                moveMessages.CMoveRSP::BuildCommand(command, request, 0xFF00, 1, 0, 0, 0, RWCString(), none,
                                                    0x0102);
            const unsigned char id = association.GetCurrentPresentationContextID();
            association.Write(command, id, 1);
            // The identifier as the last fragment of a data set.
            const pdu_test::Bytes pdu = pdu_test::PData(id, 0x02, identifier);
            // Written straight to the stream, because the bytes are deliberately not a complete
            // data set that could be built and sent as an object.
            association.GetDULStream()->Write(pdu.data(), pdu.size());
            association.GetDULStream()->FlushOutput();
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Reached once the requester has finished: the read picks up what it left on the
            // connection, which should be its abort.
            DICOMCommandObject next(TCEndian::LittleEndian);
            association.ReadCommand(next);
            peerSaw = association.GetResultCode();
        }));
        PDU_Service association(SocketDULStreamFactory::GetInstance());
        ASSERT_TRUE(Associate(association, peer.PortText(), "SCU", "QRSCP",
                              {find ? kStudyRootFind : kStudyRootMove}));
        // The two timers are set far apart so that the elapsed time tells which one ended the
        // wait: about 1 second for the socket time-out, 30 for the association timer. The limit of
        // 3 seconds below lies between them.
        association.SetTimeout(1);
        // Long enough that a wait for the peer to close shows, short enough to bound a failing run.
        association.SetARRTimer(30);
        DICOMDataObject keys = StudyKeys();
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> events;
        int result = -1;
        if (find) {
            QueryClient<StudyRootQuery> client;
            result = client.Write(association, keys);
            events = client.Events();
        } else {
            RetrieveClient<StudyRootRetrieve> client;
            result = client.Write(association, keys, AETitle("DEST"));
            events = client.Events();
        }
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(events, (std::vector<int>{1, 3, 9}));
        EXPECT_LT(seconds, 3.0);
        EXPECT_EQ(association.GetAssociationStatus(), PDU_Service::AssociationAbortedLocally);
        // Holds when the stream has been given up altogether as well as when it remains but its
        // input is disconnected.
        EXPECT_FALSE(association.GetDULStream() && association.GetDULStream()->InputConnected());
        // Released only after the time and state are checked, so the requester can't have been
        // helped by the peer closing first.
        done = true;
        // Waits up to 300 times 10 ms, 3 seconds, for the peer's thread to store its code.
        for (int wait = 0; wait < 300 && peerSaw < 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(peerSaw, TCPeerAborted);
        association.Close();
    }
}

// Requests our providers refuse without answering: the association ends, nothing leaks.
TEST_F(QueryRetrieveBadInput, RefusedRequests) {
    RecordStore store;
    StoreQuery<StudyRootQuery> query(&store);
    StoreRetrieve<StudyRootRetrieve> retrieve(&store);
    // Filled from the provider's side while the test reads it, so each access here takes
    // servedLock.
    std::vector<Served> served;
    std::mutex servedLock;
    ThreadedAcceptor provider(
        [&](PDU_Service& association) { ServeCommands(association, {&query}, &retrieve, &served, &servedLock); });

    // An identifier of sequences nested 1000 deep, in explicit VR little endian.
    std::string nested;
    // The explicit length of 20 keeps the zero bytes, at which a plain C string would end. The
    // opening parts make 20,000 bytes and the closing parts below 16,000, so the identifier has
    // 36,000 bytes.
    for (int i = 0; i < 1000; ++i)
        nested += std::string("\x40\x00\x00\x01SQ\0\0\xff\xff\xff\xff\xfe\xff\x00\xe0\xff\xff\xff\xff", 20);
    for (int i = 0; i < 1000; ++i)
        nested += std::string("\xfe\xff\x0d\xe0\0\0\0\0\xfe\xff\xdd\xe0\0\0\0\0", 16);

    // Each case carries a single defect: either the class UID is dropped or the identifier is
    // nested, so a refusal can be put down to that one.
    struct Case {
        const char* name;
        const char* sopClass;
        bool dropSOPClass;
        bool nestedIdentifier;
    };
    const Case cases[] = {
        {"C-FIND without Affected SOP Class UID", kStudyRootFind, true, false},
        {"C-MOVE without Affected SOP Class UID", kStudyRootMove, true, false},
        {"C-FIND identifier nested 1000 deep", kStudyRootFind, false, true},
        {"C-MOVE identifier nested 1000 deep", kStudyRootMove, false, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Taken before the association opens; the record this case adds is recognised by the count
        // growing past it.
        const size_t before = [&] {
            std::lock_guard<std::mutex> hold(servedLock);
            return served.size();
        }();
        PDU_Service association(SocketDULStreamFactory::GetInstance());
        ASSERT_TRUE(Associate(association, provider.PortText(), "SCU", "QRSCP", {entry.sopClass}));
        // Explicit VR little endian is asked for because the nested identifier is hand-encoded in
        // it and has to match the context's transfer syntax. An ID of 0 means no such context was
        // accepted.
        const unsigned char id = association.GetUsablePresentationContextID(UID(RWCString(entry.sopClass)),
                                                                            UID(TransferSyntaxType::TSLEExplicitUID));
        ASSERT_NE(id, 0);
        DICOMCommandObject command(TCEndian::LittleEndian);
        if (std::string(entry.sopClass) == kStudyRootFind)
            query.CFindRQ::BuildCommand(command);
        else
            retrieve.CMoveRQ::BuildCommand(command, AETitle("DEST"));
        if (entry.dropSOPClass)
            delete command.RemoveVR(0x0000, 0x0002);
        ASSERT_EQ(association.Write(command, id, 1), 1);
        if (entry.nestedIdentifier) {
            // P-DATA-TF PDUs of one fragment each, within the provider's maximum length. The provider may
            // give up (and end the association) before the last one is written.
            const size_t chunk = 16000;
            try {
                for (size_t at = 0; at < nested.size(); at += chunk) {
                    const std::string part = nested.substr(at, chunk);
                    // With 36,000 bytes the fragments start at 0, 16,000 and 32,000; the third
                    // holds 4,000 bytes and is the last.
                    const bool last = at + chunk >= nested.size();
                    std::string pdu("\x04\x00", 2);
                    // The PDV length counts the context ID and the control header besides the
                    // data, and the PDU length adds the PDV's own 4-byte length field: 16,002 and
                    // 16,006 for a full chunk, 4,002 and 4,006 for the last.
                    const uint32_t pdvLength = static_cast<uint32_t>(part.size() + 2);
                    const uint32_t pduLength = pdvLength + 4;
                    // Both lengths go out most significant byte first, as the upper layer protocol
                    // wants, although the data set inside is little endian.
                    for (int shift = 24; shift >= 0; shift -= 8)
                        pdu += static_cast<char>((pduLength >> shift) & 0xFF);
                    for (int shift = 24; shift >= 0; shift -= 8)
                        pdu += static_cast<char>((pdvLength >> shift) & 0xFF);
                    pdu += static_cast<char>(id);
                    // Bit 1 marks the last fragment; bit 0 stays clear because this is a data set
                    // and not a command.
                    pdu += last ? '\x02' : '\x00';
                    pdu += part;
                    association.GetDULStream()->Write(reinterpret_cast<const unsigned char*>(pdu.data()), pdu.size());
                    association.GetDULStream()->FlushOutput();
                }
            } catch (const ExceptionBase&) {
            }
        } else {
            // A well-formed identifier follows the command, which leaves the missing class UID as
            // the only reason to refuse.
            DICOMDataObject identifier = StudyKeys();
            ASSERT_EQ(association.Write(identifier, id, 1), 1);
        }
        DICOMCommandObject response(TCEndian::LittleEndian);
        // No response arrives: the read fails because the provider ends the association.
        EXPECT_EQ(association.Read(response), 0);
        association.Close();
        // The provider may record the request after the requester has closed, so the list is
        // polled, for 300 rounds with a 10 ms pause.
        for (int wait = 0; wait < 300; ++wait) {
            std::lock_guard<std::mutex> hold(servedLock);
            if (served.size() > before)
                break;
            usleep(10000);
        }
        std::lock_guard<std::mutex> hold(servedLock);
        // Exactly one new record, and an ASSERT, so that back() below is this case's own entry and
        // not that of the case before.
        ASSERT_EQ(served.size(), before + 1);
        EXPECT_EQ(served.back().result, 0);
    }
}

} // namespace
