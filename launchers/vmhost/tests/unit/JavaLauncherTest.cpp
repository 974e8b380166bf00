/*
 * Checks the launcher's helper functions through tables of inputs and expected results, and its
 * command line by calling run inside the test process. PlacedLauncher replaces the lookup of the
 * launcher's own path, runCapturingStandardError turns strings into an argv and collects standard
 * error, and launcher.host() then shows what the parsing stored. The runs are built to end with an
 * error code, 251 to 255, and the tests compare the complete error text.
 */
#include "launchers/vmhost/JavaLauncher.h"
#include "launchers/vmhost/LogText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Written for the program name Javahost; a test that uses another name must replace it at position
// 7, after "usage: ".
const std::string kUsage =
    "usage: Javahost -err <error output file> << -out <output file> -jvm <jvm file> -run <class containing main>"
    " [-wd <working directory>] [-J<JVM argument> ...] [-P<program argument> ...]\n"
    "\n"
    "\t-err <error output file>:     (required) path/filename for program error output\n"
    "\t-out <output file>:           (required) path/filename for program standard output\n"
    "\t-jvm <jvm file>:              (required) path/filename for JVM (jvm.dll) to use\n"
    "\t-run <class containing main>: (required) name of class containing main method to run\n"
    "\t-wd <working directory>:      (optional) initial working directory for process\n"
    "\t[-J<JVM argument> ...]:       (optional) 0 or more arguments to be passed to the JVM (e.g. -J-Xmx256m or "
    "-J-Dsome.property=something)\n"
    "\t[-P<program argument> ...]    (optional) 0 or more arguments to be passed to the program's main method "
    "(e.g. -P-verbose=false)\n";

// The last path component decides, after a slash or a backslash, without regard to case and with
// .exe optional. A folder called Vmhost does not count.
TEST(JavaLauncherNames, ViewerModeFollowsTheProgramsOwnName) {
    const std::pair<const char*, bool> cases[] = {
        {"Vmhost", true},
        {"vmhost.EXE", true},
        {"/opt/quorin/bin/VMHOST", true},
        {"C:\\Quorin\\bin\\Vmhost.exe", true},
        {"./Vmhost.exe", true},
        {"", false},
        {"Vmhost2", false},
        {"Vmhost.exe.bak", false},
        {"/opt/Vmhost/Javahost", false},
        {"Hoststart", false},
    };
    for (const auto& [name, viewer] : cases) {
        EXPECT_EQ(JavaLauncher::isViewerName(name), viewer) << '"' << name << '"';
    }
}

// An empty home and no home differ: /bin/Vmhost loses Vmhost and bin and leaves an empty string,
// while /Vmhost has a single component and gives nullopt.
TEST(JavaLauncherHome, IsTheLaunchersPathWithoutTwoComponents) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/opt/quorin/bin/Vmhost", "/opt/quorin"},
        {"/opt/Quorin Viewer/bin/Vmhost", "/opt/Quorin Viewer"},
        {"/bin/Vmhost", ""},
        {"/Vmhost", std::nullopt},
        {"Vmhost", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, home] : cases) {
        EXPECT_EQ(JavaLauncher::applicationHome(path), home) << '"' << path << '"';
    }
}

TEST(JavaLauncherCodebase, IsAFileUrlWithBlanksEncoded) {
    EXPECT_EQ(JavaLauncher::codebaseOption("/opt/quorin"),
              "-Djava.rmi.server.codebase=file:///opt/quorin/QuorinViewer.jar");
    EXPECT_EQ(JavaLauncher::codebaseOption("/opt/Quorin Viewer"),
              "-Djava.rmi.server.codebase=file:///opt/Quorin%20Viewer/QuorinViewer.jar");
    // A run of blanks becomes a single %20, and blanks at the ends vanish.
    EXPECT_EQ(JavaLauncher::codebaseOption("/opt/a   b /c"),
              "-Djava.rmi.server.codebase=file:///opt/a%20b%20/c/QuorinViewer.jar");
    // An empty home, as found for /bin/Vmhost, still gives a complete URL, because the slash
    // before the jar name remains.
    EXPECT_EQ(JavaLauncher::codebaseOption(""), "-Djava.rmi.server.codebase=file:///QuorinViewer.jar");
}

TEST(JavaLauncherHeap, IsFifteenPercentOfTheMemoryWithinLimits) {
    struct Case {
        std::uint64_t installed;
        std::uint64_t physical;
        const char* heap;
    };
    // Fractions are dropped: 859 gives 128.85 and so 128, while 860 gives 129. 853 gives 127.95,
    // which the lower limit lifts to 128. 4096 gives 307 like 2048, not 614. In the last case the
    // first value wins although the second is larger: 512 gives 76, raised to 128.
    const Case cases[] = {
        {768, 0, "128m"},  {853, 0, "128m"},  {859, 0, "128m"},  {860, 0, "129m"},  {1000, 0, "150m"},
        {1024, 0, "153m"}, {2047, 0, "307m"}, {2048, 0, "307m"}, {4096, 0, "307m"}, {1, 0, "128m"},
        // The memory status stands in when the inventory has no answer; nothing at all counts as 2048.
        {0, 1000, "150m"}, {0, 768, "128m"},  {0, 0, "307m"},    {512, 4096, "128m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JavaLauncher::heapSizeText(c.installed, c.physical), c.heap) << c.installed << "/" << c.physical;
    }
}

// A launcher whose own path is whatever the test says.
class PlacedLauncher : public JavaLauncher {
public:
    explicit PlacedLauncher(std::optional<std::string> path, int error = 0)
        : path_(std::move(path)), error_(error) {}

protected:
    std::optional<std::string> modulePath() override {
        // The message for a missing path includes the text for errno, so it is set here as a
        // failed system call would leave it.
        errno = error_;
        return path_;
    }

private:
    std::optional<std::string> path_;
    int error_;
};

// arguments is taken by value because argv needs writable strings that live until run returns. The
// closing null pointer is not part of the count.
int runCapturingStandardError(JavaLauncher& launcher, std::vector<std::string> arguments, std::string& output) {
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int code = launcher.run(static_cast<int>(arguments.size()), argv.data());
    output = ::testing::internal::GetCapturedStderr();
    return code;
}

TEST(JavaLauncherHome, UnknownHomeEndsWith251) {
    std::string output;
    // The path is known but has no folder two levels up, so the usage report follows the message.
    PlacedLauncher atRoot("/Javahost");
    EXPECT_EQ(runCapturingStandardError(atRoot, {"Javahost", "-run", "Main"}, output), 251);
    EXPECT_EQ(output, "Javahost: unable to get application home\n\n" + kUsage);

    // Without a path, the system's error text is printed and no usage report.
    PlacedLauncher unknown(std::nullopt, ENOENT);
    EXPECT_EQ(runCapturingStandardError(unknown, {"Javahost"}, output), 251);
    EXPECT_EQ(output, "Failed to get the fully-qualified path for the current module.System Error: " +
                          std::string(std::strerror(ENOENT)) + "\n");
}

TEST(JavaLauncherCommandLine, ProgramArgumentsAndOptionsKeepTheirOrder) {
    // The launcher stops at the missing error log, before anything leaves the process.
    std::string output;
    PlacedLauncher launcher("/opt/quorin/bin/Javahost");
    EXPECT_EQ(runCapturingStandardError(launcher,
                                        {"Javahost", "-Pfirst", "-J-Da=1", "-PProcessID=42", "-PlocalOnly",
                                         "-PdefaultHostID=x", "-J-Xss512k", "-J-Xss", "-Plast"},
                                        output),
              253);
    EXPECT_EQ(output, "Javahost: Error log filename not specified.\n\n" + kUsage);
    // The host holds the parsed results although run failed. localOnly is dropped, and the given
    // ProcessID=42 gives way to a last entry with the real process identifier, which is the test's
    // own because run does not leave this process.
    const auto& arguments = launcher.host().programArguments();
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "first");
    EXPECT_EQ(arguments[1], "defaultHostID=x");
    EXPECT_EQ(arguments[2], "last");
    EXPECT_EQ(arguments[3], "ProcessID=" + std::to_string(getpid()));
    EXPECT_EQ(launcher.host().jvmOptions(),
              (std::vector<std::string>{"-Da=1", "-Xss512k", "-Xss", "-Dapplication.home=/opt/quorin"}));
    // -Xss alone names no size and leaves the one before in place.
    EXPECT_EQ(launcher.host().stackSize(), 524288);
    EXPECT_TRUE(launcher.host().stackSizeFlag());
}

TEST(JavaLauncherCommandLine, UnreadableStackSizeClearsTheSize) {
    struct Case {
        std::vector<std::string> arguments;
        std::int32_t size;
        bool flag;
    };
    // The flag records that a size was read at some point, so a later bad one resets the size but
    // not the flag. Zero is a readable size and sets it. 3g is 3221225472, above the 32-bit limit
    // of 2147483647, and -XSS1m has no effect because case matters.
    const Case cases[] = {
        {{"-J-Xss512k"}, 524288, true},
        {{"-J-Xss512k", "-J-Xss5kb"}, 0, true},
        {{"-J-Xss5kb"}, 0, false},
        {{"-J-Xss0"}, 0, true},
        {{"-J-Xss3g"}, 0, false},
        {{"-J-XSS1m"}, 0, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"Javahost"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string output;
        PlacedLauncher launcher("/opt/quorin/bin/Javahost");
        EXPECT_EQ(runCapturingStandardError(launcher, arguments, output), 253);
        EXPECT_EQ(launcher.host().stackSize(), c.size) << c.arguments.back();
        EXPECT_EQ(launcher.host().stackSizeFlag(), c.flag) << c.arguments.back();
    }
}

// A backslash is escaped too, so typed text such as \x0A cannot pass for an escaped line break.
// Bytes beyond ASCII are shown one by one.
TEST(JavaLauncherMessages, EchoedTextCannotMakeUpALine) {
    EXPECT_EQ(LogText::printable("plain /opt/quorin viewer-1.0"), "plain /opt/quorin viewer-1.0");
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    EXPECT_EQ(LogText::printable(std::string("a\nb\rc\td\0e\x1B[2J\x7F", 14)),
              "a\\x0Ab\\x0Dc\\x09d\\x00e\\x1B[2J\\x7F");
    EXPECT_EQ(LogText::printable("C:\\temp Gr\xC3\xBC\xC3\x9F" "e"), "C:\\x5Ctemp Gr\\xC3\\xBC\\xC3\\x9Fe");

    // Every message that repeats an argument, and the program name itself, shows it escaped.
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string expected;
    };
    // Printed raw, this would start a second line that looks like a message from the launcher
    // itself.
    const std::string forged = "x\nJavahost: main returned\r";
    const std::string shown = "x\\x0AJavahost: main returned\\x0D";
    // The second case shows the argument without its leading dash. The /absent/ paths rely on no
    // such folder existing. The last case expects the escaped program name in the usage report
    // too, in place of the 8 letters of Javahost.
    const Case cases[] = {
        {{"Javahost", forged}, 255, "Javahost: Invalid flag: " + shown + "\n" + kUsage},
        {{"Javahost", "-" + forged}, 255, "Javahost: invalid argument: " + shown + "\n" + kUsage},
        {{"Javahost", "-wd", "/absent/" + forged}, 254,
         "Javahost: Unable to change working directory to /absent/" + shown + "\n"},
        {{"Javahost", "-err", "/absent/" + forged}, 253,
         "Javahost: Failed to open error output stream to file \"/absent/" + shown + "\"\n"},
        {{"Java\x1B]0;host\x07", "-J"}, 255,
         "Java\\x1B]0;host\\x07: missing value for a -J argument\n\n" +
             std::string(kUsage).replace(7, 8, "Java\\x1B]0;host\\x07")},
    };
    for (const auto& c : cases) {
        std::string output;
        PlacedLauncher launcher("/opt/quorin/bin/Javahost");
        EXPECT_EQ(runCapturingStandardError(launcher, c.arguments, output), c.code) << c.arguments.back();
        EXPECT_EQ(output, c.expected);
    }
}

}  // namespace
