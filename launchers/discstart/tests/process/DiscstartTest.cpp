// Discstart run as a process on made-up discs: a disc root holding the program, Viewer/CDViewer.zip,
// Viewer/version.txt and INDEX.HTM; program and settings folders in a scratch folder; a viewer whose
// launcher is a script that records how it was started, and an opener that records what it was given.

#include "platform/os/UserLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string>;
using test_support::RunCommand;

// Single quotes keep blanks and "$" literal in the command lines given to RunCommand; a path that
// holds a single quote itself would end the quoting early.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The temporary stream is destroyed, and so flushed and closed, at the end of its statement,
// before the mode is set. chmod is used because, unlike a mode given at creation, it is not cut
// down by the umask.
void WriteFile(const fs::path& path, const std::string& data, mode_t mode = 0644) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
    chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so Started and
// Opened wait for their file to exist before they read it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the separator as the end of a part, not as something between two parts: "a\0b\0" gives
// {"a", "b"} without an empty third part, while "a\0\0" gives {"a", ""}, so an empty argument that
// a script recorded is kept.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find(separator, at)) != std::string::npos; at = end + 1)
        parts.push_back(text.substr(at, end - at));
    if (at < text.size())
        parts.push_back(text.substr(at));
    return parts;
}

// Looks for the file before it looks at the clock, so even a limit of 0 gives one look. The steady
// clock keeps the limit right when the system time is changed meanwhile.
bool WaitFor(const fs::path& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The viewer's launcher: it records its arguments (each ended by a zero byte) and its environment.
const char* const kLauncherScript = R"(#!/bin/sh
printf '%s\0' "$@" > "$QN_TEST_RECORD.part"
printf '%s' "$0" > "$QN_TEST_RECORD.program"
/usr/bin/env > "$QN_TEST_RECORD.env"
/bin/mv "$QN_TEST_RECORD.part" "$QN_TEST_RECORD"
)";

// The arguments go to a ".part" file that is renamed within the same folder, so the file that
// Opened waits for appears with its whole content at once.
const char* const kOpenerScript = R"(#!/bin/sh
printf '%s\0' "$@" > "$QN_TEST_OPENED.part"
/bin/mv "$QN_TEST_OPENED.part" "$QN_TEST_OPENED"
)";

// A viewer's files; version "" leaves version.txt out.
void MakeViewer(const fs::path& folder, const std::string& version, const std::string& marker = "") {
    WriteFile(folder / "bin/Vmhost", kLauncherScript, 0755);
    // The comment line and the empty line before the version have to be skipped by
    // ViewerVersion::read. The disc's own version.txt, written by MakeDisc, has neither, so the
    // content of an installed version.txt shows which of the two it came from.
    if (!version.empty())
        WriteFile(folder / "version.txt", "# the viewer\n\nproduct.version=" + version + "\n");
    WriteFile(folder / "QuorinViewer.jar", "jar");
    WriteFile(folder / "jars/batik.jar", "batik");
    // MakeDisc packs its viewer without a marker. A marker still there after a run therefore means
    // that the installed folder was kept, and a missing one that it was replaced.
    if (!marker.empty())
        WriteFile(folder / "marker", marker);
}

struct Outcome {
    int exitCode = -1;
    std::string error;
};

// Each test gets a scratch folder of its own, with the disc, the program folders and the recorded
// files below it. A test changes itsEnvironment or the folders first, then calls RunDiscstart,
// then checks. One that runs the program again has to remove "record" or "opened" in between, or
// the waiting helpers would find the earlier run's file.
class DiscstartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and the folder's
        // real name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "discstart-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        itsRoot = pattern;
        itsDisc = itsRoot / "disc";
        fs::create_directories(itsDisc / "Viewer");
        // The program is copied onto the disc because it has to find the disc by itself: no entry
        // of itsEnvironment names the disc folder, yet the tests expect that folder in the
        // viewer's arguments and in the index page's path.
        fs::copy_file(DISCSTART_PROGRAM, itsDisc / "Discstart");
        WriteFile(itsDisc / "INDEX.HTM", "<html></html>");
        WriteFile(itsRoot / "opener.sh", kOpenerScript, 0755);
        fs::create_directories(itsRoot / "run");
        chmod((itsRoot / "run").c_str(), 0700);
        // The process id keeps the name apart from a real viewer and from other test processes
        // running at the same time. With a seven-digit id it has 10 characters, within the 15 that
        // Linux keeps of a process name.
        itsProcessName = "Vm" + std::to_string(getpid()) + "t";
        itsEnvironment = {{"PATH", "/usr/bin:/bin"},
                          {"HOME", At("home")},
                          {"XDG_DATA_HOME", At("data")},
                          {"XDG_RUNTIME_DIR", At("run")},
                          {"ProgramW6432", At("pf")},
                          {"ProgramFiles(x86)", At("pf86")},
                          {"QN_VMHOST_PROCESS", itsProcessName},
                          {"QN_OPENER", At("opener.sh")},
                          {"QN_TEST_RECORD", At("record")},
                          {"QN_TEST_OPENED", At("opened")}};
    }
    // Deleting a file needs write permission on its folder, so the permission is given back first
    // in case a test or the program took it away.
    void TearDown() override {
        RunCommand("chmod -R u+w " + Quoted(itsRoot));
        fs::remove_all(itsRoot);
    }

    std::string At(const std::string& relative) const { return (itsRoot / relative).string(); }
    std::string CDViewer(const char* base) const { return At(std::string(base) + "/Quorin/D6AVIdadud"); }

    // The disc's archive of a viewer of that version (and the disc's version.txt); "" for no version.txt.
    // The viewer's files can be changed before they are packed.
    void MakeDisc(const std::string& version, const std::function<void(const fs::path&)>& change = {}) {
        // The tree is built beside the disc and removed after packing, so nothing of one version
        // can slip into the archive of the next.
        MakeViewer(itsRoot / "source", version);
        if (change)
            change(itsRoot / "source");
        fs::create_directories(itsDisc / "Viewer");
        // zip updates an archive that already exists, so a test that calls this twice removes the
        // Viewer folder first. The assertion leaves just this helper when it fails, and the test
        // goes on.
        ASSERT_EQ(RunCommand("cd " + Quoted(itsRoot / "source") + " && zip -q -r " +
                             Quoted(itsDisc / "Viewer/CDViewer.zip") + " .")
                      .status,
                  0);
        fs::remove_all(itsRoot / "source");
        if (!version.empty())
            WriteFile(itsDisc / "Viewer/version.txt", "product.version=" + version + "\n");
    }

    // Returns once the program has ended. The viewer or opener it started may still be busy then,
    // which is why the results are picked up through Started and Opened.
    Outcome RunDiscstart() {
        const std::string errors = At("stderr.txt");
        const test_support::ProgramRun run = test_support::RunWithEnvironment(
            (itsDisc / "Discstart").string(), itsEnvironment, itsRoot.string(), errors);
        return {run.exitCode, ReadFile(errors)};
    }

    // The launcher that was started and its arguments, once it has recorded them; nothing when none was.
    std::optional<std::pair<std::string, std::vector<std::string>>> Started(bool expected = true) {
        // An expected start gets up to 10 s, and the wait ends as soon as the file is there. When
        // none is expected, the whole 300 ms pass in each successful check, so that limit is kept
        // short.
        if (!WaitFor(itsRoot / "record", std::chrono::milliseconds(expected ? 10000 : 300)))
            return std::nullopt;
        // The launcher script renames "record" into place as its last step, so the program name,
        // and the environment read by StartedEnvironment, are complete by now.
        return std::make_pair(ReadFile(At("record.program")), Split(ReadFile(At("record")), '\0'));
    }

    std::map<std::string, std::string> StartedEnvironment() {
        std::map<std::string, std::string> environment;
        for (const std::string& line : Split(ReadFile(At("record.env")), '\n')) {
            // Only the first "=" splits a line, so a value may hold more of them. A line without
            // one, such as the rest of a value that contains a line feed, is left out.
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos)
                environment[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return environment;
    }

    std::optional<std::vector<std::string>> Opened(bool expected = true) {
        if (!WaitFor(itsRoot / "opened", std::chrono::milliseconds(expected ? 10000 : 300)))
            return std::nullopt;
        return Split(ReadFile(At("opened")), '\0');
    }

    // The vectors are compared element by element, so the order counts as well. The class path
    // names vendor-client.jar although MakeViewer creates no such file: the list is a fixed one
    // and does not depend on which jars are present.
    std::vector<std::string> ExpectedArguments(const std::string& viewer) const {
        // The log folder stays below the data folder whichever base the viewer was installed into.
        const std::string log = At("data/LocalLow/Quorin/log");
        return {"-jvm",
                viewer + "/privatejre/lib/server/libjvm.so",
                "-run",
                "com.quorin.viewer.service.ViewerApplication",
                "-J-Djava.class.path=" + viewer + "/QuorinViewer.jar:" + viewer +
                    "/jars/vendor-client.jar:" + viewer + "/jars/batik.jar",
                "-J-Dsun.java2d.ddoffscreen=false",
                "-Pcache.path=",
                "-Psecondary=false",
                "-PViewerLaunchedFromCD=true",
                "-PCDViewer=false",
                "-PlocalOnly",
                "-err",
                log + "/Hoststart-err.txt",
                "-out",
                log + "/Hoststart-out.txt",
                "-PlocalStudyDirectory=" + itsDisc.string()};
    }

    // Checks that the viewer in the folder was started with the full argument list and its runtime on PATH.
    void ExpectStartedFrom(const std::string& viewer, const std::string& path = "/usr/bin:/bin:") {
        // Has to come first: it waits for the launcher's record, which the checks of the arguments
        // and of PATH then read.
        const auto started = Started();
        ASSERT_TRUE(started.has_value()) << "no viewer started";
        EXPECT_EQ(started->first, viewer + "/bin/Vmhost");
        EXPECT_EQ(started->second, ExpectedArguments(viewer));
        // The path argument is what must stand before the runtime's folder, including its colon.
        // The default is the fixture's PATH, "/usr/bin:/bin", and one colon.
        EXPECT_EQ(StartedEnvironment()["PATH"], path + viewer + "/privatejre/bin");
        EXPECT_TRUE(fs::is_directory(At("data/LocalLow/Quorin/log")));
        EXPECT_FALSE(Opened(false).has_value());
    }

    fs::path itsRoot;
    fs::path itsDisc;
    std::string itsProcessName;
    Environment itsEnvironment;
};

TEST_F(DiscstartTest, InstallsIntoThe32BitProgramFolderAndStartsFromThere) {
    MakeDisc("7.0.0.0");
    const Outcome run = RunDiscstart();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "");
    ExpectStartedFrom(CDViewer("pf86"));
    // The comment and the empty line show that this file came out of the archive and is not a copy
    // of the disc's version.txt.
    EXPECT_EQ(ReadFile(CDViewer("pf86") + "/version.txt"), "# the viewer\n\nproduct.version=7.0.0.0\n");
    EXPECT_FALSE(fs::exists(At("data/LocalLow/Quorin/D6AVIdadud")));
    EXPECT_FALSE(fs::exists(At("pf/Quorin")));

    // On a 32-bit system both program folders are the one $ProgramFiles names.
    fs::remove_all(At("pf86"));
    // Without this, Started would return the first run's record at once.
    fs::remove(At("record"));
    itsEnvironment["QN_KERNEL_MACHINE"] = "i686";
    itsEnvironment["ProgramFiles"] = At("pf32");
    EXPECT_EQ(RunDiscstart().exitCode, 0);
    ExpectStartedFrom(CDViewer("pf32"));
    // $ProgramFiles(x86) still names this folder in the second run, so its absence shows that the
    // variable is not used on a 32-bit system.
    EXPECT_FALSE(fs::exists(At("pf86")));
}

TEST_F(DiscstartTest, InstalledFilesAreNeverWritableByOthers) {
    // Packed writable for everyone, set-user-ID and sticky; installed by a user whose umask takes nothing.
    MakeDisc("7.0.0.0", [](const fs::path& viewer) {
        chmod((viewer / "bin/Vmhost").c_str(), 0777);
        chmod((viewer / "QuorinViewer.jar").c_str(), 04777);
        chmod((viewer / "jars/batik.jar").c_str(), 01666);
        chmod((viewer / "jars").c_str(), 0777);
    });
    // The child inherits the umask, and 0 leaves modes untouched, so the bits missing below must
    // have been taken away by the program. The archive was packed before this. For example, 04777
    // ends as 0755 and 01666 as 0644.
    const mode_t previous = umask(0);
    EXPECT_EQ(RunDiscstart().exitCode, 0);
    umask(previous);
    ExpectStartedFrom(CDViewer("pf86"));
    const std::pair<const char*, mode_t> expected[] = {{"", 0755},           {"bin", 0755},
                                                       {"bin/Vmhost", 0755}, {"QuorinViewer.jar", 0755},
                                                       {"jars", 0755},       {"jars/batik.jar", 0644},
                                                       {"version.txt", 0644}};
    // The empty name stands for the viewer's folder itself. The mask 07777 includes the set-ID and
    // sticky bits, so one left behind fails the comparison too.
    for (const auto& [name, mode] : expected) {
        struct stat info {};
        ASSERT_EQ(stat((CDViewer("pf86") + "/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 07777, mode) << name;
    }
}

TEST_F(DiscstartTest, FallsBackToLocalLowWhenThe32BitFolderFails) {
    struct Case {
        const char* name;
        const char* variable;
        std::string value;
    };
    // 200 MiB are 209715200 bytes: the 32-bit folder has one byte less and is refused, while the
    // data folder has exactly that many and is accepted. In the other two cases no folder can be
    // made below the path, as it lies in /proc or is a regular file.
    const Case cases[] = {
        {"lacks 200 MiB", "QN_FREE_SPACE", At("pf86") + "=209715199;" + At("data") + "=209715200"},
        {"cannot be written", "ProgramFiles(x86)", "/proc/no-such-folder"},
        {"names a file", "ProgramFiles(x86)", At("disc/INDEX.HTM")},
    };
    MakeDisc("7.0.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Environment saved = itsEnvironment;
        itsEnvironment[c.variable] = c.value;
        EXPECT_EQ(RunDiscstart().exitCode, 0);
        ExpectStartedFrom(At("data/LocalLow/Quorin/D6AVIdadud"));
        EXPECT_FALSE(fs::exists(CDViewer("pf86") + "/bin"));
        // Both bases and the record go, so the next case again starts with nothing installed.
        fs::remove_all(At("data"));
        fs::remove_all(At("pf86"));
        fs::remove(At("record"));
        itsEnvironment = saved;
    }
}

TEST_F(DiscstartTest, InstalledViewersAgainstTheDiscVersion) {
    struct Case {
        const char* name;
        const char* disc;      // the disc's version
        const char* installed; // of the CD viewer in the 32-bit folder; "" without version.txt
        bool upgraded;
    };
    const Case cases[] = {
        {"disc older by the second part", "6.9.0.0", "7.0.0.0", false},
        {"same version", "7.0.0.0", "7.0.0.0", false},
        {"disc newer", "7.0.0.1", "7.0.0.0", true},
        {"disc newer by the first part", "8.0.0.0", "7.9.9.9", true},
        {"installed without version", "9.0.0.0", "", false},
        {"installed with three parts", "9.0.0.0", "1.2.3", false},
        {"installed with five parts", "9.0.0.0", "1.2.3.4.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(itsDisc / "Viewer");
        MakeDisc(c.disc);
        MakeViewer(CDViewer("pf86"), c.installed, "installed before");
        // A link in the old viewer: its removal must not reach what the link names.
        WriteFile(At("keep/precious.txt"), "kept");
        fs::create_directory_symlink(At("keep"), CDViewer("pf86") + "/linked");
        EXPECT_EQ(RunDiscstart().exitCode, 0);
        ExpectStartedFrom(CDViewer("pf86"));
        // The viewer starts from the same folder in every case, so the marker is what tells a kept
        // installation from a replaced one.
        EXPECT_EQ(fs::exists(CDViewer("pf86") + "/marker"), !c.upgraded);
        // "Temp" is appended to the folder's own name, so this is a sibling of the viewer's
        // folder, not something inside it.
        EXPECT_FALSE(fs::exists(CDViewer("pf86") + "Temp"));
        EXPECT_EQ(ReadFile(At("keep/precious.txt")), "kept");
        fs::remove_all(At("pf86"));
        fs::remove(At("record"));
    }
}

TEST_F(DiscstartTest, FullViewerComesFirstAndLeftoversMakeABaseFail) {
    MakeDisc("7.0.0.0");
    // A full viewer under the program folder wins over a CD viewer elsewhere.
    MakeViewer(At("pf/Quorin/Tamarix/Viewer"), "7.0.0.0");
    // Both viewers have the disc's version, so no upgrade plays a part and the order of the search
    // alone decides.
    MakeViewer(CDViewer("pf86"), "7.0.0.0");
    EXPECT_EQ(RunDiscstart().exitCode, 0);
    ExpectStartedFrom(At("pf/Quorin/Tamarix/Viewer"));
    fs::remove_all(At("pf"));
    fs::remove_all(At("pf86"));
    fs::remove(At("record"));

    // An old CD viewer whose folder cannot be renamed away: the next base gets the new one.
    MakeViewer(CDViewer("pf86"), "6.0.0.0", "old");
    // POSIX lets a folder be renamed onto an empty one, so a bare rename would succeed here. The
    // test expects the base to fail instead: an existing Temp folder counts as an obstacle even
    // when it is empty, and it stays empty.
    fs::create_directories(CDViewer("pf86") + "Temp");
    EXPECT_EQ(RunDiscstart().exitCode, 0);
    ExpectStartedFrom(At("data/LocalLow/Quorin/D6AVIdadud"));
    EXPECT_EQ(ReadFile(CDViewer("pf86") + "/marker"), "old");
    EXPECT_TRUE(fs::is_empty(CDViewer("pf86") + "Temp"));
}

TEST_F(DiscstartTest, NothingHappensWhileTheViewerRuns) {
    MakeDisc("7.0.0.0");
    // A copy of sleep under the configured process name plays the running viewer. Its 30 seconds
    // have to outlast the program's run.
    const fs::path fake = itsRoot / itsProcessName;
    fs::copy_file("/bin/sleep", fake);
    pid_t pid = -1;
    std::string program = fake.string();
    std::string seconds = "30";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, nullptr), 0);
    const Outcome run = RunDiscstart();
    // The process is ended and collected before the checks, so it is gone whatever they find.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(Started(false).has_value());
    EXPECT_FALSE(Opened(false).has_value());
    EXPECT_FALSE(fs::exists(At("pf86")));
}

TEST_F(DiscstartTest, ASecondInstanceOnlyWarns) {
    MakeDisc("7.0.0.0");
    // The lock is taken in the test process, so that process needs the same runtime folder as the
    // child gets through itsEnvironment, and needs it before the lock is taken.
    setenv("XDG_RUNTIME_DIR", At("run").c_str(), 1);
    ASSERT_EQ(UserLock::take("BrennCDViewer"), UserLock::Outcome::Taken);
    const Outcome run = RunDiscstart();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error,
              "[Brenn CD Viewer] An instance of the process is already running, please wait for the "
              "process to complete or shutdown the existing instance to start this again.\n");
    EXPECT_FALSE(Started(false).has_value());
    EXPECT_FALSE(Opened(false).has_value());
    EXPECT_FALSE(fs::exists(At("pf86")));
}

TEST_F(DiscstartTest, PathGetsNoEmptyElement) {
    // An empty element in PATH means the current folder. An unset or empty PATH therefore gets no
    // colon before the runtime's folder, "/usr/bin" gets one, and "/usr/bin:" keeps the one it
    // has. The launcher script names env and mv by full path, so it works without a usable PATH.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, ""}, {"", ""}, {"/usr/bin", "/usr/bin:"}, {"/usr/bin:", "/usr/bin:"}};
    MakeDisc("7.0.0.0");
    // The first round installs the viewer. The later ones find it in the same folder with the
    // disc's version and start it as it is.
    for (const auto& [path, prefix] : cases) {
        SCOPED_TRACE(path.value_or("(unset)"));
        if (path)
            itsEnvironment["PATH"] = *path;
        else
            itsEnvironment.erase("PATH");
        EXPECT_EQ(RunDiscstart().exitCode, 0);
        ExpectStartedFrom(CDViewer("pf86"), prefix);
        fs::remove(At("record"));
    }
}

TEST_F(DiscstartTest, WithoutAViewerTheIndexPageOpens) {
    struct Case {
        const char* name;
        std::string archive; // python3 that writes Viewer/CDViewer.zip; "" for no archive
    };
    // The second archive stores 5000 bytes uncompressed, so its first 3000 bytes lack the
    // directory at the end. The third fails after bin/Vmhost has been written, because a file
    // cannot hold bin/Vmhost/x. The last declares 0xFFFFFFF0 bytes, 16 short of 4 GiB, for a
    // script of 10 bytes.
    const Case cases[] = {
        {"no archive", ""},
        {"truncated archive",
         "z = zipfile.ZipFile('v.zip', 'w'); z.writestr('bin/Vmhost', 'x' * 5000); z.close()\n"
         "raw = open('v.zip', 'rb').read(); open('CDViewer.zip', 'wb').write(raw[:3000])"},
        {"a name as a file and as a folder",
         "z = zipfile.ZipFile('CDViewer.zip', 'w'); z.writestr('bin/Vmhost', '#!/bin/sh\\n');"
         "z.writestr('bin/Vmhost/x', 'x'); z.close()"},
        {"an entry claiming 4 GiB",
         "z = zipfile.ZipFile('v.zip', 'w'); z.writestr('bin/Vmhost', '#!/bin/sh\\n'); z.close()\n"
         "b = bytearray(open('v.zip', 'rb').read()); struct.pack_into('<I', b, 22, 0xFFFFFFF0)\n"
         "c = b.find(b'PK\\x01\\x02'); struct.pack_into('<I', b, c + 24, 0xFFFFFFF0)\n"
         "open('CDViewer.zip', 'wb').write(bytes(b))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(itsDisc / "Viewer");
        fs::create_directories(itsDisc / "Viewer");
        if (!c.archive.empty()) {
            WriteFile(itsDisc / "Viewer/make.py", "import zipfile, struct\n" + c.archive + "\n");
            ASSERT_EQ(RunCommand("cd " + Quoted(itsDisc / "Viewer") + " && /usr/bin/python3 make.py").status,
                      0);
            fs::remove(itsDisc / "Viewer/make.py");
            // The third archive is written without a v.zip; removing a file that does not exist
            // just answers false.
            fs::remove(itsDisc / "Viewer/v.zip");
            // A single line of 10 MiB. ViewerVersion::read takes at most 99 characters of it: the
            // key's 16 and 83 sevens, which are held at INT32_MAX and make one part instead of
            // four, so the version counts as unreadable.
            WriteFile(itsDisc / "Viewer/version.txt",
                      "product.version=" + std::string(10 * 1024 * 1024, '7') + "\n");
        }
        EXPECT_EQ(RunDiscstart().exitCode, 0);
        const auto opened = Opened();
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, std::vector<std::string>{itsDisc.string() + "/INDEX.HTM"});
        EXPECT_FALSE(Started(false).has_value());
        // No half-extracted viewer stays behind to be taken for an installed one.
        EXPECT_FALSE(fs::exists(CDViewer("pf86")));
        EXPECT_FALSE(fs::exists(At("data/LocalLow/Quorin/D6AVIdadud")));
        fs::remove(At("opened"));
    }
}

} // namespace
