/*
 * Turns a command line into a configured `host_`, points the standard streams at log files, loads
 * the VM library and hands over to the launcher thread. `run` secures descriptors 0 to 2, works
 * out from the program name whether viewer mode applies, then calls `start`, whose steps depend on
 * their order. Parsing records which options were given, viewer defaults fill in what is left, and
 * the error log is settled before the output log because the output log follows its folder. A
 * failing step ends the start with an exit code of its own kind, passed back through `run`, which
 * also tells the terminal when the messages went to a log file.
 */
#include "launchers/vmhost/JavaLauncher.h"

#include "launchers/vmhost/LogText.h"
#include "platform/os/InstalledMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Stands in for a null or empty `argv[0]` in messages; it does not match `isViewerName`, so such a
// start gets no viewer defaults.
constexpr const char* kAbsentProgramName = "Hoststart";
constexpr const char* kViewerMainClass = "com.quorin.viewer.service.ViewerApplication";
constexpr const char* kErrorLogName = "Hoststart-err.txt";
constexpr const char* kOutputLogName = "Hoststart-out.txt";
// The private runtime's VM library below the application home.
constexpr const char* kPrivateVmLibrary = "/privatejre/lib/server/libjvm.so";
// Begins with a slash because it is appended directly to the application home: "/opt/app" gives
// "/opt/app/QuorinViewer.jar".
constexpr const char* kViewerJar = "/QuorinViewer.jar";
// Shared temporary folders that take the viewer's logs by default, in this order; tests name their own
// (colon-separated) in QN_VMHOST_LOG_FOLDERS.
constexpr const char* kLogFoldersVariable = "QN_VMHOST_LOG_FOLDERS";
constexpr const char* kDefaultLogFolders[] = {"/tmp", "/var/tmp"};

// Buffer sizes for `bounded`, which leaves one byte for a terminator: 1024 lets 1023 bytes
// through, 2048 lets 2047.
constexpr std::size_t kShortMessageBuffer = 1024;
constexpr std::size_t kRedirectMessageBuffer = 2048;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A message composed in a buffer of the given size: longer text is cut.
std::string bounded(std::string text, std::size_t buffer) {
    // The size must be at least 1, since 0 - 1 wraps to the largest value and nothing would be
    // cut.
    if (text.size() > buffer - 1) {
        text.resize(buffer - 1);
    }
    return text;
}

// Writes to whatever descriptor 2 refers to at that moment: the original standard error before
// redirection, the log afterwards. The flush puts the text there before the process goes on or
// ends.
void writeText(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Gives every standard descriptor that the process was started without a harmless target, before
// anything else is opened: a file opened later must never become standard input, output or error by
// accident (and the VM's own files, such as its class library, must never land there either).
void fillStandardDescriptors() {
    // Going upwards matters: `open` returns the lowest free number, so with 0 already filled, a
    // closed 1 is normally filled by the `open` itself and no copy is needed.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        // Only EBADF says that the descriptor is closed; one that is open is left untouched.
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int file = open("/dev/null", O_RDWR | O_NOCTTY);
        if (file >= 0 && file != descriptor) {
            dup2(file, descriptor);
            close(file);
        }
    }
}

// Opens a log file for appending. A log in a shared folder (where other users may create entries of
// the same name) is made private to this user: a new file is created with O_EXCL and mode 0600; an
// existing entry is used only when the opened file is a regular file with a single link that belongs
// to this user, never through a symbolic link, and others lose any access they had to it. Anything
// else fails, and the caller goes on to its next folder.
int openLog(const std::string& path, bool sharedFolder) {
    if (!sharedFolder) {
        // A path the user named is opened as given, symbolic links included, and a new file's mode
        // is 0666 less the umask.
        return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    }
    // An entry removed between the two opens is looked at once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                        0600);
        // Only an existing entry leads to the second open; other errors, such as a missing folder
        // or no permission, are final for this path.
        if (file >= 0 || errno != EEXIST) {
            return file;
        }
        // Non-blocking, so that a named pipe someone left there cannot hold the launcher.
        file = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (file < 0) {
            // The entry seen by the first open is gone by now, so creating it may succeed on the
            // next round. After three such rounds the function gives up.
            if (errno == ENOENT) {
                continue;
            }
            return -1;
        }
        struct stat status {};
        // The checks use the open descriptor and not the path, so they describe the very file that
        // will be written. A mode of 0644 has 044 in common with 077, so `fchmod` reduces it to
        // 0600; a file that cannot be reduced is refused.
        if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
            status.st_uid != geteuid() ||
            ((status.st_mode & 077) != 0 && fchmod(file, status.st_mode & 0700) != 0)) {
            close(file);
            // Set after `close`, which may change errno itself.
            errno = EPERM;
            return -1;
        }
        // Non-blocking mode was wanted for the open alone. It belongs to the open file, so a copy
        // made by `dup2` would carry it into the standard stream.
        fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
        return file;
    }
    return -1;
}

// Points the descriptor of a standard stream at the end of a log file.
bool reopenForAppending(int descriptor, std::FILE* stream, const std::string& path, bool sharedFolder) {
    // Text still buffered belongs to the old target and must leave before the descriptor changes.
    std::fflush(stream);
    // The file is opened before the descriptor is touched, so after a failure the stream still
    // reaches its old target and the caller can report the error there.
    const int file = openLog(path, sharedFolder);
    if (file < 0) {
        return false;
    }
    if (file == descriptor) {
        // The descriptor was free and the file landed on it: keep it, inherited by what the VM starts.
        fcntl(file, F_SETFD, 0);
    } else {
        // The copy made by `dup2` does not inherit close-on-exec, so processes the VM starts keep
        // the log as their standard stream.
        if (dup2(file, descriptor) < 0) {
            close(file);
            return false;
        }
        close(file);
    }
    // An error or end-of-file mark left by the old target says nothing about the new one.
    std::clearerr(stream);
    return true;
}

const std::string& computedHeapSizeText() {
    // Computed on first use and kept. Physical memory is asked for only when the installed amount
    // is answered as 0.
    static const std::string text = [] {
        const std::uint64_t installed = InstalledMemory::installedMiB();
        return JavaLauncher::heapSizeText(installed, installed == 0 ? InstalledMemory::physicalMiB() : 0);
    }();
    return text;
}

}  // namespace

// Compares the last path component, with either kind of slash, ignoring ASCII case:
// "/opt/app/bin/VMHost.EXE" matches, "vmhost2" does not. The lower-casing is done by hand so that
// the locale cannot influence it.
bool JavaLauncher::isViewerName(const std::string& programName) {
    const auto separator = programName.find_last_of("/\\");
    std::string name = separator == std::string::npos ? programName : programName.substr(separator + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return name == "vmhost" || name == "vmhost.exe";
}

std::optional<std::string> JavaLauncher::applicationHome(const std::string& modulePath) {
    return VmHost::withoutLastTwoComponents(modulePath);
}

std::string JavaLauncher::codebaseOption(const std::string& applicationHome) {
    // A file URL: "file:///" and the absolute path without its own leading slash.
    const std::string jarPath = applicationHome + kViewerJar;
    std::string_view jar = jarPath;
    if (!jar.empty() && jar.front() == '/') {
        jar.remove_prefix(1);
    }
    const std::string option = "-Djava.rmi.server.codebase=file:///" + std::string(jar);
    // Every run of blanks becomes one %20; blanks at either end vanish.
    std::string encoded;
    std::size_t at = 0;
    while (at < option.size()) {
        const auto start = option.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        // When no blank follows, `find` gives npos, the largest value, and the minimum turns it
        // into the end of the text.
        const auto end = std::min(option.find(' ', start), option.size());
        // The separator goes in front of each piece but the first, which is why blanks at the ends
        // leave no trace.
        if (!encoded.empty()) {
            encoded += "%20";
        }
        encoded.append(option, start, end - start);
        at = end;
    }
    return encoded;
}

std::string JavaLauncher::heapSizeText(std::uint64_t installedMiB, std::uint64_t physicalMiB) {
    std::uint64_t memory = installedMiB != 0 ? installedMiB : physicalMiB;
    if (memory == 0 || memory > 2048) {
        memory = 2048;
    }
    long heap = static_cast<long>(0.15 * static_cast<double>(memory));
    heap = std::max(heap, 128L);
    char text[32];
    std::snprintf(text, sizeof text, "%ldm", heap);
    return text;
}

std::optional<std::string> JavaLauncher::modulePath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length < 0) {
        return std::nullopt;
    }
    // `readlink` cuts a long path without an error, so a completely filled buffer counts as too
    // long. It adds no terminator either, hence the explicit length below. Setting errno gives
    // `start` a reason to print.
    if (static_cast<std::size_t>(length) >= sizeof buffer) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

JavaLauncher::~JavaLauncher() {
    if (terminal_ >= 0) {
        close(terminal_);
    }
}

int JavaLauncher::run(int argc, char** argv) {
    // Must precede anything that opens a file or duplicates a descriptor, or a gap among 0 to 2
    // could be taken by it.
    fillStandardDescriptors();
    std::setlocale(LC_ALL, "");

    programName_ = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : kAbsentProgramName;
    shownName_ = LogText::printable(programName_);
    viewerMode_ = argc > 0 && argv[0] != nullptr && isViewerName(argv[0]);

    // The viewer's messages go to its logs; someone who started it from a terminal still learns there
    // that it failed, and where to read why.
    if (viewerMode_ && isatty(STDERR_FILENO)) {
        // The terminal is duplicated now because `start` may point descriptor 2 at a log. The copy
        // is numbered 3 or higher, so it cannot occupy a standard stream, and close-on-exec keeps
        // it out of started programs.
        terminal_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        // The callback holds `this`, so the launcher must stay in place for as long as `host_` may
        // call it.
        host_.setFailureNotice([this](int code) { tellTerminal(code); });
    }
    const int code = start(argc, argv);
    if (code != 0) {
        tellTerminal(code);
    }
    return code;
}

void JavaLauncher::tellTerminal(int code) const {
    // Without a log file, standard error still is the terminal and the messages have already
    // appeared there; a second notice would add nothing.
    if (terminal_ < 0 || !errorLogIsFile_) {
        return;
    }
    const std::string line = shownName_ + ": Launching Vmhost.exe: Failed with exit code " + std::to_string(code) +
                             ", see \"" + LogText::printable(errorLog_.value_or("")) + "\".\n";
    std::size_t written = 0;
    while (written < line.size()) {
        // Written with `write` because stderr now leads to the log. A write may take only part of
        // the line, so the loop continues from what was accepted; other errors than an
        // interruption end it quietly.
        const ssize_t count = write(terminal_, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
}

// Exit codes tell the steps apart: 255 command line, 254 working folder, 253 error log, 252 output
// log, 251 own path or home, 250 no VM library named, 249 no main class, 248 library not loaded.
// Past these, the code is that of `runLauncherThread`.
int JavaLauncher::start(int argc, char** argv) {
    if (argc > 1) {
        if (const int code = parseCommandLine(argc, argv); code != 0) {
            return code;
        }
    }

    // Done before the logs are opened, so relative -err and -out names are resolved below the -wd
    // folder.
    if (workingFolder_ && chdir(workingFolder_->c_str()) != 0) {
        errorLine(bounded("Unable to change working directory to " + LogText::printable(*workingFolder_),
                          kShortMessageBuffer));
        return 254;
    }

    // Follows the -P arguments, which parsing has already added, and precedes the viewer's default
    // host argument.
    host_.addProgramArgument("ProcessID=" + std::to_string(getpid()));

    const auto ownPath = modulePath();
    if (!ownPath) {
        writeText(std::string("Failed to get the fully-qualified path for the current module.") +
                  "System Error: " + std::strerror(errno) + "\n");
        return 251;
    }
    const auto home = applicationHome(*ownPath);
    if (!home) {
        usageReport(std::string("unable to get application home\n"));
        return 251;
    }
    applicationHome_ = *home;
    host_.addJvmOption("-Dapplication.home=" + applicationHome_);

    // Needs `applicationHome_` for the default paths and the parsed flags to know what was given;
    // it also has to fill `logFolders_` before the redirections search them.
    if (viewerMode_) {
        applyViewerDefaults();
    }

    if (const int code = redirectStandardError(); code != 0) {
        return code;
    }
    if (const int code = redirectStandardOutput(); code != 0) {
        return code;
    }

    if (const char* classPath = std::getenv("CLASSPATH")) {
        host_.addJvmOption(std::string("-Denv.class.path=") + classPath);
    }

    // In viewer mode the defaults have filled both this and the main class, so these two checks
    // concern plain starts.
    if (!vmLibrary_) {
        usageReport(std::string("JVM DLL full path/filename not specified."));
        return 250;
    }
    if (!mainClass_) {
        usageReport(std::string("Name of class containing main method not specified."));
        return 249;
    }

    host_.setMainClass(*mainClass_);
    host_.setVmLibraryPath(*vmLibrary_);
    host_.addJavaCommandOption(*mainClass_);

    if (!host_.loadVmLibrary()) {
        return 248;
    }

    // Zero means that no usable -Xss was given. The VM's own default is asked for once the library
    // is loaded; if that is not positive, the built-in constant is used and the flag is not
    // raised.
    if (host_.stackSize() == 0) {
        const std::int32_t size = host_.defaultStackSize();
        if (size > 0) {
            host_.setStackSize(size);
            host_.setStackSizeFlag(true);
        } else {
            host_.setStackSize(VmHost::kDefaultStackSize);
        }
    }

    return host_.runLauncherThread();
}

// Answers 0 or 255. When an option is repeated, the later value replaces the earlier one, while -J
// and -P values add up.
int JavaLauncher::parseCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (argument.empty() || argument[0] != '-') {
            usageReport(bounded("Invalid flag: " + LogText::printable(argument), kShortMessageBuffer));
            return 255;
        }
        // Case matters: "-J-Xmx256m" carries the value "-Xmx256m" in the same argument, while
        // "-jvm" falls through to the named options and takes its value from the next one.
        if (argument.size() >= 2 && (argument[1] == 'J' || argument[1] == 'P')) {
            const std::string value = argument.substr(2);
            const bool jvm = argument[1] == 'J';
            if (value.empty()) {
                usageReport(std::string(jvm ? "missing value for a -J argument\n" : "missing value for a -P argument\n"));
                return 255;
            }
            if (jvm) {
                addJvmArgument(value);
            } else {
                addProgramArgument(value);
            }
            continue;
        }
        const std::string name = argument.substr(1);
        std::optional<std::string>* target = nullptr;
        const char* missing = nullptr;
        if (name == "err") {
            target = &errorLog_;
            missing = "missing file for -err argument";
        } else if (name == "out") {
            target = &outputLog_;
            missing = "missing file for -out argument\n";
        } else if (name == "jvm") {
            target = &vmLibrary_;
            missing = "missing file for -jvm argument\n";
        } else if (name == "wd") {
            target = &workingFolder_;
            missing = "missing file for -wd argument\n";
        } else if (name == "run") {
            target = &mainClass_;
            missing = "missing file for -run argument\n";
        } else {
            usageReport(bounded("invalid argument: " + LogText::printable(name), kShortMessageBuffer));
            return 255;
        }
        // Checked before the index moves on. The next argument is taken whatever it looks like,
        // which lets "-err -" work, but also makes "-err -out" name a file "-out".
        if (i + 1 >= argc) {
            usageReport(std::string(missing));
            return 255;
        }
        ++i;
        *target = argv[i] != nullptr ? argv[i] : "";
        // The flags separate a user's choice from a default filled in later, since both end up in
        // the same field. A chosen log is opened as named, and failing to open it ends the start.
        if (target == &errorLog_) {
            errorLogGiven_ = true;
        } else if (target == &outputLog_) {
            outputLogGiven_ = true;
        }
    }
    return 0;
}

// Looks at a -J value for what the launcher itself must know, then passes it on, so the VM
// receives -Xss as well.
void JavaLauncher::addJvmArgument(const std::string& value) {
    if (value.size() > 4 && startsWith(value, "-Xss")) {
        std::int32_t size = 0;
        if (VmHost::parseSize(std::string_view(value).substr(4), size) && size >= 0) {
            host_.setStackSize(size);
            host_.setStackSizeFlag(true);
        } else {
            // Zero makes `start` choose a default, as if no size had been given.
            host_.setStackSize(0);
        }
    } else if (viewerMode_) {
        if (startsWith(value, "-Djava.class.path=")) {
            classPathGiven_ = true;
        } else if (startsWith(value, "-Xmx")) {
            maximumHeapGiven_ = true;
            // Kept whole because the initial heap option is derived from it; the last -Xmx given
            // counts.
            maximumHeapOption_ = value;
        } else if (startsWith(value, "-Xms")) {
            initialHeapGiven_ = true;
        } else if (startsWith(value, "-Dsun.java2d.ddoffscreen=")) {
            ddOffscreenGiven_ = true;
        }
    }
    host_.addJvmOption(value);
}

void JavaLauncher::addProgramArgument(const std::string& value) {
    // The launcher supplies the process identifier itself, and local-only is the launcher's own flag.
    if (startsWith(value, "ProcessID=")) {
        return;
    }
    // Must match exactly. It never reaches the program's main method; in viewer mode its effect is
    // to leave out the empty default host argument.
    if (value == "localOnly") {
        if (viewerMode_) {
            localOnlyGiven_ = true;
        }
        return;
    }
    if (viewerMode_ && startsWith(value, "defaultHostID=")) {
        hostIdGiven_ = true;
    }
    host_.addProgramArgument(value);
}

// Call once, after parsing and with `applicationHome_` set. A default is added only where the
// command line gave nothing, so user options are not contradicted.
void JavaLauncher::applyViewerDefaults() {
    host_.addJvmOption(codebaseOption(applicationHome_));
    logFolders_ = logFolderCandidates();
    if (!errorLogGiven_) {
        // A first guess only: `redirectStandardError` replaces it with the path that could really
        // be opened. `front` is valid because the candidate list is never empty.
        errorLog_ = logFolders_.front() + "/" + kErrorLogName;
    }
    if (!outputLogGiven_) {
        outputLog_ = logFolders_.front() + "/" + kOutputLogName;
    }
    if (!vmLibrary_) {
        vmLibrary_ = applicationHome_ + kPrivateVmLibrary;
    }
    if (!mainClass_) {
        mainClass_ = kViewerMainClass;
    }
    if (!classPathGiven_) {
        host_.addJvmOption("-Djava.class.path=" + applicationHome_ + kViewerJar);
    }
    if (!maximumHeapGiven_) {
        maximumHeapOption_ = "-Xmx" + computedHeapSizeText();
        host_.addJvmOption(maximumHeapOption_);
    }
    if (!initialHeapGiven_) {
        // The initial heap always equals the maximum heap.
        std::string initial = maximumHeapOption_;
        // Index 3 is the "x" of "-Xmx": "-Xmx307m" becomes "-Xms307m". The option starts with
        // "-Xmx" here, whether given or computed.
        initial[3] = 's';
        host_.addJvmOption(initial);
    }
    if (!ddOffscreenGiven_) {
        host_.addJvmOption("-Dsun.java2d.ddoffscreen=false");
    }
    if (!hostIdGiven_ && !localOnlyGiven_) {
        host_.addProgramArgument("defaultHostID=");
    }
}

// Names from the variable replace the shared defaults, and empty ones are skipped: ":/a::/b" gives
// "/a" and "/b", while ":" alone leaves the defaults in force. The folders from the environment
// come last in either case.
std::vector<std::string> JavaLauncher::logFolderCandidates() {
    std::vector<std::string> folders;
    if (const char* list = std::getenv(kLogFoldersVariable); list != nullptr) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const auto end = std::min(rest.find(':'), rest.size());
            if (end > 0) {
                folders.emplace_back(rest.substr(0, end));
            }
            // Skips the name and its colon; the limit covers the last name, which has no colon
            // after it.
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    if (folders.empty()) {
        folders.assign(std::begin(kDefaultLogFolders), std::end(kDefaultLogFolders));
    }
    for (const char* variable : {"TEMP", "TMP", "LOCALAPPDATA"}) {
        if (const char* value = std::getenv(variable)) {
            folders.emplace_back(value);
        }
    }
    return folders;
}

// A log the user named must open, or the start fails with 253. The viewer's own log is optional:
// when no folder will do, the start goes on with standard error unchanged.
int JavaLauncher::redirectStandardError() {
    if (!errorLog_) {
        usageReport(std::string("Error log filename not specified.\n"));
        return 253;
    }
    // "-" keeps standard error as it is, as it does for the output log.
    if (*errorLog_ == "-") {
        errorRedirected_ = true;
        return 0;
    }
    if (!viewerMode_ || errorLogGiven_) {
        if (!reopenForAppending(STDERR_FILENO, stderr, *errorLog_, false)) {
            errorLine(bounded("Failed to open error output stream to file \"" + LogText::printable(*errorLog_) + "\"",
                              kRedirectMessageBuffer));
            return 253;
        }
        errorRedirected_ = true;
        errorLogIsFile_ = true;
        return 0;
    }
    // The viewer's own log: the first shared folder that gives this user a log file of its own.
    for (std::size_t i = 0; i < logFolders_.size(); ++i) {
        const std::string path = logFolders_[i] + "/" + kErrorLogName;
        if (reopenForAppending(STDERR_FILENO, stderr, path, true)) {
            errorLog_ = path;
            // The output log's search begins at this folder, so the two logs stay together where
            // possible.
            errorLogFolder_ = i;
            if (!outputLogGiven_) {
                outputLog_ = logFolders_[i] + "/" + kOutputLogName;
            }
            errorRedirected_ = true;
            errorLogIsFile_ = true;
            return 0;
        }
    }
    // Standard error was not switched, so this reaches its original target. The wording covers
    // both streams when the output log will not be tried either.
    errorLine(std::string(outputLogGiven_
                              ? "Launching Vmhost.exe: Failed to find usable path for redirecting error stream."
                              : "Launching Vmhost.exe: Failed to find usable path for redirecting error and output streams."));
    return 0;
}

int JavaLauncher::redirectStandardOutput() {
    if (!outputLog_) {
        usageReport(std::string("Process output log filename not specified.\n"));
        return 253;
    }
    // Without a folder for the error log, a search for the output log would go through the same
    // folders, and the message has already covered both. After "-err -" the search does take
    // place, since that counts as redirected.
    if (*outputLog_ == "-" || (viewerMode_ && !outputLogGiven_ && !errorRedirected_)) {
        return 0;
    }
    if (!viewerMode_ || outputLogGiven_) {
        if (!reopenForAppending(STDOUT_FILENO, stdout, *outputLog_, false)) {
            // By now standard error may be the error log, so this message is then found there.
            errorLine(bounded("Failed to open standard output stream to file \"" + LogText::printable(*outputLog_) +
                                  "\"",
                              kRedirectMessageBuffer));
            return 252;
        }
        return 0;
    }
    // The viewer's own log, like the error log: from the error log's folder on, the first that gives a
    // file of this user's own; failing all, standard output stays where it was.
    for (std::size_t i = errorLogFolder_; i < logFolders_.size(); ++i) {
        const std::string path = logFolders_[i] + "/" + kOutputLogName;
        if (reopenForAppending(STDOUT_FILENO, stdout, path, true)) {
            outputLog_ = path;
            return 0;
        }
    }
    errorLine(std::string("Launching Vmhost.exe: Failed to find usable path for redirecting output stream."));
    return 0;
}

// For mistakes in the command line or missing settings; without a message only the usage text is
// printed. Parsing errors come before redirection and so reach the original standard error.
void JavaLauncher::usageReport(const std::optional<std::string>& message) const {
    std::string text;
    if (message) {
        text += shownName_ + ": " + *message + "\n";
    }
    text += "usage: " + shownName_ +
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
    writeText(text);
}

// One line without the usage text, for failures that a look at the options would not explain.
void JavaLauncher::errorLine(const std::optional<std::string>& message) const {
    writeText(shownName_ + ": " + message.value_or("unspecified error occurred") + "\n");
}
