// The acceptor against dcmtk's clients on 127.0.0.1: the test acceptor program (CheckedPDU_Service,
// Verification, a storage provider writing Part 10 files) answers echoscu and storescu; what it stores
// must dump like the source outside the meta information. Peers that send nonsense over a real socket are
// refused or aborted, and the acceptor goes on serving.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/UserInformationItem.h"
#include "tagcore/toolkit/TCKInitializer.h"
#include "tagcore/tests/PDUTestSupport.h"
#include "tests/acceptor/AcceptorProcess.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace {

using acceptor_process::Outcome;
const auto Tool = acceptor_process::Run;
using acceptor_process::StatusKilobytes;
using acceptor_process::Testacceptor;

// QN_BINARY_DIR has to be a string literal, because it is joined to the path by literal
// concatenation.
const std::string kProgram = QN_BINARY_DIR "/bin/Testacceptor";
// The slash at the end is needed: Source appends the bare file name to this.
const std::string kFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// Twenty files in the three uncompressed encodings, with sequences, private blocks, padding and odd sizes
// (files with elements outside any private block or in group 0001 are left out: the element model drops those).
const char* const kTwenty[] = {
    "CT_small.dcm",       "ExplVR_BigEnd.dcm",      "MR_small.dcm",         "MR_small_bigendian.dcm",
    "MR_small_expb.dcm",  "MR_small_implicit.dcm",  "MR_small_padded.dcm",  "SC_rgb_small_odd.dcm",
    "SC_ybr_full_422_uncompressed.dcm", "empty_charset_LEI.dcm", "liver_1frame.dcm", "liver_expb_1frame.dcm",
    "rtdose.dcm", "priv_SQ.dcm",            "reportsi.dcm",         "rtdose_1frame.dcm",
    "rtplan.dcm",         "test-SR.dcm",            "reportsi_with_empty_number_tags.dcm",     "rtdose_expb_1frame.dcm",
};

// Reads one element by printing only that tag and taking what stands between the first '[' and the
// next ']'; a line such as "(0008,0018) UI [1.2.3]" gives "1.2.3". The option -Un keeps UIDs as
// numbers: dcmdump otherwise prints a known UID as a name without brackets, and the result would
// be empty. Empty also stands for an absent element, which Source relies on.
std::string Tag(const std::string& path, const char* tag) {
    const Outcome dump = Tool({"dcmdump", "-q", "-Un", "+P", tag, path});
    const size_t open = dump.output.find('[');
    const size_t close = dump.output.find(']', open);
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                     : dump.output.substr(open + 1, close - open - 1);
}

// A dump for comparison: the normalised data set without group lengths (the element model drops them)
// and without the line naming the file's transfer syntax (storescu converts big endian).
std::string Comparable(const std::string& path) {
    // With lengthForm false, a sequence sent with explicit lengths equals the same sequence stored
    // with undefined lengths, and the other way round.
    const std::string dump = dimse_interop::Normalised(dimse_interop::DumpOfDataSet(path), false);
    std::string out;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        // A last line without a newline is still taken; start then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos)
            end = dump.size();
        const std::string line = dump.substr(start, end - start);
        start = end + 1;
        if (line.find("GroupLength") == std::string::npos && line.find("# Used TransferSyntax") == std::string::npos)
            out += line + "\n";
    }
    return out;
}

// The lines of two texts that differ, at most a few, cut to a readable length.
std::string Difference(const std::string& a, const std::string& b) {
    std::vector<std::string> left, right;
    // The first entry spells out the pair type, so that the second can be a plain brace list. Both
    // texts go through the same splitting.
    for (auto [text, lines] : {std::pair<const std::string*, std::vector<std::string>*>{&a, &left}, {&b, &right}}) {
        size_t start = 0;
        while (start < text->size()) {
            size_t end = text->find('\n', start);
            if (end == std::string::npos)
                end = text->size();
            // Only the first 160 characters take part in the line comparison below. Whether two
            // dumps are equal is decided by the caller on the whole texts, not by this report.
            lines->push_back(text->substr(start, std::min<size_t>(end - start, 160)));
            start = end + 1;
        }
    }
    std::string report;
    int shown = 0;
    // Lines are paired by position, so one inserted line makes the following ones differ as well;
    // the limit of five keeps such a report short. The shorter text is filled up with "(none)".
    for (size_t i = 0; i < std::max(left.size(), right.size()) && shown < 5; ++i) {
        const std::string l = i < left.size() ? left[i] : "(none)";
        const std::string r = i < right.size() ? right[i] : "(none)";
        if (l != r) {
            report += "line " + std::to_string(i + 1) + ":\n  received: " + l + "\n  source:   " + r + "\n";
            ++shown;
        }
    }
    return report;
}

// Gives each test a temporary folder of its own with two parts: sources for the files to send and
// out for what the acceptor writes. A test makes its input with Source, sends it with storescu and
// hands the same path to ExpectStoredAsSent, which finds the stored file through the SOP Instance
// UID. An acceptor declared in a test body is destroyed before TearDown removes the folder.
class AcceptorInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/acceptor-interop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        itsWork = pattern;
        // Kept apart from the sources, so that an empty out folder proves that nothing was stored.
        itsOut = itsWork + "/out";
        itsSources = itsWork + "/sources";
        ASSERT_EQ(mkdir(itsOut.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(itsSources.c_str(), 0700), 0);
    }
    void TearDown() override { Tool({"rm", "-rf", itsWork}); }

    std::string AcceptanceFile(const std::string& text) {
        const std::string path = itsWork + "/acceptance.txt";
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the path reaches the acceptor's command line. A second call in the same test
        // overwrites the first file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A copy of the file with a SOP Instance UID of its own, so that every copy is stored as its own file.
    std::string Source(const std::string& name, int number) {
        // The number keeps the copies apart even when a test asks for the same file twice.
        const std::string copy = itsSources + "/" + std::to_string(number) + "_" + name;
        Tool({"cp", kFiles + name, copy});
        // The option -nb stops dcmodify from leaving a backup beside the copy, and -i inserts the
        // element or replaces its value. Number 3 gives a UID ending in ".7.1.3".
        std::vector<std::string> modify{"dcmodify", "-nb", "-i",
                                        "(0008,0018)=1.2.826.0.1.3680043.9.7.1." + std::to_string(number)};
        if (Tag(copy, "0008,0016").empty()) {
            // A data set without a SOP class travels as secondary capture.
            modify.push_back("-i");
            modify.push_back("(0008,0016)=1.2.840.10008.5.1.4.1.1.7");
        }
        modify.push_back(copy);
        const Outcome modified = Tool(modify);
        // A failure is recorded but does not end the test; the path is returned either way.
        EXPECT_EQ(modified.exitCode, 0) << modified.output;
        return copy;
    }
    // The acceptor names a stored file after its SOP Instance UID, so the expected path can be
    // worked out from the source alone, before anything is sent.
    std::string Received(const std::string& source) { return itsOut + "/" + Tag(source, "0008,0018") + ".dcm"; }
    // The ASSERT leaves only this helper, so a caller looping over several sources still checks
    // the remaining ones.
    void ExpectStoredAsSent(const std::string& source) {
        const std::string received = Received(source);
        SCOPED_TRACE(source);
        ASSERT_EQ(access(received.c_str(), R_OK), 0) << received;
        const std::string got = Comparable(received);
        const std::string sent = Comparable(source);
        // Comparing inside EXPECT_TRUE makes a failure print the few lines of Difference instead
        // of two whole dumps.
        EXPECT_TRUE(got == sent) << Difference(got, sent);
        // The meta information is left out of Comparable, so its values are checked one by one:
        // the instance UID must match the data set's, and the implementation class UID must be the
        // acceptor's own.
        EXPECT_EQ(Tag(received, "0002,0003"), Tag(source, "0008,0018"));
        EXPECT_EQ(Tag(received, "0002,0012"), "1.2.840.987654.7.7.2000");
        // The source application title is the calling title of the association, so a test that
        // uses this helper must send with "-aet QUORINSCU".
        EXPECT_EQ(Tag(received, "0002,0016"), "QUORINSCU");
    }
    // Also serves as the check that the acceptor still answers after a refused store or a bad
    // peer.
    Outcome Echo(const Testacceptor& acceptor, const char* calling = "QUORINSCU", const char* called = "TESTACCEPTOR") {
        return Tool({"echoscu", "-aet", calling, "-aec", called, "127.0.0.1", acceptor.PortText()});
    }

    std::string itsWork, itsOut, itsSources;
};

TEST_F(AcceptorInterop, EchoAndTwentyFilesStoredAsSent) {
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--accept", AcceptanceFile("# every peer, every syntax\n")});
    ASSERT_TRUE(acceptor.Started());
    const Outcome echo = Echo(acceptor);
    EXPECT_EQ(echo.exitCode, 0) << echo.output << acceptor.Log();

    std::vector<std::string> sources;
    // With -R storescu proposes only the contexts these files need, instead of its long built-in
    // list of storage classes.
    std::vector<std::string> arguments{"storescu", "-R", "-aet", "QUORINSCU", "-aec", "TESTACCEPTOR", "127.0.0.1",
                                       acceptor.PortText()};
    int number = 0;
    for (const char* name : kTwenty) {
        // Counting starts at 1 and each file gets its own number, so none of the twenty overwrites
        // another in the out folder.
        sources.push_back(Source(name, ++number));
        arguments.push_back(sources.back());
    }
    const Outcome store = Tool(arguments);
    // Fatal, because comparing the files would only add noise once the transfer has failed.
    ASSERT_EQ(store.exitCode, 0) << store.output << acceptor.Log();
    for (const std::string& source : sources)
        ExpectStoredAsSent(source);
}

TEST_F(AcceptorInterop, SmallPDUsAndUserIdentity) {
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--accept", AcceptanceFile("")});
    ASSERT_TRUE(acceptor.Started());
    const std::string first = Source("CT_small.dcm", 1);
    const std::string second = Source("MR_small.dcm", 2);
    // The two options limit the PDUs in both directions to 4096 bytes, so a larger data set
    // arrives in several P-DATA PDUs and has to be put together again.
    const Outcome small = Tool({"storescu", "-pdu", "4096", "--max-send-pdu", "4096", "-aet", "QUORINSCU", "-aec",
                               "TESTACCEPTOR", "127.0.0.1", acceptor.PortText(), first});
    ASSERT_EQ(small.exitCode, 0) << small.output << acceptor.Log();
    ExpectStoredAsSent(first);
    // Adds a user identity item with a name and no password to the association request; the store
    // must succeed regardless.
    const Outcome user = Tool({"storescu", "--user", "u", "-aet", "QUORINSCU", "-aec", "TESTACCEPTOR", "127.0.0.1",
                              acceptor.PortText(), second});
    ASSERT_EQ(user.exitCode, 0) << user.output << acceptor.Log();
    ExpectStoredAsSent(second);
}

TEST_F(AcceptorInterop, JPEGLosslessIsChosenWhenListedAndKept) {
    const std::string jpeg = itsSources + "/jpeg.dcm";
    const Outcome compressed = Tool({"dcmcjpeg", "+e1", kFiles + "CT_small.dcm", jpeg});
    ASSERT_EQ(compressed.exitCode, 0) << compressed.output;
    // Makes sure the input really is JPEG lossless; otherwise the check at the end of the test
    // would prove nothing.
    ASSERT_EQ(Tag(jpeg, "0002,0010"), "1.2.840.10008.1.2.4.70");
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--accept",
                                     AcceptanceFile("jpeg 1.2.840.10008.1.2.4.70 transfer\n"
                                                    "explicit 1.2.840.10008.1.2.1 transfer\n")});
    ASSERT_TRUE(acceptor.Started());
    // With -xs storescu proposes JPEG lossless as well as uncompressed syntaxes, so the acceptor
    // has a choice to make.
    const Outcome store = Tool({"storescu", "-xs", "-aet", "QUORINSCU", "-aec", "TESTACCEPTOR", "127.0.0.1",
                               acceptor.PortText(), jpeg});
    ASSERT_EQ(store.exitCode, 0) << store.output << acceptor.Log();
    ExpectStoredAsSent(jpeg);
    // Needed besides ExpectStoredAsSent, because Comparable drops the line that names the transfer
    // syntax.
    EXPECT_EQ(Tag(Received(jpeg), "0002,0010"), "1.2.840.10008.1.2.4.70");
}

TEST_F(AcceptorInterop, UnlistedTitlesAreRejected) {
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--accept",
                                     AcceptanceFile("us QUORINSCU RemoteAE\nme TESTACCEPTOR LocalAE")});
    ASSERT_TRUE(acceptor.Started());
    // The listed pair of titles must get through first, so that the refusals below can be put down
    // to the titles.
    EXPECT_EQ(Echo(acceptor).exitCode, 0);

    const std::string file = Source("CT_small.dcm", 1);
    // Each of the two attempts has one wrong title and one listed title, so each reaches its own
    // rejection reason.
    const Outcome calling = Tool({"storescu", "-aet", "STRANGER", "-aec", "TESTACCEPTOR", "127.0.0.1",
                                 acceptor.PortText(), file});
    EXPECT_NE(calling.exitCode, 0);
    EXPECT_NE(calling.output.find("Reason: Calling AE Title Not Recognized"), std::string::npos) << calling.output;
    const Outcome called = Tool({"storescu", "-aet", "QUORINSCU", "-aec", "OTHERSCP", "127.0.0.1",
                                acceptor.PortText(), file});
    EXPECT_NE(called.exitCode, 0);
    EXPECT_NE(called.output.find("Reason: Called AE Title Not Recognized"), std::string::npos) << called.output;
    // Both attempts send the same file, so this one check covers both.
    EXPECT_NE(access(Received(file).c_str(), F_OK), 0);
    const std::string log = acceptor.Log();
    EXPECT_NE(log.find("Calling application title rejected by us. (result 28)"), std::string::npos) << log;
    EXPECT_NE(log.find("Called application title rejected by us. (result 29)"), std::string::npos) << log;
}

TEST_F(AcceptorInterop, ConfiguredFailureStatusReachesTheClient) {
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--status", "0xA700"});
    ASSERT_TRUE(acceptor.Started());
    const std::string file = Source("CT_small.dcm", 1);
    const Outcome store = Tool({"storescu", "-v", "-aet", "QUORINSCU", "-aec", "TESTACCEPTOR", "127.0.0.1",
                               acceptor.PortText(), file});
    // 0xA700 shifted right by eight bits is 0xA7, or 167, which fits in the eight bits of an exit
    // code.
    EXPECT_EQ(store.exitCode, 0xA7); // storescu exits with the status's high byte
    EXPECT_NE(store.output.find("Received Store Response (Refused: OutOfResources)"), std::string::npos)
        << store.output;
    EXPECT_NE(access(Received(file).c_str(), F_OK), 0);
    // The configured status applies to stores only; verification still succeeds.
    EXPECT_EQ(Echo(acceptor).exitCode, 0);
}

// ---- Peers that send nonsense ----------------------------------------------------------------------

int Connect(int port) {
    // SOCK_CLOEXEC keeps the socket out of programs started later, such as echoscu; an inherited
    // copy would hold the connection open after close. The caller owns the handle that is
    // returned.
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return handle;
}

// Everything the acceptor sends until it closes the connection; closed is false when it was still open
// after the time limit.
pdu_test::Bytes ReadUntilClosed(int handle, int seconds, bool& closed) {
    // Waits in steps of 100 ms, so the time limit is checked about ten times a second even when
    // the peer is silent. An orderly end (0) and a reset (-1) both count as closed, since either
    // may follow an abort.
    pdu_test::Bytes bytes;
    closed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd entry{handle, POLLIN, 0};
        if (poll(&entry, 1, 100) <= 0)
            continue;
        unsigned char buffer[4096];
        const ssize_t got = recv(handle, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// Builds the request with the library's own classes and writes it to memory, so that a test can
// append bad bytes to a good start. The defaults propose Verification in implicit VR little
// endian.
pdu_test::Bytes ValidRequest(const char* abstractSyntax = "1.2.840.10008.1.1",
                             const char* transferSyntax = "1.2.840.10008.1.2") {
    AAssociateRQPDU request("RAWPEER", "TESTACCEPTOR");
    std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
    item->SetAbstractSyntax(RWCString(abstractSyntax));
    item->AddTransferSyntax(RWCString(transferSyntax));
    // release hands the item over to the request; the unique_ptr no longer owns it.
    request.AddPresentationContext(item.release());
    request.GetUserInformationItem().SetMax(MaximumLengthSubItem(16384));
    request.GetUserInformationItem().SetClass(ImplementationClassUIDSubItem(RWCString("1.2.3.4")));
    pdu_test::MemoryTransport transport;
    PDUOutputStream out(transport, 1 << 20);
    request.Write(out);
    return transport.Output();
}

// 25 characters long, so EvenText pads it to the 26 that the elements below give as their length.
const char* const kCTImage = "1.2.840.10008.5.1.4.1.1.2";

// A valid request for CT storage, then a C-STORE request with the data set.
pdu_test::Bytes StoreWithDataSet(pdu_test::Bytes dataSet) {
    using pdu_test::AppendElement;
    using pdu_test::EvenText;
    // The context offers explicit VR little endian alone, so the data set passed in must be
    // encoded that way.
    pdu_test::Bytes bytes = ValidRequest(kCTImage, "1.2.840.10008.1.2.1");
    pdu_test::Bytes command;
    // Command elements are implicit VR whatever the context's syntax, hence false here and true in
    // the data sets below. The length is given apart from the value, which lets
    // StoreClaimingFourGigabytes state one that is not true.
    AppendElement(command, 0x0000, 0x0002, "UI", EvenText(kCTImage), false, 26);
    // Command field 0x0001, little endian: a C-STORE request.
    AppendElement(command, 0x0000, 0x0100, "US", {0x01, 0x00}, false, 2);
    AppendElement(command, 0x0000, 0x0110, "US", {0x01, 0x00}, false, 2);
    AppendElement(command, 0x0000, 0x0700, "US", {0x00, 0x00}, false, 2);
    // A data set type other than 0x0101 announces that a data set follows the command.
    AppendElement(command, 0x0000, 0x0800, "US", {0x00, 0x00}, false, 2);
    AppendElement(command, 0x0000, 0x1000, "UI", EvenText("1.2.3.4"), false, 8);
    // Bit 0 of the control byte marks a command and bit 1 the last fragment, so 3 is a whole
    // command and 2 a whole data set. The command must go first.
    for (const auto& [control, payload] : {std::pair<int, pdu_test::Bytes*>{3, &command}, {2, &dataSet}}) {
        pdu_test::Bytes body;
        // The length counts the context ID and the control byte too: a payload of 100 bytes gives
        // 102.
        pdu_test::Append32(body, static_cast<unsigned>(payload->size() + 2));
        body.push_back(1); // the presentation context ID
        body.push_back(static_cast<unsigned char>(control));
        pdu_test::Append(body, *payload);
        pdu_test::Append(bytes, pdu_test::PDU(4, body));
    }
    return bytes;
}

// A C-STORE whose data set claims a pixel data element of almost 4 GiB.
pdu_test::Bytes StoreClaimingFourGigabytes() {
    pdu_test::Bytes dataSet;
    pdu_test::AppendElement(dataSet, 0x0008, 0x0016, "UI", pdu_test::EvenText(kCTImage), true, 26);
    pdu_test::AppendElement(dataSet, 0x0008, 0x0018, "UI", pdu_test::EvenText("1.2.3.4"), true, 8);
    // Claims 4294967280 bytes and brings 16. The value stays below 0xFFFFFFFF, which would mean an
    // undefined length and take another path in a reader.
    pdu_test::AppendElement(dataSet, 0x7FE0, 0x0010, "OB", pdu_test::Bytes(16, 0x55), true, 0xFFFFFFF0u);
    return StoreWithDataSet(dataSet);
}

// Two elements, a sequence delimiter where an element of the data set belongs, and a third.
pdu_test::Bytes StrayDelimiter() {
    pdu_test::Bytes dataSet;
    pdu_test::AppendElement(dataSet, 0x0008, 0x0016, "UI", pdu_test::EvenText(kCTImage), true, 26);
    pdu_test::AppendElement(dataSet, 0x0008, 0x0018, "UI", pdu_test::EvenText("1.2.3.4"), true, 8);
    // Delimiters carry no VR even in explicit encodings, hence the null pointer.
    pdu_test::AppendElement(dataSet, 0xFFFE, 0xE0DD, nullptr, {}, true, 0);
    // Shows why the delimiter must be an error: a reader that took it for the end would drop this
    // element and store a shortened data set as if it were whole.
    pdu_test::AppendElement(dataSet, 0x0010, 0x0010, "PN", pdu_test::EvenText("DOE^J"), true, 6);
    return dataSet;
}

// A data set that cannot be read whole (cut short inside a sequence, sequences nested deeper than the
// reader follows, a delimiter outside any sequence) is stored nowhere and answered with a failure status, and the association goes on. Sent
// as raw bytes, and, nested, by our own requester from an object in memory.
TEST_F(AcceptorInterop, ADataSetThatCannotBeReadWholeIsRefusedNotStored) {
    // The raw peers below fall silent after their request; the short timeout makes the acceptor
    // end those associations well within the 20 seconds they are read for.
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--timeout", "2"});
    ASSERT_TRUE(acceptor.Started());
    const struct {
        const char* what;
        pdu_test::Bytes dataSet;
        const char* logged;
    } cases[] = {
        {"cut inside a sequence", pdu_test::UnreadableDataSet(kCTImage, true), "C-STORE data set unreadable"},
        {"nested 70 deep", pdu_test::UnreadableDataSet(kCTImage, false, 70), "nested deeper than 64 levels"},
        {"stray sequence delimiter", StrayDelimiter(), "(fffe,e0dd) outside a sequence"},
    };
    // The status element of the response: (0000,0900) in implicit VR, length 2, 0xC000.
    const pdu_test::Bytes cannotUnderstand{0x00, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0xC0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int handle = Connect(acceptor.Port());
        const pdu_test::Bytes bytes = StoreWithDataSet(c.dataSet);
        // Request and C-STORE go out together, without waiting for the acceptance. MSG_NOSIGNAL
        // turns a connection closed early into a failed assertion instead of a SIGPIPE that would
        // end the test program.
        ASSERT_EQ(send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        bool closed = false;
        const pdu_test::Bytes answer = ReadUntilClosed(handle, 20, closed);
        close(handle);
        // A PDU header is six bytes; with less there is no PDU type to look at.
        ASSERT_GE(answer.size(), 6u);
        EXPECT_EQ(answer[0], 2); // A-ASSOCIATE-AC
        // Looks for the encoded status element anywhere in the answer, so the response need not be
        // parsed.
        EXPECT_NE(std::search(answer.begin(), answer.end(), cannotUnderstand.begin(), cannotUnderstand.end()),
                  answer.end());
        EXPECT_NE(acceptor.Log().find(c.logged), std::string::npos) << acceptor.Log();
    }
    EXPECT_TRUE(std::filesystem::is_empty(itsOut));

    // An object nested 70 deep, sent by our requester: the same answer, and the requester hears it.
    TCKInitializer::SetEnableReverseDNSLookup(0);
    std::unique_ptr<DICOMDataObject> object(new DICOMDataObject());
    // Builds from the inside out: each pass puts the object so far into a sequence item of a new
    // outer object. After 70 passes there are 70 sequences in one another, above the limit of 64.
    // Ownership moves along with release and Push.
    for (int level = 0; level < 70; ++level) {
        std::unique_ptr<DICOMDataObject> outer(new DICOMDataObject());
        SequenceVR* sequence = new SequenceVR(0x0040, 0x0275);
        sequence->AddSequenceItem(object.release());
        outer->Push(sequence);
        object = std::move(outer);
    }
    // Set after the loop, because the SOP class and instance belong to the outermost object, not
    // to its items.
    object->Push(new VR(0x0008, 0x0016, UID(kCTImage)));
    object->Push(new VR(0x0008, 0x0018, UID("1.2.3.4.5")));
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    association.SetLocalAddress("QUORINSCU");
    association.SetRemoteAddress("TESTACCEPTOR");
    association.AddPresentationContextProposal(kCTImage, "1.2.840.10008.1.2.1");
    ASSERT_EQ(association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", acceptor.PortText().c_str())),
              1);
    RunTimeClassStorage storage{RWCString(kCTImage)};
    DICOMCommandObject response;
    // With a response object, 1 means that an answer came back, even one that refuses; the verdict
    // has to be read from the status.
    ASSERT_EQ(storage.Write(association, *object, response, 0), 1);
    unsigned short status = 0;
    EXPECT_EQ(response.GetUINT16(0x0000, 0x0900, status), 1);
    EXPECT_EQ(status, 0xC000);
    // Without a response object, the same refusal is reported as 0. This second store also shows
    // that the association outlived the first.
    EXPECT_EQ(storage.Write(association, *object), 0);
    association.Close();
    // A normal release, not an abort, is possible only because the association was still standing
    // after two refusals.
    EXPECT_EQ(association.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
    EXPECT_TRUE(std::filesystem::is_empty(itsOut));
}

TEST_F(AcceptorInterop, BadPeersAreRefusedAndTheNextPeerIsServed) {
    Testacceptor acceptor(kProgram, {"--out", itsOut, "--accept", AcceptanceFile(""), "--arr", "2", "--timeout", "5"});
    ASSERT_TRUE(acceptor.Started());
    ASSERT_EQ(Echo(acceptor).exitCode, 0);
    // VmHWM is the peak of resident memory and does not fall again, so even a short-lived large
    // buffer would show at the end. The echo before it puts the cost of an ordinary association
    // into the baseline.
    const long before = StatusKilobytes(acceptor.Pid(), "VmHWM");

    // Type 1 is an association request; its header claims 4294967295 bytes, while 1018 follow.
    pdu_test::Bytes huge{1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    huge.resize(1024, 0x41);
    pdu_test::Bytes http;
    pdu_test::AppendText(http, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n");
    pdu_test::Bytes garbageAfterRequest = ValidRequest();
    // After the acceptance the next PDU header begins with type 0xFF, which does not exist.
    garbageAfterRequest.resize(garbageAfterRequest.size() + 64, 0xFF);
    pdu_test::Bytes hugeDataAfterRequest = ValidRequest();
    // A P-DATA header claiming 4294967280 bytes, followed by four.
    pdu_test::Append(hugeDataAfterRequest, {4, 0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0});
    // Well formed in itself (length 6, one item of length 2, context 1, control 3), so only its
    // coming before a request is wrong.
    pdu_test::Bytes dataFirst{4, 0, 0, 0, 0, 6, 0, 0, 0, 2, 1, 3};

    const struct {
        const char* what;
        pdu_test::Bytes bytes;
        std::vector<int> answers; // the PDU types the acceptor sends before it closes
        const char* logged;
    } cases[] = {
        {"header with length 0xFFFFFFFF", huge, {7}, "(result 24)"},
        {"HTTP request", http, {7}, "(result 15)"},
        {"garbage after a valid request", garbageAfterRequest, {2, 7}, "Invalid PDU received."},
        {"P-DATA of 4 GiB after a valid request", hugeDataAfterRequest, {2, 7}, ""},
        {"P-DATA before any request", dataFirst, {7}, "(result 22); we sent an A-ABORT"},
        // Refused with a status; the association ends when the peer says nothing more.
        {"C-STORE claiming a 4 GiB element", StoreClaimingFourGigabytes(), {2, 4, 7}, "C-STORE data set unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int handle = Connect(acceptor.Port());
        ASSERT_EQ(send(handle, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        bool closed = false;
        // The limit is much longer than the acceptor's own timeout, which must run out before the
        // C-STORE case is closed.
        const pdu_test::Bytes answer = ReadUntilClosed(handle, 20, closed);
        close(handle);
        EXPECT_TRUE(closed);
        std::vector<int> types;
        // Steps from PDU to PDU: six header bytes plus the big endian length in bytes 2 to 5. An
        // A-ABORT has length 4, so it moves the position on by 10.
        for (size_t at = 0; at + 6 <= answer.size();) {
            types.push_back(answer[at]);
            at += 6 + ((size_t(answer[at + 2]) << 24) | (size_t(answer[at + 3]) << 16) | (size_t(answer[at + 4]) << 8) |
                       size_t(answer[at + 5]));
        }
        EXPECT_EQ(types, c.answers);
        // An established association is aborted by the service provider; a connection without one by the
        // service user, at once (the upper layer's action for a connection awaiting its request).
        if (!c.answers.empty() && answer.size() >= 10) {
            // The closing A-ABORT ends with its source and reason bytes, so the source is second
            // from the end: 2, the provider, for the answers {2, 7}, and 0, the user, for {7} and
            // {2, 4, 7}.
            EXPECT_EQ(answer[answer.size() - 2], c.answers.size() == 2 ? 2 : 0);
        }
        // The same process must serve an ordinary client after each bad peer, not just at the end.
        const Outcome next = Echo(acceptor);
        EXPECT_EQ(next.exitCode, 0) << next.output;
        // An empty text means that the case expects no particular log line.
        if (c.logged[0]) {
            EXPECT_NE(acceptor.Log().find(c.logged), std::string::npos) << acceptor.Log();
        }
    }
    // Nothing the peers claimed was allocated.
    const long after = StatusKilobytes(acceptor.Pid(), "VmHWM");
    // The margin is 65536 kB; a buffer of 4 GiB filled in full would add about 4194304 kB.
    EXPECT_LT(after - before, 64 * 1024) << before << " kB before, " << after << " kB after";
}

} // namespace
