// The launcher under its own name: every value has a default, the heap follows the machine's memory,
// and the logs go to the shared temporary folders.
#include "launchers/vmhost/tests/process/VmhostHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vmhost_test::Harness;
using vmhost_test::Outcome;
using vmhost_test::Record;

// No test here passes this class on the command line; it is expected in sun.java.command as the
// launcher's default.
constexpr const char* kViewerClass = "com.quorin.viewer.service.ViewerApplication";

// "file:///" and the absolute path without its leading slash, blanks as %20.
std::string codebase(const fs::path& home) {
    std::string path = (home / "QuorinViewer.jar").string().substr(1);
    // Searching on from the replaced position is enough, since "%20" holds no blank itself.
    // Characters other than blanks are left as they are.
    for (auto at = path.find(' '); at != std::string::npos; at = path.find(' ', at)) {
        path.replace(at, 1, "%20");
    }
    return "-Djava.rmi.server.codebase=file:///" + path;
}

// The sizes are text because they go into environment variables and test names unchanged; heap is
// the value expected for both -Xmx and -Xms.
struct MemoryCase {
    const char* installedMiB;
    const char* physicalMiB;
    const char* heap;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failing case
// shows its two sizes.
[[maybe_unused]] void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.installedMiB << " MiB installed, " << c.physicalMiB << " MiB physical";
}

class ViewerModeHeap : public ::testing::TestWithParam<MemoryCase> {};

// Starts the launcher with nothing but its program name, then compares what the main class
// recorded about its arguments, VM options and properties with the full set of defaults. The lists
// are compared whole, so an added, dropped or reordered default fails the test.
TEST_P(ViewerModeHeap, StartsTheViewerWithNoArguments) {
    const MemoryCase& memory = GetParam();
    Harness harness;
    fs::create_directory(harness.work() / "temp");
    // The blank in the folder name matters: it must become %20 in the codebase option but stay a
    // blank in application.home and the class path.
    const fs::path home = harness.makeApplication("Quorin Viewer");
    const fs::path program = home / "bin" / "Vmhost";

    // Both sizes are handed over as variables, so the expected heap does not depend on the machine
    // that runs the test.
    const Outcome outcome = harness.run(program, {program.string()},
                                        {{"QN_INSTALLED_MEMORY_MIB", memory.installedMiB},
                                         {"QN_PHYSICAL_MEMORY_MIB", memory.physicalMiB}});
    ASSERT_EQ(outcome.code, 0) << outcome.errors
                               << Harness::readFile(harness.work() / "temp" / "Hoststart-err.txt");
    // Everything went to the logs in the first temporary folder.
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Harness::readFile(harness.work() / "temp" / "Hoststart-out.txt"), "RecordingMain: standard output\n");
    EXPECT_EQ(Harness::readFile(harness.work() / "temp" / "Hoststart-err.txt"), "RecordingMain: standard error\n");

    // The process id is known only after the run, so the expected argument is built here. The main
    // class must have been given the id of the very process the harness reports.
    const std::string pid = "ProcessID=" + std::to_string(outcome.pid);
    const std::string heap = memory.heap;
    const Record record = Harness::readRecord(home / "vmhost-record.txt");
    EXPECT_EQ(record.arguments, (std::vector<std::string>{pid, "defaultHostID="}));
    // The VM lists its options without the class path and the Java command, which it keeps apart; the
    // launcher's abort hook comes first.
    EXPECT_EQ(record.jvmOptions,
              (std::vector<std::string>{"abort", "-Dapplication.home=" + home.string(), codebase(home), "-Xmx" + heap,
                                        "-Xms" + heap, "-Dsun.java2d.ddoffscreen=false", "-Xss320k"}));
    EXPECT_EQ(record.properties.at("java.class.path"), (home / "QuorinViewer.jar").string());
    // The VM keeps the main class and its arguments here as one line joined by blanks, so this
    // also shows which class was started.
    EXPECT_EQ(record.properties.at("sun.java.command"), std::string(kViewerClass) + " " + pid + " defaultHostID=");
    EXPECT_EQ(record.properties.at("application.home"), home.string());
    // Counted rather than read with at(), which would throw for the missing key that is expected
    // here.
    EXPECT_EQ(record.properties.count("env.class.path"), 0u);
    // The private runtime's lib folder has to come before the system folders.
    EXPECT_EQ(record.path, (home / "privatejre" / "lib").string() + ":/usr/bin:/bin");
}

// The expected heaps fit 15 percent of the memory, rounded down and kept between 128 and 307 MiB:
// 1000 gives 150, 1024 gives 153 (from 153.6), 768 would give 115 and is raised to 128, and 4096
// would give 614 and is cut to 307. An installed size of 0 falls back on the physical size, and
// with both 0 the upper value is used.
INSTANTIATE_TEST_SUITE_P(Memory, ViewerModeHeap,
                         ::testing::Values(MemoryCase{"768", "0", "128m"}, MemoryCase{"1000", "0", "150m"},
                                           MemoryCase{"1024", "0", "153m"}, MemoryCase{"4096", "0", "307m"},
                                           MemoryCase{"0", "1000", "150m"}, MemoryCase{"0", "0", "307m"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ; both sizes together ensure that, as in
                             // installed768_physical0.
                             return std::string("installed") + info.param.installedMiB + "_physical" +
                                    info.param.physicalMiB;
                         });

// Options given with -J come first and in their order, and defaults only fill the gaps: the given
// -Xss and ddoffscreen values stand alone, and -Xms follows the given -Xmx96m instead of the
// machine's memory. Of the -P arguments, localOnly is not passed on, and ProcessID=42 gives way to
// the real process id at the end.
TEST(ViewerMode, CdLaunchLineReplacesTheDefaults) {
    Harness harness;
    fs::create_directory(harness.work() / "temp");
    const fs::path home = harness.makeApplication("viewer");
    const fs::path program = home / "bin" / "Vmhost";
    const std::string classPath = "-Djava.class.path=" + (home / "QuorinViewer.jar").string();

    const Outcome outcome = harness.run(
        program, {program.string(), "-J" + classPath, "-J-Dsun.java2d.ddoffscreen=true", "-J-Xmx96m", "-J-Xss512k",
                  "-PlocalOnly", "-PProcessID=42", "-Pcache.path=", "-Psecondary=false",
                  "-PViewerLaunchedFromCD=true", "-PCDViewer=false", "-PlocalStudyDirectory=/media/cd rom"});
    ASSERT_EQ(outcome.code, 0) << Harness::readFile(harness.work() / "temp" / "Hoststart-err.txt");

    const std::string pid = "ProcessID=" + std::to_string(outcome.pid);
    const Record record = Harness::readRecord(home / "vmhost-record.txt");
    EXPECT_EQ(record.arguments,
              (std::vector<std::string>{"cache.path=", "secondary=false", "ViewerLaunchedFromCD=true",
                                        "CDViewer=false", "localStudyDirectory=/media/cd rom", pid}));
    EXPECT_EQ(record.jvmOptions,
              (std::vector<std::string>{"abort", "-Dsun.java2d.ddoffscreen=true", "-Xmx96m", "-Xss512k",
                                        "-Dapplication.home=" + home.string(), codebase(home), "-Xms96m"}));
    EXPECT_EQ(record.properties.at("java.class.path"), (home / "QuorinViewer.jar").string());
    // The blank in "cd rom" is indistinguishable from a separator in this joined line; the
    // comparison of record.arguments above is what shows that the folder arrived as one argument.
    EXPECT_EQ(record.properties.at("sun.java.command"),
              std::string(kViewerClass) +
                  " cache.path= secondary=false ViewerLaunchedFromCD=true CDViewer=false "
                  "localStudyDirectory=/media/cd rom " + pid);
}

// The error log is already open when the runtime is found missing, so the message lands there and
// the original standard error stays empty.
TEST(ViewerMode, MissingPrivateRuntimeEndsWith248) {
    Harness harness;
    fs::create_directory(harness.work() / "temp");
    const fs::path home = harness.makeApplication("viewer", false);
    const fs::path program = home / "bin" / "Vmhost";

    const Outcome outcome = harness.run(program, {program.string()});
    EXPECT_EQ(outcome.code, 248);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Harness::readFile(harness.work() / "temp" / "Hoststart-err.txt"),
              "Failed to change current working directory before loading JVM from " + home.string() +
                  "/privatejre/lib/server/libjvm.so System Error: No such file or directory\n");
}

// Where the viewer's logs land when the first temporary folder does not take them. The stand-in VM
// library prints "fake main ran" on standard output.
struct LogFolderCase {
    const char* name;
    std::vector<std::string> folders;          // folders to make below the scratch folder
    // Values may contain {work}, which the test expands to the scratch folder before the start.
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;        // after the program name
    std::map<std::string, std::string> traps;  // entry below the scratch folder: "link" (to a file), "fifo"
    const char* errorFolder;                   // where the error log goes, or "" when standard error stays
    const char* outputFolder;                  // where the output log goes, or "" when standard output stays
    // Stays 0 when no folder takes a log, since the launcher then carries on with the original
    // streams.
    int code;
    const char* errors;                        // on the original standard error
    const char* output;                        // on the original standard output
    const char* errorLog;                      // the error log's content
};

[[maybe_unused]] void PrintTo(const LogFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewerModeLogs : public ::testing::TestWithParam<LogFolderCase> {};

TEST_P(ViewerModeLogs, FallBackThroughTheTemporaryFolders) {
    const LogFolderCase& c = GetParam();
    Harness harness;
    for (const auto& folder : c.folders) {
        fs::create_directories(harness.work() / folder);
    }
    // The target of every planted link. Its content is compared at the end of each case, which
    // would reveal a log written through a link.
    const fs::path victim = harness.work() / "victim.txt";
    std::ofstream(victim) << "keep\n";
    for (const auto& [entry, kind] : c.traps) {
        if (kind == "link") {
            fs::create_symlink(victim, harness.work() / entry);
        } else {
            // Opening a FIFO for writing normally blocks until a reader appears, and nothing here
            // reads it, so a launcher that simply opened it would hang.
            ASSERT_EQ(mkfifo((harness.work() / entry).c_str(), 0600), 0);
        }
    }
    // No private runtime is needed, because -jvm below names the library to load.
    const fs::path home = harness.makeApplication("viewer", false);
    const fs::path program = home / "bin" / "Vmhost";
    std::vector<std::string> argv{program.string(), "-jvm", VMHOST_FAKE_JVM};
    for (const auto& argument : c.arguments) {
        argv.push_back(harness.expand(argument));
    }
    std::map<std::string, std::string> environment;
    for (const auto& [name, value] : c.environment) {
        environment[name] = harness.expand(value);
    }

    const Outcome outcome = harness.run(program, argv, environment);
    EXPECT_EQ(outcome.code, c.code);
    // Puts the real program path in place of {program}, whose 9 characters are the length
    // replaced, and leaves {work} to the harness. The table is built before the scratch folder
    // exists, so it can hold only placeholders.
    auto fill = [&](std::string text) {
        for (auto at = text.find("{program}"); at != std::string::npos; at = text.find("{program}")) {
            text.replace(at, 9, program.string());
        }
        return harness.expand(text);
    };
    EXPECT_EQ(outcome.errors, fill(c.errors));
    EXPECT_EQ(outcome.output, c.output);
    // An empty folder name means there is no log in a temporary folder to look at; the text is
    // then accounted for by the stream comparisons above.
    if (*c.errorFolder != '\0') {
        const fs::path log = harness.work() / c.errorFolder / "Hoststart-err.txt";
        // The status is taken without following links, so a link to a regular file does not pass
        // for a log.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
        EXPECT_EQ(Harness::readFile(log), fill(c.errorLog));
    }
    if (*c.outputFolder != '\0') {
        EXPECT_EQ(Harness::readFile(harness.work() / c.outputFolder / "Hoststart-out.txt"), "fake main ran\n");
    }
    EXPECT_EQ(Harness::readFile(victim), "keep\n");
}

// Used when neither log finds a folder. When just one stream is affected, the message names that
// stream alone, as two of the cases below expect.
const char* const kNoFolder =
    "{program}: Launching Vmhost.exe: Failed to find usable path for redirecting error and output streams.\n";

// The cases fix the search order: temp, then tmp, then the TEMP variable before TMP. In
// output_after_the_error_logs_folder the link in temp sends the error log to tmp; the output log
// starts from there, not from temp, meets the FIFO and ends in t3. Once the error log is open,
// later messages go into it, which is why code 252 leaves the original standard error empty while
// 253 reports on it. In nowhere_output_given the output is empty because it went to o.txt.
INSTANTIATE_TEST_SUITE_P(
    Folders, ViewerModeLogs,
    ::testing::Values(
        LogFolderCase{"first", {"temp", "tmp"}, {}, {}, {}, "temp", "temp", 0, "", "", ""},
        LogFolderCase{"second", {"tmp"}, {}, {}, {}, "tmp", "tmp", 0, "", "", ""},
        LogFolderCase{"temp_variable", {"t3", "t4"}, {{"TEMP", "{work}/t3"}, {"TMP", "{work}/t4"}}, {}, {}, "t3", "t3",
                      0, "", "", ""},
        LogFolderCase{"tmp_variable", {"t4"}, {{"TEMP", "{work}/absent"}, {"TMP", "{work}/t4"}}, {}, {}, "t4", "t4", 0,
                      "", "", ""},
        LogFolderCase{"localappdata_variable", {"t5"}, {{"LOCALAPPDATA", "{work}/t5"}}, {}, {}, "t5", "t5", 0, "", "",
                      ""},
        // A log name in a shared folder that is a link or no regular file is passed over.
        LogFolderCase{"link_not_followed", {"temp", "tmp"}, {}, {}, {{"temp/Hoststart-err.txt", "link"}}, "tmp", "tmp",
                      0, "", "", ""},
        LogFolderCase{"fifo_passed_over", {"temp", "tmp"}, {}, {}, {{"temp/Hoststart-err.txt", "fifo"}}, "tmp", "tmp",
                      0, "", "", ""},
        // The output log falls back on its own, from the error log's folder on.
        LogFolderCase{"output_link_passed_over", {"temp", "tmp"}, {}, {}, {{"temp/Hoststart-out.txt", "link"}}, "temp",
                      "tmp", 0, "", "", ""},
        LogFolderCase{"output_after_the_error_logs_folder", {"temp", "tmp", "t3"}, {{"TEMP", "{work}/t3"}}, {},
                      {{"temp/Hoststart-err.txt", "link"}, {"tmp/Hoststart-out.txt", "fifo"}}, "tmp", "t3", 0, "", "",
                      ""},
        LogFolderCase{"output_nowhere", {"temp", "tmp"}, {}, {},
                      {{"temp/Hoststart-out.txt", "link"}, {"tmp/Hoststart-out.txt", "link"}}, "temp", "", 0, "",
                      "fake main ran\n",
                      "{program}: Launching Vmhost.exe: Failed to find usable path for redirecting output stream.\n"},
        LogFolderCase{"nowhere", {}, {}, {}, {}, "", "", 0, kNoFolder, "fake main ran\n", ""},
        LogFolderCase{"nowhere_output_given", {}, {}, {"-out", "{work}/o.txt"}, {}, "", "", 0,
                      "{program}: Launching Vmhost.exe: Failed to find usable path for redirecting error stream.\n",
                      "", ""},
        LogFolderCase{"error_log_given_is_not_replaced", {"temp", "tmp"}, {}, {"-err", "{work}/absent/e.txt"}, {}, "",
                      "", 253, "{program}: Failed to open error output stream to file \"{work}/absent/e.txt\"\n", "",
                      ""},
        // A log named on the command line is the caller's choice: it is taken as it is, and when it cannot
        // be opened the launcher stops.
        LogFolderCase{"output_log_given_is_not_replaced", {"temp", "tmp"}, {}, {"-out", "{work}/absent/o.txt"}, {},
                      "temp", "", 252, "", "",
                      "{program}: Failed to open standard output stream to file \"{work}/absent/o.txt\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
