/*
 * Exercises log streams that write to a file, save it under a stamped name once it passes a size
 * threshold and go on in an empty one, and the capturing variant that also hands the text of an
 * entry to a callback. Every test works in its own temporary folder and judges the streams mainly
 * by the file names and contents found there. Entries carry a number in their text, so a lost or
 * misplaced entry can be named. Captured text goes to a global list, because the callback is a
 * plain function; tests that read the list clear it first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tagcore/foundation/CapturingVersioningLogStream.h"
#include "tagcore/foundation/VersioningLogStream.h"

namespace fs = std::filesystem;

namespace {

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qn-logs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order. Sorting makes positions in the result
        // meaningful and puts the saved versions of a log in the order of their stamps.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file of the folder, the saved versions in the order they were saved, the current file last.
    std::string AllText(const std::string& current) const {
        std::vector<std::string> names = Names();
        std::string text;
        for (const auto& n : names)
            if (n != current)
                text += Read(dir / n);
        return text + Read(dir / current);
    }

    fs::path dir;
};

// The words after the number keep entries distinct in a text search: entry 1 is not found inside
// entry 10.
std::string Entry(int i) { return "entry number " + std::to_string(i) + " with some text to fill the file"; }

// Writes the entries from up to but not including to. It is a template so that the plain and the
// capturing stream go through the same calls.
template <class Stream> void WriteEntries(Stream& log, int from, int to) {
    for (int i = from; i < to; ++i)
        log << startentry << Entry(i) << std::endl << endentry;
}

TEST_F(LogFolder, AFilePastItsThresholdIsSavedUnderAStampedNameAndStartedAfresh) {
    VersioningLogStream log(Path("app.log").c_str(), 1000, 10, 64);
    EXPECT_EQ(log.GetFilename(), Path("app.log").c_str());
    EXPECT_EQ(log.GetThreshold(), 1000u);
    int written = 0;
    // The log file exists from the start, so one name means no switch yet. An entry has at least
    // 47 bytes of text with its newline, so about 22 entries pass 1000 bytes and the limit of 100
    // only stops a stream that fails to switch.
    while (Names().size() == 1) {
        ASSERT_LT(written, 100) << "never switched";
        WriteEntries(log, written, written + 1);
        ++written;
    }
    auto names = Names();
    // The saved name comes first because '-' sorts before '.'.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "app.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(names[0], m, std::regex("app-([0-9]{1,20})\\.log"))) << names[0];
    // The size is checked after an entry is complete, so the saved file is at least as large as
    // the threshold and ends with the entry that crossed it.
    EXPECT_GE(fs::file_size(dir / names[0]), 1000u);
    EXPECT_EQ(fs::file_size(dir / "app.log"), 0u) << "the new file starts empty";
    std::string saved = Read(dir / names[0]);
    EXPECT_NE(saved.find(Entry(written - 1)), std::string::npos) << "the entry that passed the limit is in the saved file";

    WriteEntries(log, written, written + 1);
    EXPECT_NE(Read(dir / "app.log").find(Entry(written)), std::string::npos);
}

TEST_F(LogFolder, NothingIsLostAcrossSwitchesWhileEightThreadsWrite) {
    VersioningLogStream log(Path("busy.log").c_str(), 4000, 10, 64);
    // Thread t numbers its entries from t * 1000, so the ranges do not overlap and all 800 texts
    // are different.
    const int kThreads = 8, kEntries = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { WriteEntries(log, t * 1000, t * 1000 + kEntries); });
    for (auto& th : threads)
        th.join();
    // Output is switched off before the files are read back.
    log.Off();
    // With its start line an entry takes at least 70 bytes, so 800 of them fill 56000 bytes or
    // more, enough for over ten files of about 4000.
    EXPECT_GT(Names().size(), 10u);
    std::string all = AllText("busy.log");
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEntries; ++i)
            ASSERT_NE(all.find(Entry(t * 1000 + i) + "\n"), std::string::npos) << t << "/" << i;
    // Entries are whole in whichever file holds them, and numbered 1 .. n overall.
    std::istringstream in(all);
    // Despite its name, expected collects the highest entry number seen. Both it and the number of
    // start lines must come to 800, which shows that numbering carries on from one file to the
    // next instead of restarting.
    unsigned expected = 0, starts = 0;
    std::regex start("^-{19}> ([0-9]+) .*");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, start)) {
            ++starts;
            expected = std::max(expected, static_cast<unsigned>(std::stoul(m[1])));
        }
    }
    EXPECT_EQ(starts, static_cast<unsigned>(kThreads * kEntries));
    EXPECT_EQ(expected, static_cast<unsigned>(kThreads * kEntries));
}

TEST_F(LogFolder, SavedNamesKeepTheExtensionOrItsAbsence) {
    // The stamp goes before the last dot, so my.app.log keeps my.app together and a bare trailing
    // dot counts as an extension. A threshold of 1 makes the first entry cause a switch.
    struct Case {
        const char* name;
        const char* pattern;
    } cases[] = {
        {"trace", "trace-[0-9]+"},
        {"trace.", "trace-[0-9]+\\."},
        {"my.app.log", "my\\.app-[0-9]+\\.log"},
    };
    for (const auto& c : cases) {
        {
            VersioningLogStream log(Path(c.name).c_str(), 1, 10, 64);
            WriteEntries(log, 0, 1);
        }
        auto names = Names();
        ASSERT_EQ(names.size(), 2u) << c.name;
        // Both names are tried, because the position of the saved one varies: trace sorts before
        // trace-1, but trace. sorts after it.
        bool matched = false;
        for (const auto& n : names)
            matched = matched || std::regex_match(n, std::regex(c.pattern));
        EXPECT_TRUE(matched) << c.name << ": " << names[0] << ", " << names[1];
        fs::remove_all(dir);
        // remove_all deletes the folder as well, so it is made again for the next case. The stream
        // has already been closed by the end of its scope.
        fs::create_directory(dir);
    }
}

TEST_F(LogFolder, ThresholdZeroOrAnotherTargetNeverSwitches) {
    {
        VersioningLogStream log(Path("never.log").c_str(), 0, 10, 64);
        WriteEntries(log, 0, 50);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"never.log"});

    VersioningLogStream file(Path("target.log").c_str(), 1, 10, 64);
    VersioningLogStream redirected(file); // copies the name but has no file of its own
    EXPECT_EQ(redirected.GetFilename(), file.GetFilename());
    // A threshold of 1 would save the file after one entry. With 0 on the stream that owns the
    // file, five entries written through the redirected one add no name to the folder.
    file.SetThreshold(0);
    WriteEntries(redirected, 0, 5);
    EXPECT_EQ(Names().size(), 2u) << "only never.log and target.log";

    std::ostringstream out;
    VersioningLogStream plain(1);
    plain.On(out);
    WriteEntries(plain, 0, 5);
    // A stream that writes to an ostream has no file name to build a saved name from, and its
    // entries simply go to that target.
    EXPECT_TRUE(plain.GetFilename().isNull());
    EXPECT_NE(out.str().find(Entry(4)), std::string::npos);
}

TEST_F(LogFolder, AnExistingFileIsAppendedToAndALinkIsNotFollowed) {
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the log opens the file.
        std::ofstream(Path("old.log")) << "earlier text\n";
    }
    {
        VersioningLogStream log(Path("old.log").c_str(), 0, 10, 64);
        WriteEntries(log, 0, 1);
    }
    std::string text = Read(dir / "old.log");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the old text still comes first.
    EXPECT_EQ(text.rfind("earlier text\n", 0), 0u);
    EXPECT_NE(text.find(Entry(0)), std::string::npos);

    // The link may be made before its target exists. The target is then filled with known text, so
    // that anything written through the link would show.
    fs::create_symlink(dir / "victim", dir / "link.log");
    {
        std::ofstream(Path("victim")) << "keep";
    }
    {
        VersioningLogStream log(Path("link.log").c_str(), 0, 10, 64);
        WriteEntries(log, 0, 1); // discarded: the file cannot be opened
        CapturingVersioningLogStream capturing(Path("link.log").c_str(), 0);
        WriteEntries(capturing, 0, 1);
    }
    EXPECT_EQ(Read(dir / "victim"), "keep");
}

// ---- capturing ---------------------------------------------------------------------------------

std::vector<std::string> gCaptured;
// Copies the text into the global list, so it can be checked after the stream has emptied its
// capture buffer.
void Collect(CapturingVersioningLogStream&, const RWCString& text) { gCaptured.push_back(text.std()); }

TEST_F(LogFolder, TheCallbackReceivesTheTextOfEachEntryThatHasText) {
    gCaptured.clear();
    CapturingVersioningLogStream log(Path("cap.log").c_str(), 0);
    log.SetCaptureCallback(&Collect);
    EXPECT_EQ(log.GetCallback(), &Collect);
    EXPECT_EQ(log.GetMaxCaptureSize(), 4096u);
    log << startentry << "first " << 1 << std::endl << endentry;
    log << startentry << endentry; // no text: no call
    log << startwarningentry << "second" << std::endl << RWCString("name") << std::endl << endentry;
    // The callback runs once per entry at endentry with what was written in between, joined over
    // several insertions. The start line is not part of it, and the empty entry adds no call.
    ASSERT_EQ(gCaptured.size(), 2u);
    EXPECT_EQ(gCaptured[0], "first 1\n");
    EXPECT_EQ(gCaptured[1], "second\nname\n");
    EXPECT_EQ(log.GetCaptureLength(), 0u) << "emptied after each entry";
    EXPECT_FALSE(log.IsCaptureEnabled());
    EXPECT_NE(Read(dir / "cap.log").find("second\nname\n"), std::string::npos);

    // A maximum of 0 turns capturing off, so the list stays at two although the callback is still
    // set.
    log.SetMaxCaptureSize(0);
    log << startentry << "not captured" << std::endl << endentry;
    EXPECT_EQ(gCaptured.size(), 2u);
}

TEST_F(LogFolder, AStreamRedirectedToACapturingStreamCapturesThroughIt) {
    gCaptured.clear();
    CapturingVersioningLogStream owner(Path("owner.log").c_str(), 0);
    CapturingVersioningLogStream client;
    client.On(owner);
    client.SetCaptureCallback(&Collect);
    // The client has no file or capture limit of its own; 4096 is the value the owner was created
    // with.
    EXPECT_EQ(client.GetMaxCaptureSize(), 4096u) << "asks the owner";
    client << startentry << "from client" << std::endl << endentry;
    ASSERT_EQ(gCaptured.size(), 1u);
    EXPECT_EQ(gCaptured[0], "from client\n");
    EXPECT_NE(Read(dir / "owner.log").find("from client"), std::string::npos);
}

TEST_F(LogFolder, AStreamWritingElsewhereCapturesNothing) {
    gCaptured.clear();
    std::ostringstream out;
    CapturingVersioningLogStream log;
    log.On(out);
    log.SetCaptureCallback(&Collect);
    log << startentry << "text" << std::endl << endentry;
    EXPECT_EQ(log.GetCaptureLength(), 0u);
    // With an ostream as the target there is nothing to capture into: the limit reads 0 and the
    // callback is not called, while the text still reaches the target.
    EXPECT_EQ(log.GetMaxCaptureSize(), 0u);
    EXPECT_TRUE(gCaptured.empty());
    EXPECT_NE(out.str().find("text"), std::string::npos);
}

TEST_F(LogFolder, ACapturingStreamSwitchesVersionsToo) {
    gCaptured.clear();
    CapturingVersioningLogStream log(Path("cv.log").c_str(), 500);
    log.SetCaptureCallback(&Collect);
    WriteEntries(log, 0, 20);
    // Twenty entries of at least 70 bytes make 1400 or more, which passes the limit of 500 at
    // least twice and leaves two saved files beside the current one.
    EXPECT_GT(Names().size(), 2u);
    EXPECT_EQ(gCaptured.size(), 20u) << "capturing goes on in every new file";
    std::string all = AllText("cv.log");
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(all.find(Entry(i)), std::string::npos) << i;
}

TEST_F(LogFolder, AFileThatCannotBeOpenedDiscardsOutput) {
    CapturingVersioningLogStream log(Path("missing/dir.log").c_str(), 10);
    WriteEntries(log, 0, 3);
    // The missing folder is not created, and writing past the threshold of 10 must not attempt a
    // switch that leaves a file behind.
    EXPECT_EQ(Names().size(), 0u);
    VersioningLogStream plain(Path("missing/dir.log").c_str(), 10, 10, 64);
    WriteEntries(plain, 0, 3);
    EXPECT_EQ(Names().size(), 0u);
}

} // namespace
