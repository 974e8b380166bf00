// The checked acceptor: reading acceptance files (from memory and from disk) and the decisions its lists
// make, also through a whole association request in memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRJPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AbstractSyntaxSubItem.h"
#include "tagcore/network/ApplicationContextItem.h"
#include "tagcore/network/CheckedPDU_Service.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UserInformationItem.h"
#include "tagcore/tests/ErrorLogCapture.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using pdu_test::Bytes;
using pdu_test::MemoryTransport;

// The first two UIDs are proposed as abstract syntaxes, the other five as transfer syntaxes. Both
// kinds are compared as exact text, so a typing slip here shows up as a refused context.
const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
const char* const kImplicit = "1.2.840.10008.1.2";
const char* const kExplicit = "1.2.840.10008.1.2.1";
const char* const kBigEndian = "1.2.840.10008.1.2.2";
const char* const kJPEGLosslessSV1 = "1.2.840.10008.1.2.4.70";
const char* const kRLE = "1.2.840.10008.1.2.5";

// Lets the tests feed acceptance text straight from memory. Built without a file name it has no
// lists, and the tests below rely on that state accepting every title.
class Checked : public CheckedPDU_Service {
public:
    explicit Checked(const char* fileName = nullptr)
        : CheckedPDU_Service(SocketDULStreamFactory::GetInstance(), fileName) {}
    // Passes the length along with the pointer, so the text needs no closing line break.
    int Parse(const std::string& text) { return InitializeFromText(text.data(), text.size()); }
};

// Keeps the order of the list, so the comparisons below check file order as well as content. Plain
// strings also print readably when an expectation fails.
std::vector<std::string> Texts(const std::vector<RWCString>& list) {
    std::vector<std::string> texts;
    for (const RWCString& entry : list)
        texts.push_back(entry.data());
    return texts;
}

using Strings = std::vector<std::string>;

// ---- The file format --------------------------------------------------------------------------------

TEST(AcceptanceFile, EntriesKeywordsAndComments) {
    // The capture is created after the acceptor, so the final check is about messages from Parse
    // and not from the constructor.
    Checked checked;
    ErrorLogCapture log;
    // A line is name, value, keyword, separated by blanks or tabs. The keyword's case does not
    // matter, and it decides which list the value joins.
    checked.Parse("# a comment line: CT 1.2.3 sop\n"
                  "CT\t1.2.840.10008.5.1.4.1.1.2 sop\n"
                  "MR 1.2.840.10008.5.1.4.1.1.4 ABSTRACT   trailing text is ignored\n"
                  "  # 1.9.9 Sop\n"                       // no comment: a blank comes first
                  "Explicit 1.2.840.10008.1.2.1 Transfer\r\n" // a line end of CR LF
                  "Dicom 1.2.840.10008.3.1.1.1 application\n"
                  "Modality MODALITY1 remoteae\n"
                  "Me QUORINSCP LOCALAE\n"
                  "Two fields\n"
                  "Unknown 1.2.3 keyword\n"
                  "\n"
                  "\t \n"
                  "Last 1.2.840.10008.1.2 TRANSFER"); // the last line has no line break
    // Values and names are parallel lists: the same index belongs to the same line. The indented
    // "#" line is an ordinary entry named "#" with value 1.9.9, because the comment sign counts in
    // the first column and not after a blank.
    EXPECT_EQ(Texts(checked.GetAbstractSyntaxes()), (Strings{kCT, kMR, "1.9.9"}));
    EXPECT_EQ(Texts(checked.GetAbstractSyntaxNames()), (Strings{"CT", "MR", "#"}));
    // The CR must not stick to the keyword, or "Transfer" would not be recognised. "Last" shows
    // that the end of the text closes a line too.
    EXPECT_EQ(Texts(checked.GetTransferSyntaxes()), (Strings{kExplicit, kImplicit}));
    EXPECT_EQ(Texts(checked.GetTransferSyntaxNames()), (Strings{"Explicit", "Last"}));
    EXPECT_EQ(Texts(checked.GetApplicationContexts()), (Strings{"1.2.840.10008.3.1.1.1"}));
    EXPECT_EQ(Texts(checked.GetRemoteAETitles()), (Strings{"MODALITY1"}));
    EXPECT_EQ(Texts(checked.GetRemoteAETitleNames()), (Strings{"Modality"}));
    EXPECT_EQ(Texts(checked.GetLocalAETitles()), (Strings{"QUORINSCP"}));
    // Lines with two fields, an unknown keyword or nothing but white space are dropped silently.
    // The log is kept for lines that break a length limit.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(AcceptanceFile, OverLongLinesAndFieldsAreRefusedAndLogged) {
    // The two sides of the field limit: 63 characters fit, 64 do not.
    const std::string field63(63, '7');
    const std::string field64(64, '7');
    // 6 + 230 + 10 + 10 makes 256 characters. The title in it is too long as well, but the line is
    // expected to be reported once, for its own length.
    const std::string longLine = "Title " + std::string(230, 'A') + " RemoteAE " + std::string(10, 'x');
    ASSERT_GT(longLine.size(), 254u);
    // "Title FITS RemoteAE " takes 20 characters, so 234 more reach exactly 254. That filler is a
    // fourth field, which is why its length does no harm.
    const std::string line254 = "Title FITS RemoteAE " + std::string(254 - 20, 'y');
    ASSERT_EQ(line254.size(), 254u);

    Checked checked;
    ErrorLogCapture log;
    checked.Parse("Name " + field63 + " sop\n" +      // at the limit: kept
                  "Name " + field64 + " sop\n" +      // one too long: refused
                  field64 + " 1.2.3 sop\n" +          // a long name too
                  "Name 1.2.4 " + field64 + "\n" +    // and a long keyword
                  longLine + "\n" +                   // a line of 255 or more: refused whole
                  line254 + "\n" +                    // 254 characters: kept
                  "Name 1.2.5 sop " + field64 + "\n"); // a long field after the third is ignored text
    EXPECT_EQ(Texts(checked.GetAbstractSyntaxes()), (Strings{field63, "1.2.5"}));
    EXPECT_EQ(Texts(checked.GetRemoteAETitles()), (Strings{"FITS"}));
    const auto entries = log.Entries();
    // Must stop the test on a mismatch, since the lines below index up to entry 3.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries[0].find("line 2"), std::string::npos) << entries[0];
    EXPECT_NE(entries[3].find("line 5"), std::string::npos) << entries[3];
    EXPECT_NE(entries[3].find("longer than 254"), std::string::npos) << entries[3];
}

TEST(AcceptanceFile, ReadingAgainReplacesTheLists) {
    Checked checked;
    // Fills three different lists, so that the second text, which names just one of them, shows
    // that the other two are emptied as well and not left over.
    checked.Parse("a 1.2.3 sop\nb 1.2.4 transfer\nc ME localae\n");
    checked.Parse("d 1.2.5 sop\n");
    EXPECT_EQ(Texts(checked.GetAbstractSyntaxes()), (Strings{"1.2.5"}));
    EXPECT_TRUE(checked.GetTransferSyntaxes().empty());
    EXPECT_TRUE(checked.GetLocalAETitles().empty());
    // Releasing empties the list and reports success with 1; the acceptor object itself stays
    // usable.
    EXPECT_EQ(checked.ReleaseMemory(), 1);
    EXPECT_TRUE(checked.GetAbstractSyntaxes().empty());
}

// Gives each test its own new folder, so tests running at the same time cannot read or delete each
// other's file.
class AcceptanceFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array is needed because mkdtemp replaces the X characters in place. The
        // finished name is then copied into the member, as the array ends with SetUp.
        char pattern[] = "/tmp/acceptance-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        itsFolder = pattern;
    }
    void TearDown() override {
        // The file goes first because rmdir removes only an empty folder. In a test that wrote no
        // file this call simply fails, and its result is ignored.
        std::remove((itsFolder + "/accept.txt").c_str());
        rmdir(itsFolder.c_str());
    }
    std::string Write(const std::string& text) {
        const std::string path = itsFolder + "/accept.txt";
        // Binary mode writes the line ends unchanged. The temporary stream is destroyed at the end
        // of this statement, so the file is flushed and closed before anyone gets its path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string itsFolder;
};

TEST_F(AcceptanceFileOnDisk, ReadFromAFile) {
    const std::string path = Write("Modality MODALITY1 RemoteAE\nCT 1.2.840.10008.5.1.4.1.1.2 sop");
    ErrorLogCapture log;
    // Here the capture comes first, so it also covers the reading done in the constructor.
    Checked checked(path.c_str());
    EXPECT_EQ(Texts(checked.GetRemoteAETitles()), (Strings{"MODALITY1"}));
    EXPECT_EQ(Texts(checked.GetAbstractSyntaxes()), (Strings{kCT}));
    // A second read of the same file returns 1 for success and must leave one title, not two: it
    // replaces the list just as parsing from memory does.
    EXPECT_EQ(checked.InitializeFrom(path.c_str()), 1);
    EXPECT_EQ(checked.GetRemoteAETitles().size(), 1u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AcceptanceFileOnDisk, MissingOrUnreadableFileIsLoggedAndAcceptsAll) {
    const std::string missing = itsFolder + "/absent.txt";
    // Each row pairs a name that cannot be read with text its log message must contain. The
    // pointers stay valid because the strings behind them outlive the loop.
    const struct {
        const char* what;
        const char* name;
        const char* logged;
    } cases[] = {
        {"missing file", missing.c_str(), "absent.txt"},
        {"a folder", itsFolder.c_str(), "not a regular file"},
        {"no name", nullptr, "no acceptance file named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Checked checked;
        // Starts with a list that would refuse ANYONE. The last check of the loop therefore passes
        // only if the failed read has cleared it.
        checked.Parse("Modality MODALITY1 RemoteAE\n");
        ErrorLogCapture log;
        // A failed read returns 0 and leaves the acceptor without lists, which means without
        // restrictions. Anyone changing this must keep the log entry, as it is what tells the
        // operator.
        EXPECT_EQ(checked.InitializeFrom(c.name), 0);
        EXPECT_TRUE(checked.GetRemoteAETitles().empty());
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].find(c.logged), std::string::npos) << entries[0];
        EXPECT_NE(entries[0].find("every peer and every syntax will be accepted"), std::string::npos);
        EXPECT_EQ(checked.ShouldIAcceptRemoteAppTitle("ANYONE"), 1);
    }
}

// ---- The decisions ----------------------------------------------------------------------------------

TEST(CheckedHooks, TitlesAreComparedAsAETitles) {
    Checked checked;
    // SEVENTEENCHARSXYZ has 17 characters, one more than an AE title can hold. It matches the
    // 16-character SEVENTEENCHARSXY, so the excess is left out of the comparison.
    checked.Parse("m MODALITY1 RemoteAE\nl SEVENTEENCHARSXYZ RemoteAE\nme QUORINSCP LocalAE\n");
    // Blanks before and after a title do not count, but case and every other character do:
    // MODALITY and MODALITY12 both miss MODALITY1. An empty title matches no entry.
    const struct {
        const char* title;
        int accepted;
    } remote[] = {{"MODALITY1", 1}, {"MODALITY1   ", 1}, {"  MODALITY1", 1}, {"modality1", 0},
                  {"MODALITY", 0},  {"MODALITY12", 0},  {"SEVENTEENCHARSXY", 1}, {"", 0}};
    for (const auto& r : remote)
        EXPECT_EQ(checked.ShouldIAcceptRemoteAppTitle(r.title), r.accepted) << r.title;
    EXPECT_EQ(checked.ShouldIAcceptLocalAppTitle("QUORINSCP"), 1);
    // MODALITY1 is listed as a remote title, which must not open the local list.
    EXPECT_EQ(checked.ShouldIAcceptLocalAppTitle("MODALITY1"), 0);

    // An empty list accepts everything, even an empty title, which a filled list refuses.
    Checked empty;
    EXPECT_EQ(empty.ShouldIAcceptRemoteAppTitle("WHOEVER"), 1);
    EXPECT_EQ(empty.ShouldIAcceptLocalAppTitle(""), 1);
}

TEST(CheckedHooks, ContextsSyntaxesAndRoles) {
    Checked checked;
    checked.Parse("dicom 1.2.840.10008.3.1.1.1 Application\nct 1.2.840.10008.5.1.4.1.1.2 sop\n"
                  "el 1.2.840.10008.1.2.1 transfer\n");
    EXPECT_EQ(checked.ShouldIAcceptApplicationContext(ApplicationContextItem(RWCString("1.2.840.10008.3.1.1.1"))), 1);
    EXPECT_EQ(checked.ShouldIAcceptApplicationContext(ApplicationContextItem(RWCString("1.2.3"))), 0);
    // A listed syntax is accepted with either role set but refused with neither. An unlisted one
    // is refused even with a valid role.
    const struct {
        const char* sop;
        unsigned char scp, scu;
        int accepted;
    } abstracts[] = {{kCT, 0, 1, 1}, {kCT, 1, 0, 1}, {kCT, 0, 0, 0}, {kMR, 0, 1, 0}};
    for (const auto& a : abstracts) {
        // Modifiable copies go to the hook, so the two checks after the call can show that it left
        // the proposed roles alone.
        unsigned char scp = a.scp, scu = a.scu;
        EXPECT_EQ(checked.ShouldIAcceptAbstractSyntax(AbstractSyntaxSubItem(RWCString(a.sop)), scp, scu), a.accepted);
        EXPECT_EQ(scp, a.scp);
        EXPECT_EQ(scu, a.scu);
    }
    EXPECT_EQ(checked.CanYouHandleTransferSyntax(TransferSyntaxItem(RWCString(kExplicit))), 1);
    EXPECT_EQ(checked.CanYouHandleTransferSyntax(TransferSyntaxItem(RWCString(kImplicit))), 0);

    Checked empty;
    unsigned char none = 0;
    // The role rule holds without lists too: no role, no acceptance.
    EXPECT_EQ(empty.ShouldIAcceptAbstractSyntax(AbstractSyntaxSubItem(RWCString(kMR)), none, none), 0);
    // Without a list this hook says yes even to big endian and to an unknown UID. Which syntax
    // finally wins is settled elsewhere, as the last test shows.
    for (const char* syntax : {kImplicit, kBigEndian, kJPEGLosslessSV1, "1.2.3.4"})
        EXPECT_EQ(empty.CanYouHandleTransferSyntax(TransferSyntaxItem(RWCString(syntax))), 1) << syntax;
}

// A whole request in memory, answered by a checked acceptor.
struct Outcome {
    // 1 when the association was accepted, 0 when it was rejected.
    int returned;
    TCResultCode code;
    // PDU type of the answer: 2 for an acceptance, 3 for a rejection, 0 if nothing could be read.
    int type;
    // Filled in for a rejection and otherwise 0.
    int reason;
    std::vector<std::pair<int, std::string>> contexts; // result and syntax per answered context
};

// Writes a request into memory, lets a checked acceptor answer it, and reads that answer back from
// its bytes. Parsing the bytes, rather than asking the acceptor, tests what a peer would really
// receive.
Outcome Answer(const std::string& acceptance, const char* called, const char* calling,
               const std::vector<std::pair<const char*, std::vector<const char*>>>& proposals) {
    AAssociateRQPDU request(calling, called);
    for (const auto& proposal : proposals) {
        std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
        item->SetAbstractSyntax(RWCString(proposal.first));
        for (const char* syntax : proposal.second)
            item->AddTransferSyntax(RWCString(syntax));
        // The request takes over the item here; until then the unique_ptr frees it if filling it
        // fails.
        request.AddPresentationContext(item.release());
    }
    request.GetUserInformationItem().SetMax(MaximumLengthSubItem(16384));
    request.GetUserInformationItem().SetClass(ImplementationClassUIDSubItem(RWCString("1.2.3")));
    MemoryTransport sent;
    PDUOutputStream out(sent, 1 << 20);
    request.Write(out);

    Checked checked;
    checked.Parse(acceptance);
    // Zeroed first, so the early return below yields type 0 and no contexts.
    Outcome outcome{};
    outcome.returned = checked.WaitForAssociationRequest(new MemoryTransport(sent.Output()));
    outcome.code = checked.GetResultCode();
    // The acceptor's output becomes the input of a second transport. The cast is valid because the
    // stream is the MemoryTransport handed over above, and the acceptor must still be alive at
    // this point.
    MemoryTransport answer(static_cast<MemoryTransport*>(checked.GetDULStream())->Output());
    PDUInputStream in(answer);
    if (!in.Start())
        return outcome;
    outcome.type = in.GetPDUType();
    unsigned count = 0;
    if (outcome.type == AAssociateRJPDU::itsPDUType) {
        AAssociateRJPDU reject;
        reject.ReadDynamic(in, count);
        outcome.reason = reject.GetReason();
    } else if (outcome.type == AAssociateACPDU::itsPDUType) {
        AAssociateACPDU accept;
        accept.ReadDynamic(in, count);
        for (const PresentationContextAcceptItem* item : accept.GetAcceptedContextList())
            outcome.contexts.emplace_back(item->GetResult(),
                                          static_cast<const char*>(item->GetTransferSyntax().GetUID()));
    }
    return outcome;
}

TEST(CheckedAssociation, TitlesAreCheckedAgainstTheLists) {
    const std::string lists = "m MODALITY1 RemoteAE\nme QUORINSCP LocalAE\n";
    // The last row has both titles wrong and expects reason 3, not 7: the calling title is checked
    // before the called one.
    const struct {
        const char* called;
        const char* calling;
        int reason;
        TCResultCode code;
    } cases[] = {
        {"QUORINSCP", "MODALITY1", 0, TCNoError},
        {"QUORINSCP", "STRANGER", 3, TCCallingTitleRejected},
        {"OTHERSCP", "MODALITY1", 7, TCCalledTitleRejected},
        {"OTHERSCP", "STRANGER", 3, TCCallingTitleRejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.called) + " " + c.calling);
        const Outcome outcome = Answer(lists, c.called, c.calling, {{kCT, {kExplicit}}});
        EXPECT_EQ(outcome.code, c.code);
        // Reason 0 marks the accepted row, so return value and PDU type are both derived from it.
        EXPECT_EQ(outcome.returned, c.reason == 0 ? 1 : 0);
        EXPECT_EQ(outcome.type, c.reason == 0 ? 2 : 3);
        EXPECT_EQ(outcome.reason, c.reason);
    }
}

TEST(CheckedAssociation, SyntaxListsDecideTheContexts) {
    using Contexts = std::vector<std::pair<int, std::string>>;
    // Three contexts answered in order. The second run passes over RLE for MR because it is not
    // listed. Result 4 means that no proposed transfer syntax was usable, and refused contexts
    // still carry the implicit UID, even where it was not proposed.
    const std::vector<std::pair<const char*, std::vector<const char*>>> proposals = {
        {kCT, {kExplicit, kJPEGLosslessSV1, kImplicit}}, {kMR, {kRLE, kExplicit}}, {kCT, {kBigEndian}}};
    // No lists: every registered syntax is a candidate and compressed ones come first; big endian never wins.
    EXPECT_EQ(Answer("", "A", "B", proposals).contexts,
              (Contexts{{0, kJPEGLosslessSV1}, {0, kRLE}, {4, kImplicit}}));
    // Listed syntaxes only.
    EXPECT_EQ(Answer("e 1.2.840.10008.1.2.1 transfer\n", "A", "B", proposals).contexts,
              (Contexts{{0, kExplicit}, {0, kExplicit}, {4, kImplicit}}));
    // Listed abstract syntaxes only: MR is refused with result 3.
    EXPECT_EQ(Answer("ct 1.2.840.10008.5.1.4.1.1.2 sop\n", "A", "B", proposals).contexts,
              (Contexts{{0, kJPEGLosslessSV1}, {3, kImplicit}, {4, kImplicit}}));
}

} // namespace
