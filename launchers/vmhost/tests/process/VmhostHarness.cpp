/*
 * Gives process tests a scratch folder, application folders inside it, and a way to start a
 * program there and collect the results. The folder lives as long as its Harness, so paths into it
 * must not be used afterwards. run builds the environment and argument arrays, describes the
 * child's descriptors as spawn actions, waits for the process, and then reads the capture files or
 * the terminal into an Outcome. expand turns placeholders into real paths, and readRecord parses a
 * tab-separated file into a Record.
 */
#include "launchers/vmhost/tests/process/VmhostHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vmhost_test {

namespace fs = std::filesystem;

namespace {

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not expanded again. from must not be empty: it would be found at each position and the loop
// would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Builds the null-terminated array that posix_spawn expects. The pointers lead into texts, which
// must stay alive and unchanged while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Exit codes stay within 0 to 255, so adding 1000 keeps deaths by signal apart: signal 9 comes
    // back as 1009.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Whatever is waiting on a pseudo-terminal's master side, read until nothing more comes.
std::string drain(int master) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        // A silence of 100 ms counts as the end; without a timeout, poll could block on a terminal
        // that is still open.
        if (poll(&ready, 1, 100) <= 0) {
            break;
        }
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

}  // namespace

// setpriv replaces itself with the command, so the status waited for is the command's own. argv
// must not be empty, since the error text uses its first element.
void runAs(uid_t user, gid_t group, const std::vector<std::string>& argv) {
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=" + std::to_string(user),
                                     "--regid=" + std::to_string(group), "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    auto args = pointers(command);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0 || waitFor(pid) != 0) {
        throw std::runtime_error("cannot run as user " + std::to_string(user) + ": " + argv.front());
    }
}

fs::path launcherProgram() {
    return fs::canonical(VMHOST_PROGRAM);
}

fs::path jdkHome() {
    return VMHOST_JDK_HOME;
}

std::string usageReport(const std::string& programName) {
    return "usage: " + programName +
           " -err <error output file> << -out <output file> -jvm <jvm file> -run <class containing main>"
           " [-wd <working directory>] [-J<JVM argument> ...] [-P<program argument> ...]\n"
           "\n"
           "\t-err <error output file>:     (required) path/filename for program error output\n"
           "\t-out <output file>:           (required) path/filename for program standard output\n"
           "\t-jvm <jvm file>:              (required) path/filename for JVM (jvm.dll) to use\n"
           "\t-run <class containing main>: (required) name of class containing main method to run\n"
           "\t-wd <working directory>:      (optional) initial working directory for process\n"
           "\t[-J<JVM argument> ...]:       (optional) 0 or more arguments to be passed to the JVM (e.g. "
           "-J-Xmx256m or -J-Dsome.property=something)\n"
           "\t[-P<program argument> ...]    (optional) 0 or more arguments to be passed to the program's main "
           "method (e.g. -P-verbose=false)\n";
}

Harness::Harness() {
    std::string pattern = (fs::temp_directory_path() / "vmhost-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    // The temporary folder may be reached through a link; resolving it makes work() and {work} the
    // real path.
    work_ = fs::canonical(pattern);
}

Harness::~Harness() {
    std::error_code ignored;
    // The error code keeps file errors from throwing out of the destructor. remove_all deletes
    // links themselves, so the linked JDK and jar are untouched.
    fs::remove_all(work_, ignored);
}

// A name works once per Harness: on a second call the hard link fails because bin/Vmhost exists,
// and copy_file then throws for the same reason.
fs::path Harness::makeApplication(const std::string& name, bool withRuntime) {
    const fs::path home = work_ / name;
    fs::create_directories(home / "bin");
    std::error_code linkError;
    fs::create_hard_link(launcherProgram(), home / "bin" / "Vmhost", linkError);
    if (linkError) {
        fs::copy_file(launcherProgram(), home / "bin" / "Vmhost");
    }
    if (withRuntime) {
        fs::create_directory_symlink(jdkHome(), home / "privatejre");
    }
    fs::create_symlink(VMHOST_FIXTURES_JAR, home / "QuorinViewer.jar");
    return home;
}

Outcome Harness::run(const fs::path& program, const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment, const Start& start) {
    std::map<std::string, std::string> variables = {
        {"PATH", "/usr/bin:/bin"},
        {"LANG", "C.UTF-8"},
        {"HOME", work_.string()},
        {"ASAN_OPTIONS", VMHOST_ASAN_OPTIONS},
        {"QN_VMHOST_LOG_FOLDERS", (work_ / "temp").string() + ":" + (work_ / "tmp").string()},
    };
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) {
        variables["UBSAN_OPTIONS"] = ubsan;
    }
    // Applied last, so a caller can override or remove the defaults above, PATH and UBSAN_OPTIONS
    // included.
    for (const auto& [name, value] : environment) {
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    auto envp = pointers(entries);
    std::vector<std::string> arguments = argv;
    auto args = pointers(arguments);

    // Files take the output, so a long text cannot fill a pipe and stall the child while the
    // parent waits. Later runs reuse both names.
    const fs::path outputFile = work_ / ".launcher-stdout";
    const fs::path errorFile = work_ / ".launcher-stderr";
    int master = -1;
    std::string terminal;
    if (start.terminal) {
        // O_NOCTTY keeps this from becoming the test's controlling terminal, and O_CLOEXEC keeps
        // the master out of the child.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
            throw std::runtime_error("cannot make a pseudo-terminal");
        }
        terminal = ptsname(master);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (start.terminal) {
        posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Spawn actions run in the order they were added. Closing after the opens lets start.closed
    // win: with 1 in the list, the output file is still created and emptied, but the child starts
    // without descriptor 1.
    for (const int descriptor : start.closed) {
        posix_spawn_file_actions_addclose(&actions, descriptor);
    }
    // The program is started after this step, so a relative program path is looked up from the
    // scratch folder.
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    Outcome outcome;
    const int error = posix_spawn(&outcome.pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error(std::string("cannot start the launcher: ") + std::strerror(error));
    }
    outcome.code = waitFor(outcome.pid);
    outcome.output = readFile(outputFile);
    // A terminal run does not write errorFile, which may still hold text from an earlier run, so
    // it is not read.
    outcome.errors = start.terminal ? std::string() : readFile(errorFile);
    if (master >= 0) {
        outcome.terminal = drain(master);
        close(master);
    }
    return outcome;
}

void Harness::shareWork(const std::vector<std::string>& sharedFolders) {
    // Mode 0711: others may pass through to a path they know but cannot list the folder.
    fs::permissions(work_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const auto& folder : sharedFolders) {
        fs::create_directories(work_ / folder);
        fs::permissions(work_ / folder, fs::perms::all | fs::perms::sticky_bit);
    }
}

std::string Harness::expand(const std::string& text) const {
    std::string out = text;
    replaceAll(out, "{work}", work_.string());
    replaceAll(out, "{jdk}", jdkHome().string());
    replaceAll(out, "{jar}", VMHOST_FIXTURES_JAR);
    replaceAll(out, "{fake}", VMHOST_FAKE_JVM);
    replaceAll(out, "{novm}", VMHOST_NO_VM);
    return out;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string Harness::readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Record Harness::readRecord(const fs::path& file) {
    Record record;
    std::istringstream lines(readFile(file));
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const std::string kind = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (kind == "arg") {
            record.arguments.push_back(unescape(value));
        } else if (kind == "jvm") {
            record.jvmOptions.push_back(unescape(value));
        } else if (kind == "prop") {
            const auto equals = value.find('=');
            // Split at the first equals sign, so the value may contain more of them: a=b=c gives
            // the name a and the value b=c.
            record.properties[value.substr(0, equals)] = unescape(value.substr(equals + 1));
        } else if (kind == "env" && value.rfind("PATH=", 0) == 0) {
            record.path = unescape(value.substr(5));
        } else if (kind == "fd") {
            const auto equals = value.find('=');
            record.descriptors[std::stoi(value.substr(0, equals))] = unescape(value.substr(equals + 1));
        }
    }
    return record;
}

}  // namespace vmhost_test
