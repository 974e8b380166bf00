// The launcher under another name: log files, VM library and main class come from the command line,
// and the exit code tells how far the start got.
#include "launchers/vmhost/tests/process/VmhostHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vmhost_test::Harness;
using vmhost_test::Outcome;
using vmhost_test::Record;
using vmhost_test::usageReport;

// Given to the launcher as argv[0]. The expected messages start with this name and the usage
// report is built from it, so changing it here also means changing the texts spelled out in the
// exit table.
constexpr const char* kProgramName = "Javahost";

// The folder expected at the front of PATH: the VM library path without its last two components,
// so "{jdk}/lib/server/libjvm.so" gives "{jdk}/lib".
std::string runtimeFolder() {
    return (vmhost_test::jdkHome() / "lib").string();
}

// Must stay two levels below runtimeFolder(), because the PATH expectations rely on the launcher
// deriving that folder from this path.
std::string jdkLibrary() {
    return (vmhost_test::jdkHome() / "lib" / "server" / "libjvm.so").string();
}

// Runs a real VM from the command line to the end of main. What main was given comes back through
// the file named by -Dvmhost.record, which the test reads once the process has ended.
TEST(GeneralMode, RunsTheMainClassWithItsArgumentsAndOptions) {
    Harness harness;
    const fs::path folder = harness.work() / "wd";
    fs::create_directory(folder);
    // Text put into the log beforehand shows that the launcher appends: the later check expects
    // this line first and main's output after it.
    std::ofstream(folder / "o.txt") << "earlier output\n";
    const fs::path recordFile = harness.work() / "record.txt";
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // so "\x9Fe" would be read as one number. The last four bytes encode one character beyond the
    // basic plane, which has to reach Java as a surrogate pair and come back unchanged.
    const std::string music = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9D\x84\x9E";

    // The log paths are relative to the working folder, which is entered first.
    const Outcome outcome = harness.run(
        vmhost_test::launcherProgram(),
        {kProgramName, "-wd", folder.string(), "-err", "e.txt", "-out", "o.txt", "-jvm", jdkLibrary(), "-run",
         "com.quorin.testing.vmhost.RecordingMain", "-J-Djava.class.path=" VMHOST_FIXTURES_JAR,
         "-J-Dvmhost.record=" + recordFile.string(), "-Ptwo words", "-P" + music, "-P-verbose=false",
         "-PdefaultHostID=abc", "-PProcessID=1"},
        {{"CLASSPATH", "/opt/elsewhere/classes"}});
    // Stops the test here on a failed start, since the checks below need the record that main
    // writes. The error log is printed because the launcher's messages go there once the log is
    // open.
    ASSERT_EQ(outcome.code, 0) << Harness::readFile(folder / "e.txt");
    // Both streams the process was started with stay empty, as everything written after the
    // redirection belongs in the two log files.
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Harness::readFile(folder / "o.txt"), "earlier output\nRecordingMain: standard output\n");
    EXPECT_EQ(Harness::readFile(folder / "e.txt"), "RecordingMain: standard error\n");

    // The launcher supplies the real process id itself: the command line gave "ProcessID=1", yet
    // main must see the id of the running process as its last argument.
    const std::string pid = "ProcessID=" + std::to_string(outcome.pid);
    // Two steps up from the program file: first its folder, then that folder's parent, which the
    // launcher passes on as application.home.
    const std::string home = vmhost_test::launcherProgram().parent_path().parent_path().string();
    const Record record = Harness::readRecord(recordFile);
    // Only the leading -P is cut off. A value may therefore hold blanks or start with a dash, as
    // in "-P-verbose=false", without being split or taken for an option of the launcher.
    EXPECT_EQ(record.arguments, (std::vector<std::string>{"two words", music, "-verbose=false", "defaultHostID=abc", pid}));
    // The order is part of the check: the abort hook's entry, then the -J option, then what the
    // launcher adds, with -Xss320k last because no stack size was named. CLASSPATH arrives only as
    // env.class.path. The class path option is not expected in this list, although it was passed
    // with -J.
    EXPECT_EQ(record.jvmOptions,
              (std::vector<std::string>{"abort", "-Dvmhost.record=" + recordFile.string(), "-Dapplication.home=" + home,
                                        "-Denv.class.path=/opt/elsewhere/classes", "-Xss320k"}));
    // Main class and arguments are joined by single blanks without quoting, so "two words" can't
    // be told from two arguments here; the argument list checked above keeps that difference.
    EXPECT_EQ(record.properties.at("sun.java.command"),
              "com.quorin.testing.vmhost.RecordingMain two words " + music + " -verbose=false defaultHostID=abc " + pid);
    // The VM library is loaded from within its own folder, so this also proves that the launcher
    // went back to the -wd folder before the VM took its user.dir.
    EXPECT_EQ(record.properties.at("user.dir"), folder.string());
    // Asks with count() because the property has to be absent, and at() would throw for a missing
    // key.
    EXPECT_EQ(record.properties.count("java.rmi.server.codebase"), 0u);
    EXPECT_EQ(record.path, runtimeFolder() + ":/usr/bin:/bin");
}

// A PATH naming the runtime's folder further on gets it at the front, once.
TEST(GeneralMode, PathNamingTheRuntimeFurtherOnGetsItFirstOnce) {
    Harness harness;
    const fs::path recordFile = harness.work() / "record.txt";
    // The runtime folder stands in the middle, so the launcher has to move it: "/usr/bin:R:/bin"
    // becomes "R:/usr/bin:/bin". Merely putting it in front would leave R in the list twice.
    const std::string path = "/usr/bin:" + runtimeFolder() + ":/bin";
    const Outcome outcome = harness.run(
        vmhost_test::launcherProgram(),
        {kProgramName, "-err", "-", "-out", "-", "-jvm", jdkLibrary(), "-run", "com.quorin.testing.vmhost.RecordingMain",
         "-J-Djava.class.path=" VMHOST_FIXTURES_JAR, "-J-Dvmhost.record=" + recordFile.string()},
        {{"PATH", path}});
    ASSERT_EQ(outcome.code, 0) << outcome.errors;
    // "-" keeps both streams where they were.
    EXPECT_EQ(outcome.output, "RecordingMain: standard output\n");
    EXPECT_EQ(outcome.errors, "RecordingMain: standard error\n");
    EXPECT_EQ(Harness::readRecord(recordFile).path, runtimeFolder() + ":/usr/bin:/bin");
}

// One row per way the start can end. Texts may hold {work}, {jdk}, {jar}, {fake}, {novm}, {usage}.
struct ExitCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;  // after the program name
    std::map<std::string, std::string> environment;
    int code;
    // Depends on how far the start got: failures before the error log is open appear on the
    // original standard error, later ones in the log.
    const char* where;      // "stderr" (as started) or the error log's path
    // nullopt skips the comparison, while an empty string demands that nothing was written, as in
    // the row main_returns.
    std::optional<std::string> exact;  // the whole text there
    // Parts that must each occur somewhere, for messages whose surroundings come from the VM or
    // the system and can't be spelled out in full.
    std::vector<std::string> contains;
    std::optional<std::string> endsWith;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct. It has to stay in the same namespace as the type to be found.
[[maybe_unused]] void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

// Names both logs so that a row gets past the codes 253 and 252 and fails at a later step. The
// {work} placeholders stay in the text until the test body expands them, because the work folder
// belongs to the harness made there.
std::vector<std::string> withLogs(std::vector<std::string> more) {
    std::vector<std::string> arguments{"-err", "{work}/e.txt", "-out", "{work}/o.txt"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Extra arguments go to the end, after the class path option, so a row can add -J options without
// repeating the rest.
std::vector<std::string> realVm(const std::string& mainClass, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments =
        withLogs({"-jvm", "{jdk}/lib/server/libjvm.so", "-run", mainClass, "-J-Djava.class.path={jar}"});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The main class named here need not exist for the fake library: its FindClass answers every name
// with the same token.
std::vector<std::string> fakeVm() {
    return withLogs({"-jvm", "{fake}", "-run", "com.quorin.testing.vmhost.RecordingMain"});
}

// Two messages in a row, one for the failed creation and one for the start given up because of it.
// When the VM ends its own start-up, another line stands between them, so that test writes its
// text out in full.
const std::string kCreateFailed = "Unable to create VM.\nUnable to create JVM instance\n";
// The same line follows a missing main and a main that threw; what comes before it in the log
// tells the two apart.
const std::string kInvokeFailed = "Unable to get to invoke main or main threw an Exception\n";
const std::string kDetachFailed = "Could not detach main thread.\nUnable to detach this thread from JVM\n";

// A relative VM library path is taken from the working folder, and the runtime folder goes on PATH as
// an absolute one.
TEST(GeneralMode, RelativeVmLibraryPutsAnAbsoluteFolderOnPath) {
    Harness harness;
    // The link gives the real runtime a relative path inside the work folder. The PATH expected
    // below keeps the name "jre", so the launcher must make the folder absolute without resolving
    // the link.
    fs::create_directory_symlink(vmhost_test::jdkHome(), harness.work() / "jre");
    const fs::path recordFile = harness.work() / "record.txt";
    const Outcome outcome = harness.run(
        vmhost_test::launcherProgram(),
        {kProgramName, "-wd", harness.work().string(), "-err", "e.txt", "-out", "o.txt", "-jvm",
         "jre/lib/server/libjvm.so", "-run", "com.quorin.testing.vmhost.RecordingMain",
         "-J-Djava.class.path=" VMHOST_FIXTURES_JAR, "-J-Dvmhost.record=" + recordFile.string()});
    ASSERT_EQ(outcome.code, 0) << Harness::readFile(harness.work() / "e.txt");
    const Record record = Harness::readRecord(recordFile);
    // "jre/lib/server/libjvm.so" without its last two components is "jre/lib", which is then taken
    // from the working folder. A relative entry on PATH would change its meaning with each change
    // of folder.
    EXPECT_EQ(record.path, (harness.work() / "jre" / "lib").string() + ":/usr/bin:/bin");
    EXPECT_EQ(record.properties.at("user.dir"), harness.work().string());
}

// The working folder is left and entered again around loading the VM library without going by its
// name, so a folder that no longer has one does not stop the start.
TEST(GeneralMode, WorkingFolderWithoutANameIsKept) {
    Harness harness;
    const fs::path gone = harness.work() / "gone";
    fs::create_directory(gone);
    // The shell enters the folder, removes it while standing in it and drops it from the
    // arguments. exec then replaces the shell, so the exit code is the launcher's own, and -a sets
    // the program name the launcher sees.
    const std::string launch = "cd \"$1\" && rmdir \"$1\" && shift && exec -a Javahost \"$@\"";
    const Outcome outcome = harness.run(
        "/bin/bash",
        {"bash", "-c", launch, "bash", gone.string(), vmhost_test::launcherProgram().string(), "-err",
         (harness.work() / "e.txt").string(), "-out", (harness.work() / "o.txt").string(), "-jvm", VMHOST_FAKE_JVM,
         "-run", "com.quorin.testing.vmhost.RecordingMain"});
    // The log paths are absolute because no file can be created in a folder that has been removed.
    EXPECT_EQ(outcome.code, 0) << outcome.errors << Harness::readFile(harness.work() / "e.txt");
    EXPECT_EQ(Harness::readFile(harness.work() / "o.txt"), "fake main ran\n");
    EXPECT_EQ(Harness::readFile(harness.work() / "e.txt"), "");
}

// A VM that ends the process inside its own start-up (with 1, after its own message on standard
// output) is reported as a VM that could not be created.
struct VmStartCase {
    const char* name;
    // A complete launcher argument including -J, handed on through realVm().
    const char* option;
    const char* reason;  // in the VM's own message
};

[[maybe_unused]] void PrintTo(const VmStartCase& c, std::ostream* os) {
    *os << c.name;
}

class VmStopsItsStart : public ::testing::TestWithParam<VmStartCase> {};

TEST_P(VmStopsItsStart, EndsWith247AndTheLaunchersLines) {
    const VmStartCase& c = GetParam();
    Harness harness;
    std::vector<std::string> argv{kProgramName};
    // The option comes last, behind the arguments of an otherwise working start, so it is the only
    // cause of the failure.
    for (const auto& argument : realVm("com.quorin.testing.vmhost.RecordingMain", {c.option})) {
        argv.push_back(harness.expand(argument));
    }
    const Outcome outcome = harness.run(vmhost_test::launcherProgram(), argv);
    const std::string errors = Harness::readFile(harness.work() / "e.txt");
    // The VM alone would end the process with 1. Getting 247 shows that the launcher's hook ran
    // first and put its own exit code in place.
    EXPECT_EQ(outcome.code, 247) << errors;
    EXPECT_EQ(errors,
              "Unable to create VM.\n"
              "The Java VM ended its own start-up; its message is on standard output.\n"
              "Unable to create JVM instance\n");
    const std::string output = Harness::readFile(harness.work() / "o.txt");
    // rfind with position 0 tests only the start of the text, so the VM's message must open the
    // log.
    EXPECT_EQ(output.rfind("Error occurred during initialization of VM\n", 0), 0u) << output;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    // The VM writes its message by itself, not through the launcher. Empty original streams
    // therefore show that the redirection holds for the whole process.
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, VmStopsItsStart,
    ::testing::Values(VmStartCase{"heap_too_small", "-J-Xmx1k", "Too small maximum heap"},
                      VmStartCase{"heap_beyond_reach", "-J-Xmx100000g", "Could not reserve enough space"},
                      VmStartCase{"agent_missing", "-J-agentpath:/nonexistent.so",
                                  "Could not find agent library /nonexistent.so"}),
    [](const auto& info) { return std::string(info.param.name); });


class ExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodes, EachEndHasItsCodeAndMessage) {
    const ExitCase& c = GetParam();
    Harness harness;
    // With these folders present, the row vm_library_missing gets into the library folder and
    // fails on the file itself. Its counterpart runtime_folder_missing uses {work}/absent and
    // fails one step earlier, with a different message but the same code 248.
    fs::create_directories(harness.work() / "rt" / "lib" / "server");
    std::vector<std::string> argv{kProgramName};
    for (const auto& argument : c.arguments) {
        argv.push_back(harness.expand(argument));
    }
    const Outcome outcome = harness.run(vmhost_test::launcherProgram(), argv, c.environment);
    const std::string where = c.where;
    const std::string text = where == "stderr" ? outcome.errors : Harness::readFile(harness.expand(where));
    EXPECT_EQ(outcome.code, c.code) << text;
    // Once a row expects its message in the log, nothing may appear on the original standard error
    // as well.
    if (where != "stderr") {
        EXPECT_EQ(outcome.errors, "");
    }
    std::string usage = usageReport(kProgramName);
    // Puts in the usage report first and then lets the harness expand the remaining placeholders.
    // The loop ends only because the report itself doesn't contain "{usage}"; 7 is the length of
    // that placeholder.
    auto fill = [&](std::string expected) {
        for (auto at = expected.find("{usage}"); at != std::string::npos; at = expected.find("{usage}")) {
            expected.replace(at, 7, usage);
        }
        return harness.expand(expected);
    };
    if (c.exact) {
        EXPECT_EQ(text, fill(*c.exact));
    }
    for (const auto& part : c.contains) {
        EXPECT_NE(text.find(fill(part)), std::string::npos) << "missing \"" << part << "\" in:\n" << text;
    }
    if (c.endsWith) {
        const std::string ending = fill(*c.endsWith);
        // The length has to be compared first. With a text of 5 characters and an ending of 10 the
        // unsigned subtraction would wrap, and compare() would throw for a position beyond the
        // end.
        EXPECT_TRUE(text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
            << "expected the end \"" << ending << "\" in:\n" << text;
    }
}

// The codes fall as the start gets further, from 255 for the command line to 244 for detaching,
// and 0 is success. The rows also fix the order of the steps: out_without_file names an error log
// but still reports on standard error, so the whole command line is read before a log is opened. A
// missing working folder is likewise reported there, before the logs.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitCodes,
    ::testing::Values(
        // 255: the command line.
        ExitCase{"invalid_flag", {"foo"}, {}, 255, "stderr", "Javahost: Invalid flag: foo\n{usage}", {}, std::nullopt},
        ExitCase{"invalid_argument", {"-foo"}, {}, 255, "stderr", "Javahost: invalid argument: foo\n{usage}", {}, std::nullopt},
        ExitCase{"options_are_case_sensitive", {"-Err", "e.txt"}, {}, 255, "stderr",
                 "Javahost: invalid argument: Err\n{usage}", {}, std::nullopt},
        ExitCase{"lone_dash", {"-"}, {}, 255, "stderr", "Javahost: invalid argument: \n{usage}", {}, std::nullopt},
        ExitCase{"empty_argument", {"-Pa", ""}, {}, 255, "stderr", "Javahost: Invalid flag: \n{usage}", {}, std::nullopt},
        ExitCase{"jvm_option_without_value", {"-J"}, {}, 255, "stderr",
                 "Javahost: missing value for a -J argument\n\n{usage}", {}, std::nullopt},
        ExitCase{"program_argument_without_value", {"-Pa", "-P"}, {}, 255, "stderr",
                 "Javahost: missing value for a -P argument\n\n{usage}", {}, std::nullopt},
        ExitCase{"err_without_file", {"-err"}, {}, 255, "stderr", "Javahost: missing file for -err argument\n{usage}",
                 {}, std::nullopt},
        ExitCase{"out_without_file", {"-err", "e.txt", "-out"}, {}, 255, "stderr",
                 "Javahost: missing file for -out argument\n\n{usage}", {}, std::nullopt},
        ExitCase{"jvm_without_file", {"-jvm"}, {}, 255, "stderr", "Javahost: missing file for -jvm argument\n\n{usage}",
                 {}, std::nullopt},
        ExitCase{"wd_without_folder", {"-wd"}, {}, 255, "stderr", "Javahost: missing file for -wd argument\n\n{usage}",
                 {}, std::nullopt},
        ExitCase{"run_without_class", {"-run", "Main", "-run"}, {}, 255, "stderr",
                 "Javahost: missing file for -run argument\n\n{usage}", {}, std::nullopt},
        // 254: the working folder.
        ExitCase{"working_folder_missing", {"-wd", "{work}/absent", "-err", "e.txt"}, {}, 254, "stderr",
                 "Javahost: Unable to change working directory to {work}/absent\n", {}, std::nullopt},
        // 253 and 252: the logs.
        ExitCase{"no_error_log", {}, {}, 253, "stderr", "Javahost: Error log filename not specified.\n\n{usage}", {},
                 std::nullopt},
        ExitCase{"error_log_unopenable", {"-err", "{work}/absent/e.txt", "-out", "-"}, {}, 253, "stderr",
                 "Javahost: Failed to open error output stream to file \"{work}/absent/e.txt\"\n", {}, std::nullopt},
        ExitCase{"no_output_log", {"-err", "{work}/e.txt"}, {}, 253, "{work}/e.txt",
                 "Javahost: Process output log filename not specified.\n\n{usage}", {}, std::nullopt},
        ExitCase{"output_log_unopenable", {"-err", "{work}/e.txt", "-out", "{work}/absent/o.txt"}, {}, 252,
                 "{work}/e.txt", "Javahost: Failed to open standard output stream to file \"{work}/absent/o.txt\"\n", {},
                 std::nullopt},
        // 250 and 249: what to start.
        ExitCase{"no_vm_library", withLogs({"-run", "Main"}), {}, 250, "{work}/e.txt",
                 "Javahost: JVM DLL full path/filename not specified.\n{usage}", {}, std::nullopt},
        ExitCase{"no_main_class", withLogs({"-jvm", "{fake}"}), {}, 249, "{work}/e.txt",
                 "Javahost: Name of class containing main method not specified.\n{usage}", {}, std::nullopt},
        // 248: the VM library.
        ExitCase{"vm_library_missing", withLogs({"-jvm", "{work}/rt/lib/server/libjvm.so", "-run", "Main"}), {}, 248,
                 "{work}/e.txt", std::nullopt,
                 {"Failed to load JVM from {work}/rt/lib/server/libjvm.so System Error: ", "No such file or directory"},
                 std::nullopt},
        ExitCase{"runtime_folder_missing", withLogs({"-jvm", "{work}/absent/lib/server/libjvm.so", "-run", "Main"}), {},
                 248, "{work}/e.txt",
                 "Failed to change current working directory before loading JVM from {work}/absent/lib/server/libjvm.so "
                 "System Error: No such file or directory\n",
                 {}, std::nullopt},
        ExitCase{"no_runtime_folder_in_path", withLogs({"-jvm", "libjvm.so", "-run", "Main"}), {}, 248, "{work}/e.txt",
                 "Failed to get Java installation bin directory before loading JVM from libjvm.so System Error: "
                 "Invalid argument\n",
                 {}, std::nullopt},
        // 247: the VM.
        ExitCase{"vm_rejects_an_option", realVm("com.quorin.testing.vmhost.RecordingMain", {"-J-Xmxfoo"}), {}, 247,
                 "{work}/e.txt", std::nullopt, {"Invalid maximum heap size: -Xmxfoo"}, kCreateFailed},
        ExitCase{"not_a_vm_library", withLogs({"-jvm", "{novm}", "-run", "Main"}), {}, 247, "{work}/e.txt",
                 kCreateFailed, {}, std::nullopt},
        ExitCase{"vm_creation_fails", fakeVm(), {{"QN_FAKEJVM_CREATE_RESULT", "-1"}}, 247, "{work}/e.txt",
                 kCreateFailed, {}, std::nullopt},
        // 246: the main class.
        ExitCase{"unknown_main_class", realVm("com.quorin.testing.vmhost.Missing"), {}, 246, "{work}/e.txt", std::nullopt,
                 {"java.lang.NoClassDefFoundError: com/quorin/testing/vmhost/Missing"},
                 "Unable to get Java class containing main using class name com.quorin.testing.vmhost.Missing\n"},
        // 245: main.
        ExitCase{"no_main_method", realVm("com.quorin.testing.vmhost.NoMain"), {}, 245, "{work}/e.txt",
                 ("Unable to find startup method: main([Ljava/lang/String;)V)\n" + kInvokeFailed), {}, std::nullopt},
        ExitCase{"main_throws", realVm("com.quorin.testing.vmhost.ThrowingMain"), {}, 245, "{work}/e.txt", std::nullopt,
                 {"java.lang.IllegalStateException: ThrowingMain fails on purpose"}, kInvokeFailed},
        // 244: the launcher thread stays attached, whatever main did.
        ExitCase{"detach_fails", fakeVm(), {{"QN_FAKEJVM_DETACH_FAILS", "1"}}, 244, "{work}/e.txt",
                 kDetachFailed, {}, std::nullopt},
        ExitCase{"detach_fails_after_main_threw", fakeVm(),
                 {{"QN_FAKEJVM_DETACH_FAILS", "1"}, {"QN_FAKEJVM_MAIN_THROWS", "1"}}, 244, "{work}/e.txt",
                 ("fake exception in main\n" + kInvokeFailed + kDetachFailed), {}, std::nullopt},
        // 0.
        ExitCase{"main_returns", fakeVm(), {}, 0, "{work}/e.txt", "", {}, std::nullopt},
        ExitCase{"main_returns_on_real_vm", realVm("com.quorin.viewer.service.ViewerApplication",
                                                   {"-J-Dvmhost.record={work}/record.txt"}),
                 {}, 0, "{work}/e.txt", "RecordingMain: standard error\n", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The launcher thread's stack: from -Xss on the command line, else from the VM's defaults, else 320 KiB
// with -Xss320k added for the VM. Measured inside the stand-in VM library.
struct StackCase {
    const char* name;
    std::vector<std::string> arguments;
    // Kept apart from the command line because it takes effect only when no -Xss option is given
    // there.
    const char* defaultOption;  // what the VM's defaults name, or ""
    // In bytes, as measured on the thread that creates the VM; 512k is 512 * 1024 = 524288.
    std::size_t stack;
    // True when neither source gives a readable size, in which case the VM has to be told the
    // launcher's own default.
    bool addsXss320k;
};

[[maybe_unused]] void PrintTo(const StackCase& c, std::ostream* os) {
    *os << c.name;
}

class LauncherStack : public ::testing::TestWithParam<StackCase> {};

TEST_P(LauncherStack, FollowsTheStackSizeOption) {
    const StackCase& c = GetParam();
    Harness harness;
    const fs::path recordFile = harness.work() / "fake.txt";
    std::vector<std::string> argv{kProgramName};
    for (const auto& argument : fakeVm()) {
        argv.push_back(harness.expand(argument));
    }
    // These arguments hold no placeholders, so they are added without being expanded.
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::map<std::string, std::string> environment{{"QN_FAKEJVM_RECORD", recordFile.string()}};
    // The variable has to stay unset for "", because the fake library names a default option
    // whenever the variable exists, even if it is empty.
    if (*c.defaultOption != '\0') {
        environment["QN_FAKEJVM_DEFAULT_OPTION"] = c.defaultOption;
    }
    const Outcome outcome = harness.run(vmhost_test::launcherProgram(), argv, environment);
    ASSERT_EQ(outcome.code, 0) << Harness::readFile(harness.work() / "e.txt");

    std::vector<std::string> options;
    std::vector<std::string> arguments;
    std::size_t stack = 0;
    // The fake library writes one "key<tab>value" line per event. Only the kinds needed here are
    // picked out, and others such as "class" or "detach" are passed over.
    std::istringstream lines(Harness::readFile(recordFile));
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        const std::string kind = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (kind == "option") {
            options.push_back(value);
        } else if (kind == "stack") {
            stack = std::stoul(value);
        } else if (kind == "arg") {
            arguments.push_back(value);
        }
    }
    EXPECT_EQ(stack, c.stack);
    // Has to stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(options.empty());
    // Compares two truth values, so a row without the added option fails if it turns up at the
    // end. The count below also catches one elsewhere in the list or added twice.
    EXPECT_EQ(options.back() == "-Xss320k", c.addsXss320k);
    EXPECT_EQ(std::count(options.begin(), options.end(), "-Xss320k"), c.addsXss320k ? 1 : 0);
    for (const auto& argument : c.arguments) {
        // Without its first two characters "-J-Xss512k" is "-Xss512k", the form the VM gets. A
        // size the launcher can't read, such as "-Xss5kb", must be passed on as well, and -Xss320k
        // then follows it.
        EXPECT_NE(std::find(options.begin(), options.end(), argument.substr(2)), options.end()) << argument;
    }
    // The fake library records each argument as index=value. No -P argument was given, so the
    // process id that the launcher adds is the only one, at index 0.
    EXPECT_EQ(arguments, (std::vector<std::string>{"0=ProcessID=" + std::to_string(outcome.pid)}));
}

// The sizes follow from the options: 1m is 1024 * 1024 = 1048576, and 327680 is 320 * 1024. "1x"
// has an unknown unit and "5kb" one letter too many, so both fall back to the default. "1k" is
// readable, so nothing is added for the VM, although the thread gets 65536 bytes instead of 1024.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherStack,
    ::testing::Values(StackCase{"default", {}, "", 327680, true},
                      StackCase{"option", {"-J-Xss512k"}, "", 524288, false},
                      StackCase{"vm_default", {}, "-Xss1m", 1048576, false},
                      StackCase{"option_before_vm_default", {"-J-Xss512k"}, "-Xss1m", 524288, false},
                      StackCase{"unreadable_vm_default", {}, "-Xss1x", 327680, true},
                      StackCase{"unreadable_option", {"-J-Xss5kb"}, "", 327680, true},
                      // Smaller stacks than the system's thread granularity are raised to it.
                      StackCase{"tiny_option", {"-J-Xss1k"}, "", 65536, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
