// The standard streams the viewer's launcher is started with: any of them may be closed, and standard
// error may be the terminal of someone who started the viewer by hand.
#include "launchers/vmhost/tests/process/VmhostHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vmhost_test::Harness;
using vmhost_test::Outcome;
using vmhost_test::Record;

struct ClosedCase {
    const char* name;
    std::vector<int> closed;
    const char* mainClass;  // run in viewer mode, with the viewer's default logs
    int code;
};

[[maybe_unused]] void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedAtStart : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedAtStart, LogsStillReceiveWhatTheyShould) {
    const ClosedCase& c = GetParam();
    Harness harness;
    fs::create_directory(harness.work() / "temp");
    const fs::path home = harness.makeApplication("viewer");
    const fs::path program = home / "bin" / "Vmhost";
    const fs::path errorLog = harness.work() / "temp" / "Hoststart-err.txt";
    const fs::path outputLog = harness.work() / "temp" / "Hoststart-out.txt";

    const Outcome outcome =
        harness.run(program, {program.string(), "-run", c.mainClass}, {}, vmhost_test::Start{c.closed, false});
    const std::string errors = Harness::readFile(errorLog);
    ASSERT_EQ(outcome.code, c.code) << errors;
    if (c.code != 0) {
        EXPECT_NE(errors.find("java.lang.IllegalStateException: ThrowingMain fails on purpose"), std::string::npos)
            << errors;
        const std::string line = "Unable to get to invoke main or main threw an Exception\n";
        EXPECT_TRUE(errors.size() > line.size() && errors.compare(errors.size() - line.size(), line.size(), line) == 0)
            << errors;
        return;
    }
    EXPECT_EQ(errors, "RecordingMain: standard error\n");
    EXPECT_EQ(Harness::readFile(outputLog), "RecordingMain: standard output\n");
    // What the viewer's standard descriptors were open on.
    const Record record = Harness::readRecord(home / "vmhost-record.txt");
    EXPECT_EQ(record.descriptors.at(1), outputLog.string());
    EXPECT_EQ(record.descriptors.at(2), errorLog.string());
    const bool inputClosed = std::find(c.closed.begin(), c.closed.end(), 0) != c.closed.end();
    if (inputClosed) {
        EXPECT_EQ(record.descriptors.at(0), "/dev/null");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedAtStart,
    ::testing::Values(ClosedCase{"input", {0}, "com.quorin.viewer.service.ViewerApplication", 0},
                      ClosedCase{"output", {1}, "com.quorin.viewer.service.ViewerApplication", 0},
                      ClosedCase{"error", {2}, "com.quorin.viewer.service.ViewerApplication", 0},
                      ClosedCase{"error_and_main_throws", {2}, "com.quorin.testing.vmhost.ThrowingMain", 245},
                      ClosedCase{"all_three", {0, 1, 2}, "com.quorin.viewer.service.ViewerApplication", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Started from a terminal, the viewer's launcher writes its messages into the error log and says on
// the terminal, in one line, that it failed and where to read why.
struct TerminalCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program name
    bool withRuntime;
    bool logFolder;  // whether the first temporary folder exists
    int code;
    const char* terminal;  // what the terminal shows, line ends as line feeds
};

[[maybe_unused]] void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class StartedFromATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(StartedFromATerminal, LearnsOfAFailureInOneLine) {
    const TerminalCase& c = GetParam();
    Harness harness;
    if (c.logFolder) {
        fs::create_directory(harness.work() / "temp");
    }
    const fs::path home = harness.makeApplication("viewer", c.withRuntime);
    const fs::path program = home / "bin" / "Vmhost";
    std::vector<std::string> argv{program.string()};
    for (const auto& argument : c.arguments) {
        argv.push_back(harness.expand(argument));
    }

    const Outcome outcome = harness.run(program, argv, {}, vmhost_test::Start{{}, true});
    EXPECT_EQ(outcome.code, c.code) << Harness::readFile(harness.work() / "temp" / "Hoststart-err.txt");
    std::string terminal = outcome.terminal;
    terminal.erase(std::remove(terminal.begin(), terminal.end(), '\r'), terminal.end());
    std::string expected = c.terminal;
    for (auto at = expected.find("{program}"); at != std::string::npos; at = expected.find("{program}")) {
        expected.replace(at, 9, program.string());
    }
    for (auto at = expected.find("{home}"); at != std::string::npos; at = expected.find("{home}")) {
        expected.replace(at, 6, home.string());
    }
    EXPECT_EQ(terminal, harness.expand(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StartedFromATerminal,
    ::testing::Values(
        TerminalCase{"starts", {}, true, true, 0, ""},
        TerminalCase{"no_runtime", {}, false, true, 248,
                     "{program}: Launching Vmhost.exe: Failed with exit code 248, see "
                     "\"{work}/temp/Hoststart-err.txt\".\n"},
        // The VM ends its own start-up: the line is written before the process ends.
        TerminalCase{"vm_stops_its_start", {"-J-Xmx1k"}, true, true, 247,
                     "{program}: Launching Vmhost.exe: Failed with exit code 247, see "
                     "\"{work}/temp/Hoststart-err.txt\".\n"},
        TerminalCase{"output_log_not_opened", {"-out", "{work}/absent/o.txt"}, true, true, 252,
                     "{program}: Launching Vmhost.exe: Failed with exit code 252, see "
                     "\"{work}/temp/Hoststart-err.txt\".\n"},
        TerminalCase{"main_throws", {"-run", "com.quorin.testing.vmhost.ThrowingMain"}, true, true, 245,
                     "{program}: Launching Vmhost.exe: Failed with exit code 245, see "
                     "\"{work}/temp/Hoststart-err.txt\".\n"},
        // With no log to go to, the messages themselves stay on the terminal, and no line is added.
        TerminalCase{"no_log_folder", {}, false, false, 248,
                     "{program}: Launching Vmhost.exe: Failed to find usable path for redirecting error and output "
                     "streams.\n"
                     "Failed to change current working directory before loading JVM from "
                     "{home}/privatejre/lib/server/libjvm.so System Error: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
