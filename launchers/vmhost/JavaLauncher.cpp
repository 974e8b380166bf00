#include "launchers/vmhost/JavaLauncher.h"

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

constexpr const char* kAbsentProgramName = "Hoststart";
constexpr const char* kViewerMainClass = "com.quorin.viewer.service.ViewerApplication";
constexpr const char* kErrorLogName = "Hoststart-err.txt";
constexpr const char* kOutputLogName = "Hoststart-out.txt";
// The private runtime's VM library below the application home.
constexpr const char* kPrivateVmLibrary = "/privatejre/lib/server/libjvm.so";
constexpr const char* kViewerJar = "/QuorinViewer.jar";
// Shared temporary folders that take the viewer's logs by default, in this order; tests name their own
// (colon-separated) in QN_VMHOST_LOG_FOLDERS.
constexpr const char* kLogFoldersVariable = "QN_VMHOST_LOG_FOLDERS";
constexpr const char* kDefaultLogFolders[] = {"/tmp", "/var/tmp"};

constexpr std::size_t kShortMessageBuffer = 1024;
constexpr std::size_t kRedirectMessageBuffer = 2048;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A message composed in a buffer of the given size: longer text is cut.
std::string bounded(std::string text, std::size_t buffer) {
    if (text.size() > buffer - 1) {
        text.resize(buffer - 1);
    }
    return text;
}

void writeText(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Points the descriptor of a standard stream at the end of a file. A log file in a shared folder is
// opened only when it is a regular file reached without following a symbolic link.
bool reopenForAppending(int descriptor, std::FILE* stream, const std::string& path, bool sharedFolder) {
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    if (sharedFolder) {
        flags |= O_NOFOLLOW | O_NONBLOCK;
    }
    const int file = open(path.c_str(), flags, 0666);
    if (file < 0) {
        return false;
    }
    if (sharedFolder) {
        struct stat status {};
        if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(file);
            return false;
        }
        fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    }
    std::fflush(stream);
    if (dup2(file, descriptor) < 0) {
        close(file);
        return false;
    }
    close(file);
    std::clearerr(stream);
    return true;
}

const std::string& computedHeapSizeText() {
    static const std::string text = [] {
        const std::uint64_t installed = InstalledMemory::installedMiB();
        return JavaLauncher::heapSizeText(installed, installed == 0 ? InstalledMemory::physicalMiB() : 0);
    }();
    return text;
}

}  // namespace

bool JavaLauncher::isViewerName(const std::string& programName) {
    const auto separator = programName.find_last_of("/\\");
    std::string name = separator == std::string::npos ? programName : programName.substr(separator + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return name == "vmhost" || name == "vmhost.exe";
}

std::optional<std::string> JavaLauncher::applicationHome(const std::string& modulePath) {
    const auto last = modulePath.rfind('/');
    if (last == std::string::npos || last == 0) {
        return std::nullopt;
    }
    const auto second = modulePath.rfind('/', last - 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    return modulePath.substr(0, second);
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
        const auto end = std::min(option.find(' ', start), option.size());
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
    if (static_cast<std::size_t>(length) >= sizeof buffer) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

int JavaLauncher::run(int argc, char** argv) {
    std::setlocale(LC_ALL, "");

    programName_ = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : kAbsentProgramName;
    viewerMode_ = argc > 0 && argv[0] != nullptr && isViewerName(argv[0]);

    if (argc > 1) {
        if (const int code = parseCommandLine(argc, argv); code != 0) {
            return code;
        }
    }

    if (workingFolder_ && chdir(workingFolder_->c_str()) != 0) {
        errorLine(bounded("Unable to change working directory to " + *workingFolder_, kShortMessageBuffer));
        return 254;
    }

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

int JavaLauncher::parseCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (argument.empty() || argument[0] != '-') {
            usageReport(bounded("Invalid flag: " + argument, kShortMessageBuffer));
            return 255;
        }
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
            usageReport(bounded("invalid argument: " + name, kShortMessageBuffer));
            return 255;
        }
        if (i + 1 >= argc) {
            usageReport(std::string(missing));
            return 255;
        }
        ++i;
        *target = argv[i] != nullptr ? argv[i] : "";
        if (target == &errorLog_) {
            errorLogGiven_ = true;
        } else if (target == &outputLog_) {
            outputLogGiven_ = true;
        }
    }
    return 0;
}

void JavaLauncher::addJvmArgument(const std::string& value) {
    if (value.size() > 4 && startsWith(value, "-Xss")) {
        std::int32_t size = 0;
        if (VmHost::parseSize(std::string_view(value).substr(4), size) && size >= 0) {
            host_.setStackSize(size);
            host_.setStackSizeFlag(true);
        } else {
            host_.setStackSize(0);
        }
    } else if (viewerMode_) {
        if (startsWith(value, "-Djava.class.path=")) {
            classPathGiven_ = true;
        } else if (startsWith(value, "-Xmx")) {
            maximumHeapGiven_ = true;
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

void JavaLauncher::applyViewerDefaults() {
    host_.addJvmOption(codebaseOption(applicationHome_));
    const std::string logFolder = fixedLogFolders().front();
    if (!errorLogGiven_) {
        errorLog_ = logFolder + "/" + kErrorLogName;
    }
    if (!outputLogGiven_) {
        outputLog_ = logFolder + "/" + kOutputLogName;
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

std::vector<std::string> JavaLauncher::fixedLogFolders() const {
    std::vector<std::string> folders;
    if (const char* list = std::getenv(kLogFoldersVariable); list != nullptr) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const auto end = std::min(rest.find(':'), rest.size());
            if (end > 0) {
                folders.emplace_back(rest.substr(0, end));
            }
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    if (folders.empty()) {
        folders.assign(std::begin(kDefaultLogFolders), std::end(kDefaultLogFolders));
    }
    return folders;
}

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
    const bool defaultPath = viewerMode_ && !errorLogGiven_;
    if (reopenForAppending(STDERR_FILENO, stderr, *errorLog_, defaultPath)) {
        errorRedirected_ = true;
        return 0;
    }
    if (!defaultPath) {
        errorLine(bounded("Failed to open error output stream to file \"" + *errorLog_ + "\"", kRedirectMessageBuffer));
        return 253;
    }
    std::vector<std::string> folders;
    const auto fixed = fixedLogFolders();
    folders.insert(folders.end(), fixed.begin() + 1, fixed.end());
    for (const char* variable : {"TEMP", "TMP", "LOCALAPPDATA"}) {
        if (const char* value = std::getenv(variable)) {
            folders.emplace_back(value);
        }
    }
    for (const auto& folder : folders) {
        const std::string path = folder + "/" + kErrorLogName;
        if (reopenForAppending(STDERR_FILENO, stderr, path, true)) {
            errorLog_ = path;
            if (!outputLogGiven_) {
                outputLog_ = folder + "/" + kOutputLogName;
            }
            errorRedirected_ = true;
            return 0;
        }
    }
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
    if (*outputLog_ == "-" || (viewerMode_ && !outputLogGiven_ && !errorRedirected_)) {
        return 0;
    }
    const bool defaultPath = viewerMode_ && !outputLogGiven_;
    if (!reopenForAppending(STDOUT_FILENO, stdout, *outputLog_, defaultPath)) {
        errorLine(bounded("Failed to open standard output stream to file \"" + *outputLog_ + "\"", kRedirectMessageBuffer));
        return 252;
    }
    return 0;
}

void JavaLauncher::usageReport(const std::optional<std::string>& message) const {
    std::string text;
    if (message) {
        text += programName_ + ": " + *message + "\n";
    }
    text += "usage: " + programName_ +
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

void JavaLauncher::errorLine(const std::optional<std::string>& message) const {
    writeText(programName_ + ": " + message.value_or("unspecified error occurred") + "\n");
}
