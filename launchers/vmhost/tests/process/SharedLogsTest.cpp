// The viewer's default logs in shared temporary folders, as a second local user meets them: whatever
// another user left there under a log's name stays as it was, and the launcher writes its logs into
// files of its own, private to it, and starts the viewer all the same.
#include "launchers/vmhost/tests/process/VmhostHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vmhost_test::Harness;
using vmhost_test::Outcome;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;
constexpr const char* kErrorLog = "Hoststart-err.txt";
constexpr const char* kOutputLog = "Hoststart-out.txt";

// What can be seen of a directory entry without following it.
struct Entry {
    fs::file_type type = fs::file_type::none;
    mode_t mode = 0;
    uid_t owner = 0;
    nlink_t links = 0;
    off_t size = 0;
    std::string content;  // of a file, or a link's target

    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "type " << static_cast<int>(e.type) << " mode " << std::oct << e.mode << std::dec << " owner "
              << e.owner << " links " << e.links << " size " << e.size << " \"" << e.content << "\"";
}

Entry look(const fs::path& path) {
    Entry entry;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return entry;
    }
    entry.type = fs::symlink_status(path).type();
    entry.mode = status.st_mode & 07777;
    entry.owner = status.st_uid;
    entry.links = status.st_nlink;
    entry.size = status.st_size;
    if (S_ISLNK(status.st_mode)) {
        entry.content = fs::read_symlink(path).string();
    } else if (S_ISREG(status.st_mode)) {
        entry.content = Harness::readFile(path);
    }
    return entry;
}

// A log the launcher made or took for itself: a private regular file of its user.
void expectOwnLog(const fs::path& path, const std::string& content) {
    const Entry entry = look(path);
    EXPECT_EQ(entry.type, fs::file_type::regular) << path;
    EXPECT_EQ(entry.owner, geteuid()) << path;
    EXPECT_EQ(entry.mode, 0600u) << path;
    EXPECT_EQ(entry.links, 1u) << path;
    EXPECT_EQ(entry.content, content) << path;
}

// Sets the file mode creation mask for the lifetime of the object, so that what the launcher creates
// shows the mode it asks for.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(umask(mask)) {}
    ~Umask() { umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

struct PlantCase {
    const char* name;
    const char* entry;  // the log name planted in the first shared folder
    const char* kind;   // "file" (world-writable), "folder" or "link" (to a file of the launcher's user)
};

[[maybe_unused]] void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedByAnotherUser : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedByAnotherUser, StaysAsItWasAndTheViewerLogsToItsOwnFiles) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as a second user needs root";
    }
    const PlantCase& c = GetParam();
    Harness harness;
    harness.shareWork({"temp", "tmp"});
    const fs::path victim = harness.work() / "victim.txt";
    std::ofstream(victim) << "the launcher user's own file\n";
    const fs::path planted = harness.work() / "temp" / c.entry;
    const std::string kind = c.kind;
    if (kind == "file") {
        vmhost_test::runAs(kOtherUser, kOtherGroup,
                           {"/bin/sh", "-c", "umask 0; echo planted by another user > \"$0\"", planted.string()});
    } else if (kind == "folder") {
        vmhost_test::runAs(kOtherUser, kOtherGroup, {"/bin/mkdir", planted.string()});
    } else {
        vmhost_test::runAs(kOtherUser, kOtherGroup, {"/bin/ln", "-s", victim.string(), planted.string()});
    }
    const Entry before = look(planted);
    ASSERT_EQ(before.owner, kOtherUser);
    const std::string victimBefore = Harness::readFile(victim);
    const fs::path home = harness.makeApplication("viewer");
    const fs::path program = home / "bin" / "Vmhost";

    Outcome outcome;
    {
        const Umask open(0);
        outcome = harness.run(program, {program.string()});
    }
    // The viewer's main ran and returned.
    const bool errorPlanted = std::string(c.entry) == kErrorLog;
    const fs::path errorLog = harness.work() / (errorPlanted ? "tmp" : "temp") / kErrorLog;
    const fs::path outputLog = harness.work() / "tmp" / kOutputLog;
    ASSERT_EQ(outcome.code, 0) << outcome.errors << Harness::readFile(errorLog);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(fs::exists(home / "vmhost-record.txt"));

    EXPECT_EQ(look(planted), before);
    EXPECT_EQ(Harness::readFile(victim), victimBefore);
    expectOwnLog(errorLog, "RecordingMain: standard error\n");
    expectOwnLog(outputLog, "RecordingMain: standard output\n");
    if (errorPlanted) {
        // The output log goes along with the error log.
        EXPECT_FALSE(fs::exists(fs::symlink_status(harness.work() / "temp" / kOutputLog)));
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, PlantedByAnotherUser,
                         ::testing::Values(PlantCase{"error_log_file", kErrorLog, "file"},
                                           PlantCase{"error_log_folder", kErrorLog, "folder"},
                                           PlantCase{"error_log_link", kErrorLog, "link"},
                                           PlantCase{"output_log_file", kOutputLog, "file"},
                                           PlantCase{"output_log_folder", kOutputLog, "folder"},
                                           PlantCase{"output_log_link", kOutputLog, "link"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The launcher's own logs from an earlier start are kept and appended to, and made private when they
// were not; a log of its own that has a second name elsewhere is not written through.
TEST(OwnSharedLogs, AreAppendedToUnlessLinkedElsewhere) {
    Harness harness;
    fs::create_directories(harness.work() / "temp");
    fs::create_directories(harness.work() / "tmp");
    const fs::path earlierError = harness.work() / "temp" / kErrorLog;
    std::ofstream(earlierError) << "earlier error\n";
    fs::permissions(earlierError, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::others_read);
    const fs::path elsewhere = harness.work() / "elsewhere.txt";
    std::ofstream(elsewhere) << "another name of the same file\n";
    fs::create_hard_link(elsewhere, harness.work() / "temp" / kOutputLog);
    const fs::path home = harness.makeApplication("viewer");
    const fs::path program = home / "bin" / "Vmhost";

    const Outcome outcome = harness.run(program, {program.string()});
    ASSERT_EQ(outcome.code, 0) << outcome.errors << Harness::readFile(earlierError);
    expectOwnLog(earlierError, "earlier error\nRecordingMain: standard error\n");
    EXPECT_EQ(Harness::readFile(elsewhere), "another name of the same file\n");
    expectOwnLog(harness.work() / "tmp" / kOutputLog, "RecordingMain: standard output\n");
}

}  // namespace
