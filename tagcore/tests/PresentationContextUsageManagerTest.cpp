/*
 * These tests describe a manager that learns, per AE title, which pairs of abstract and transfer
 * syntax were used, and proposes contexts for the next association from that history. The
 * requested pair comes first with the uncompressed defaults, then frequent pairs, then recent
 * ones, as long as the caller's maximum allows. Expected proposals are compared as text, and the
 * use counts are read back from the manager's own text output. Most tests use a manager of their
 * own; the last one shares the process-wide instance between threads. Rejected contexts are
 * recorded separately and do not affect the proposals.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"

namespace {

using Manager = PresentationContextUsageManager;

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
const char* const kUS = "1.2.840.10008.5.1.4.1.1.6.1";
const char* const kImplicit = "1.2.840.10008.1.2";
const char* const kExplicit = "1.2.840.10008.1.2.1";
const char* const kBigEndian = "1.2.840.10008.1.2.2";
const char* const kJPEGLossless = "1.2.840.10008.1.2.4.70";
const char* const kRLE = "1.2.840.10008.1.2.5";

// Owns the proposals of a list, as a caller of GetBestProposals does.
struct Proposals {
    Manager::ProposalsList list;
    // The list stores pointers, so its elements must be destroyed explicitly. Instances here stay
    // local and are not copied, as two copies would destroy the same elements.
    ~Proposals() { list.clearAndDestroy(); }

    // "abstract: [ts ts] [ts] | abstract: ..."
    std::string Describe() const {
        std::string text;
        for (const PresentationContextProposals* p : list) {
            if (!text.empty())
                text += " | ";
            text += std::string(p->GetAbstractSyntax().data()) + ":";
            for (const auto* tsList : p->GetTransferSyntaxLists()) {
                text += " [";
                for (size_t i = 0; i < tsList->entries(); ++i)
                    text += (i ? " " : "") + std::string((*tsList)[i]->data());
                text += "]";
            }
        }
        return text;
    }
};

// Builds the expected text for one abstract syntax with a single transfer syntax per list, in the
// form Describe produces. A proposal that put two syntaxes into one context would therefore not
// match.
std::string D(const char* abstractSyntax, std::initializer_list<const char*> lists) {
    std::string text = std::string(abstractSyntax) + ":";
    for (const char* ts : lists)
        text += " [" + std::string(ts) + "]";
    return text;
}

// Use counts of one AE title as its text shows them, by frequency order: (abstract, transfer, count).
std::vector<std::tuple<std::string, std::string, unsigned>> CountsOf(const Manager& manager) {
    std::vector<std::tuple<std::string, std::string, unsigned>> counts;
    const std::string text = manager.ToString().data();
    // A pair is printed twice, once by frequency and once by last use. Cutting the text before the
    // second listing keeps it from being counted double.
    const std::string section = text.substr(0, text.find("by Last Use Time"));
    // The name in parentheses after each UID is skipped, so the match does not depend on the
    // dictionary. Groups 1 to 3 are abstract syntax, transfer syntax and count.
    static const std::regex entry("Key: AS = (\\S+) \\([^)]*\\) TS = (\\S+) \\([^)]*\\)\nUse Count = (\\d+)");
    for (std::sregex_iterator it(section.begin(), section.end(), entry), end; it != end; ++it)
        counts.emplace_back((*it)[1], (*it)[2], static_cast<unsigned>(std::stoul((*it)[3])));
    return counts;
}

TEST(PresentationContextUsageManager, FirstAssociationProposesThePairWithTheUncompressedDefaults) {
    Manager manager;
    Proposals jpeg;
    manager.GetBestProposals(jpeg.list, 128, "NEWPEER", kCT, kJPEGLossless);
    EXPECT_EQ(jpeg.Describe(), D(kCT, {kJPEGLossless, kExplicit, kImplicit}));
    // One context for JPEG and one for each of the two defaults. This cost of 3 is the basis of
    // the limits used below.
    EXPECT_EQ(Manager::CountPresentationContexts(jpeg.list), 3u);

    Proposals explicitLE;
    // The requested syntax is itself a default and is not repeated, so this pair costs 2 contexts
    // instead of 3.
    manager.GetBestProposals(explicitLE.list, 128, "NEWPEER", kCT, kExplicit);
    EXPECT_EQ(explicitLE.Describe(), D(kCT, {kExplicit, kImplicit}));

    Proposals tooSmall;
    // The pair needs 3 contexts and just 2 are allowed. Nothing is added, rather than a part of
    // the group.
    manager.GetBestProposals(tooSmall.list, 2, "NEWPEER", kCT, kJPEGLossless);
    EXPECT_TRUE(tooSmall.list.isEmpty());
    // What the list already holds counts against the maximum.
    manager.GetBestProposals(jpeg.list, 5, "NEWPEER", kMR, kJPEGLossless);
    EXPECT_EQ(jpeg.list.entries(), 1u);
    // The list holds 3 contexts and MR needs 3 more. That fails with a maximum of 5 and fits
    // exactly with 6.
    manager.GetBestProposals(jpeg.list, 6, "NEWPEER", kMR, kJPEGLossless);
    EXPECT_EQ(jpeg.list.entries(), 2u);
    // Asking for proposals records no use, so the manager still knows no AE title.
    EXPECT_EQ(manager.ToString(), "Presentation Context Usage Manager Contents (0 entries):\n");
}

TEST(PresentationContextUsageManager, HistoryAddsFrequentThenRecentPairsInOrder) {
    Manager manager;
    for (int i = 0; i < 10; ++i)
        manager.IncrementUseCount("PACS", kCT, kJPEGLossless);
    manager.IncrementUseCount("PACS", kMR, kExplicit);

    Proposals best;
    // The requested pair has no history, yet it leads the result. CT follows with ten uses, then
    // MR with one.
    manager.GetBestProposals(best.list, 128, "PACS", kUS, kImplicit);
    EXPECT_EQ(best.Describe(), D(kUS, {kImplicit, kExplicit}) + " | " + D(kCT, {kJPEGLossless, kExplicit, kImplicit}) +
                                   " | " + D(kMR, {kExplicit, kImplicit}));
    // 2 contexts for US, 3 for CT and 2 for MR, whose explicit syntax is itself one of the
    // defaults.
    EXPECT_EQ(Manager::CountPresentationContexts(best.list), 7u);

    // Another AE title (also one differing only in case) has no history.
    Proposals other;
    manager.GetBestProposals(other.list, 128, "pacs", kUS, kImplicit);
    EXPECT_EQ(other.Describe(), D(kUS, {kImplicit, kExplicit}));

    // A pair already proposed by the first step is not proposed twice.
    Proposals same;
    manager.GetBestProposals(same.list, 128, "PACS", kCT, kJPEGLossless);
    EXPECT_EQ(same.Describe(), D(kCT, {kJPEGLossless, kExplicit, kImplicit}) + " | " + D(kMR, {kExplicit, kImplicit}));
}

TEST(PresentationContextUsageManager, BudgetsStopTheWalks) {
    Manager manager;
    for (int i = 0; i < 10; ++i)
        manager.IncrementUseCount("PACS", kCT, kJPEGLossless);
    // MR gets one use with each of two transfer syntaxes, so these pairs tie by frequency and
    // differ in the order of last use.
    manager.IncrementUseCount("PACS", kMR, kExplicit);
    manager.IncrementUseCount("PACS", kMR, kRLE); // the most recent

    // 2 for US leave 4, of which 2 for frequency: CT (cost 3) still fits the maximum and spends that
    // half; by last use MR/RLE would cost 3 more, beyond 6: the operation ends.
    Proposals six;
    manager.GetBestProposals(six.list, 6, "PACS", kUS, kImplicit);
    // US and CT take 2 + 3 = 5 of the 6 contexts. The one left over stays unused, because MR with
    // RLE needs 3.
    EXPECT_EQ(six.Describe(), D(kUS, {kImplicit, kExplicit}) + " | " + D(kCT, {kJPEGLossless, kExplicit, kImplicit}));

    // With room, both MR pairs come by frequency (equal counts: the greater transfer syntax first), and
    // explicit VR little endian is already among MR's defaults.
    Proposals roomy;
    manager.GetBestProposals(roomy.list, 128, "PACS", kUS, kImplicit);
    // The result has 2 + 3 + 3 = 8 contexts. Once MR is proposed with RLE and the defaults, its
    // pair with explicit VR is covered and adds none.
    EXPECT_EQ(roomy.Describe(), D(kUS, {kImplicit, kExplicit}) + " | " + D(kCT, {kJPEGLossless, kExplicit, kImplicit}) +
                                    " | " + D(kMR, {kRLE, kExplicit, kImplicit}));
}

TEST(PresentationContextUsageManager, NeverMoreContextsThanAllowed) {
    Manager manager;
    // The fixed seed gives the same history in every run, so a failure can be repeated.
    std::mt19937 random(7);
    const char* syntaxes[] = {kImplicit, kExplicit, kBigEndian, kJPEGLossless, kRLE, "1.2.840.10008.1.2.4.90"};
    for (int i = 0; i < 400; ++i) {
        // 40 abstract syntaxes times 6 transfer syntaxes allow 240 pairs, so 400 uses must repeat
        // some. Suffix 2 is CT itself, which means the requested abstract syntax can occur in the
        // history as well.
        const std::string abstractSyntax = "1.2.840.10008.5.1.4.1.1." + std::to_string(random() % 40);
        manager.IncrementUseCount("PEER", abstractSyntax.c_str(), syntaxes[random() % 6]);
    }
    // The range starts at no contexts and goes past 128. A new list per round keeps earlier
    // proposals from counting against the limit.
    for (int maxCount = 0; maxCount <= 130; ++maxCount) {
        Proposals proposals;
        manager.GetBestProposals(proposals.list, maxCount, "PEER", kCT, syntaxes[maxCount % 6]);
        EXPECT_LE(Manager::CountPresentationContexts(proposals.list), static_cast<unsigned>(maxCount));
        // The requested pair costs at most 3, for a syntax that is not a default plus the two
        // defaults. From 3 upwards it must therefore be present, and in first place.
        if (maxCount >= 3) {
            ASSERT_FALSE(proposals.list.isEmpty()) << maxCount;
            EXPECT_EQ(proposals.list[0]->GetAbstractSyntax(), kCT);
        }
        // The upper bound alone would also hold for a manager that proposes next to nothing. This
        // lower bound demands more than half, for example at least 33 contexts out of 64.
        if (maxCount >= 64) { // the history fills most of what is left
            EXPECT_GT(Manager::CountPresentationContexts(proposals.list), static_cast<unsigned>(maxCount) / 2);
        }
    }
}

TEST(PresentationContextUsageManager, RepeatedUseMovesThePairToTheFrontAndCountsIt) {
    Manager manager;
    manager.IncrementUseCount("PACS", kCT, kExplicit);
    manager.IncrementUseCount("PACS", kMR, kExplicit);
    // The pause separates the times of last use, so that CT is clearly more recent than MR.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager.IncrementUseCount("PACS", kCT, kExplicit);

    const std::string text = manager.ToString().data();
    // Equal positions tie the expected header to the first "Contents" in the text: one AE title
    // with two pairs, even though there were three uses.
    EXPECT_EQ(text.find("Contents (1 entries):\nAE Title = PACS\nEntries (2) by Frequency:\n"), text.find("Contents"));
    const auto byLastUse = text.find("Entries (2) by Last Use Time (MRU first):\nBy Last Use Entry 0:\nKey: AS = " +
                                     std::string(kCT) + " (");
    EXPECT_NE(byLastUse, std::string::npos) << text;
    // The search starts at the last-use listing, so the count printed earlier in the frequency
    // listing cannot satisfy it.
    EXPECT_NE(text.find("\nUse Count = 2\nLast Use = ", byLastUse), std::string::npos);
    EXPECT_NE(text.find("Index by Abstract Syntax and Transfer Syntax contains 2 entries\n"), std::string::npos);
    const auto counts = CountsOf(manager);
    ASSERT_EQ(counts.size(), 2u);
    // The frequency order is ascending: MR with one use comes before CT with two. Proposals take
    // the most used pair first, so they run through this order from its end.
    EXPECT_EQ(counts[0], std::make_tuple(std::string(kMR), std::string(kExplicit), 1u));
    EXPECT_EQ(counts[1], std::make_tuple(std::string(kCT), std::string(kExplicit), 2u));
}

TEST(PresentationContextUsageManager, RejectionsAreKeptForCompressedSyntaxesOnly) {
    Manager manager;
    // Explicit VR is uncompressed, so the call stores nothing and does not even create an entry
    // for the title.
    manager.AddRejectedContext("PACS", kCT, kExplicit);
    EXPECT_EQ(manager.IsRejectedContext("PACS", kCT, kExplicit), 0);
    EXPECT_EQ(manager.IsRejectedContext("NEVERSEEN", kCT, kJPEGLossless), 0);
    // Neither the query above nor this removal may create an entry for an unknown title; the text
    // checked next still reports 0 entries.
    manager.RemoveRejectedContext("NEVERSEEN", kCT, kJPEGLossless);
    EXPECT_EQ(manager.ToString(), "Presentation Context Usage Manager Contents (0 entries):\n");

    manager.AddRejectedContext("PACS", kCT, kJPEGLossless);
    // Adding the same rejection again must not store it twice, which the "(1)" in the text below
    // confirms.
    manager.AddRejectedContext("PACS", kCT, kJPEGLossless);
    EXPECT_EQ(manager.IsRejectedContext("PACS", kCT, kJPEGLossless), 1);
    // A match needs the same title, including its case, and the same abstract syntax.
    EXPECT_EQ(manager.IsRejectedContext("Pacs", kCT, kJPEGLossless), 0);
    EXPECT_EQ(manager.IsRejectedContext("PACS", kMR, kJPEGLossless), 0);
    EXPECT_NE(std::string(manager.ToString().data()).find("Rejected contexts (1):\nRejected Context Entry 0:\nAS = " + std::string(kCT)),
              std::string::npos);

    // Rejections do not change the proposals.
    Proposals proposals;
    manager.GetBestProposals(proposals.list, 128, "PACS", kCT, kJPEGLossless);
    EXPECT_EQ(proposals.Describe(), D(kCT, {kJPEGLossless, kExplicit, kImplicit}));

    // One removal is enough although the rejection was added twice.
    manager.RemoveRejectedContext("PACS", kCT, kJPEGLossless);
    EXPECT_EQ(manager.IsRejectedContext("PACS", kCT, kJPEGLossless), 0);
}

TEST(PresentationContextUsageManager, DefaultsAndHelpers) {
    for (const char* uncompressed : {kImplicit, kExplicit, kBigEndian})
        EXPECT_EQ(Manager::IsCompressed(uncompressed), 0);
    // Anything other than the exact text of the three uncompressed UIDs counts as compressed,
    // including a UID with a trailing space and the empty string.
    for (const char* other : {kJPEGLossless, kRLE, "1.2.840.10008.1.2.1 ", ""})
        EXPECT_EQ(Manager::IsCompressed(other), 1) << other;

    Manager manager;
    RWTValOrderedVector<RWCString> defaults;
    // The old element must vanish: the call replaces the contents of the vector instead of
    // appending to them.
    defaults.append("stale");
    manager.GetDefaultUncompressedTransferSyntaxes(defaults);
    ASSERT_EQ(defaults.entries(), 2u);
    EXPECT_EQ(defaults[0], kExplicit);
    EXPECT_EQ(defaults[1], kImplicit);

    PresentationContextProposals ct(kCT);
    // Counts the defaults still missing from the proposals without adding them: both at first, and
    // none after the next call.
    EXPECT_EQ(manager.CountAddableDefaultTransferSyntaxes(kJPEGLossless, ct), 2u);
    EXPECT_EQ(manager.AddDefaultTransferSyntaxes(kJPEGLossless, ct), 2u);
    EXPECT_EQ(manager.CountAddableDefaultTransferSyntaxes(kJPEGLossless, ct), 0u);
    EXPECT_EQ(manager.AddDefaultTransferSyntaxes(kJPEGLossless, ct), 2u); // counted, not doubled
    EXPECT_EQ(ct.GetPresentationContextCount(), 2u);
    // The requested syntax is left out of the defaults, so with implicit VR just explicit VR is
    // counted.
    EXPECT_EQ(manager.AddDefaultTransferSyntaxes(kImplicit, ct), 1u);

    Manager::ProposalsDictionary dictionary(&RWCString::hash);
    RWCString key(kCT);
    // Key and value are local variables passed by address, so they must not be deleted through the
    // dictionary.
    dictionary.insertKeyAndValue(&key, &ct);
    PresentationContextProposals* found = nullptr;
    EXPECT_EQ(Manager::FindPresentationContextProposals(dictionary, kCT, kImplicit, found), 1);
    EXPECT_EQ(found, &ct);
    // The result is 0, but found still points to the proposals of CT: the abstract syntax is known
    // and just lacks RLE. A caller can tell this apart from an unknown abstract syntax, which sets
    // found to null.
    EXPECT_EQ(Manager::FindPresentationContextProposals(dictionary, kCT, kRLE, found), 0);
    EXPECT_EQ(found, &ct);
    EXPECT_EQ(Manager::FindPresentationContextProposals(dictionary, kMR, kImplicit, found), 0);
    EXPECT_EQ(found, nullptr);

    RWTValOrderedVector<RWCString> implicitOnly;
    implicitOnly.append(kImplicit);
    // The new list replaces both defaults, so a compressed pair now costs 2 contexts instead of 3.
    manager.SetDefaultUncompressedTransferSyntaxes(implicitOnly);
    Proposals proposals;
    manager.GetBestProposals(proposals.list, 128, "PACS", kCT, kJPEGLossless);
    EXPECT_EQ(proposals.Describe(), D(kCT, {kJPEGLossless, kImplicit}));

    // A negative value is stored as it is, neither refused nor clamped.
    manager.SetRecentUseTime(-5);
    EXPECT_EQ(manager.GetRecentUseTime(), -5);
    EXPECT_EQ(&Manager::GetInstance(), &Manager::itsInstance);
    // The factor 7 gives the two parts different weight, so swapping them generally changes the
    // hash. Unsigned arithmetic wraps on overflow.
    EXPECT_EQ(Manager::HashASTSKey(Manager::ASTSKey(kCT, kRLE)),
              RWCString(kCT).hash() * 7u + RWCString(kRLE).hash());
}

// Eight threads count uses, ask for proposals and record rejections at once on the process's instance;
// afterwards every count adds up.
TEST(PresentationContextUsageManager, ManyThreadsLeaveConsistentCounts) {
    Manager& manager = Manager::itsInstance;
    // The instance outlives this test, so a random title keeps its counts apart from those of
    // other users of the instance.
    const std::string title = "THREADS" + std::to_string(std::random_device()() % 100000);
    const char* abstractSyntaxes[] = {kCT, kMR, kUS};
    const char* transferSyntaxes[] = {kExplicit, kJPEGLossless};
    const int threads = 8, rounds = 300;

    std::vector<std::thread> workers;
    // The thread number is captured by value because the loop changes it. The rest is captured by
    // reference, which works because the threads are joined before these variables go out of
    // scope.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // The indices modulo 3 and 2 run through all six pairs in six rounds. Each thread
                // thus uses a pair 300 / 6 = 50 times, and eight threads bring each pair to 400.
                const char* as = abstractSyntaxes[(t + i) % 3];
                const char* ts = transferSyntaxes[i % 2];
                manager.IncrementUseCount(title.c_str(), as, ts);
                if (i % 10 == 0) {
                    Proposals proposals;
                    manager.GetBestProposals(proposals.list, 16, title.c_str(), as, ts);
                    // The list belongs to this thread, so the limit must hold however much the
                    // shared history changes meanwhile.
                    EXPECT_LE(Manager::CountPresentationContexts(proposals.list), 16u);
                    manager.AddRejectedContext(title.c_str(), as, kRLE);
                    // The result is not checked, since another thread may add or remove the same
                    // rejection at that moment.
                    manager.IsRejectedContext(title.c_str(), as, kRLE);
                    if (t % 2)
                        manager.RemoveRejectedContext(title.c_str(), as, kRLE);
                    // Formatting walks through the whole history while other threads change it.
                    manager.ToString();
                }
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    // Expected counts, worked out the way the threads chose their pairs.
    std::map<std::pair<std::string, std::string>, unsigned> expected;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < rounds; ++i)
            ++expected[{abstractSyntaxes[(t + i) % 3], transferSyntaxes[i % 2]}];

    // Only this title's section of the text.
    unsigned total = 0;
    const std::string text = manager.ToString().data();
    // The newline ends the title, so THREADS1 cannot match an entry for THREADS12.
    const auto begin = text.find("AE Title = " + title + "\n");
    ASSERT_NE(begin, std::string::npos);
    const auto end = text.find("Index by Abstract Syntax", begin);
    const std::string section = text.substr(begin, end - begin);
    static const std::regex entry("Key: AS = (\\S+) \\([^)]*\\) TS = (\\S+) \\([^)]*\\)\nUse Count = (\\d+)");
    // The section lists each pair by frequency and again by last use. Reading both parts would
    // double the total.
    const std::string byFrequency = section.substr(0, section.find("by Last Use Time"));
    std::vector<unsigned> order;
    for (std::sregex_iterator it(byFrequency.begin(), byFrequency.end(), entry), stop; it != stop; ++it) {
        const unsigned count = static_cast<unsigned>(std::stoul((*it)[3]));
        // A pair that was not expected is created with 0 by the map and fails this comparison. A
        // missing pair shows up in the size check after the loop.
        EXPECT_EQ(count, (expected[{(*it)[1], (*it)[2]}])) << (*it)[1] << " " << (*it)[2];
        order.push_back(count);
        total += count;
    }
    EXPECT_EQ(order.size(), expected.size());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // 8 threads times 300 rounds make 2400 uses. A lost update would lower this sum.
    EXPECT_EQ(total, static_cast<unsigned>(threads * rounds));
    EXPECT_NE(section.find("Entries (6) by Last Use Time"), std::string::npos);
    EXPECT_NE(text.find("contains 6 entries\n", begin), std::string::npos);
}

} // namespace
