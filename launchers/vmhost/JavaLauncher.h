#pragma once

#include "launchers/vmhost/VmHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Java launcher's front end: reads the command line, decides the Java VM options and the main
// method's arguments (with the viewer's defaults when the program runs under its own name), sizes the
// Java heap to the machine, sends standard error and output to the log files, and hands over to the VM
// host. run() answers the process exit code:
//   0 main returned, 244 detach failed, 245 main missing or threw, 246 main class not found,
//   247 VM not created (also when the VM ends its own start-up), 248 VM library not loaded,
//   249 no main class, 250 no VM library, 251 own path or application home unknown,
//   252 output log named on the command line not opened,
//   253 error log missing or not opened or no output log, 254 working folder not entered,
//   255 command-line error.
// The viewer's default logs live in shared temporary folders: the launcher uses a log there only when
// it is a file of the user's own (created private, never reached through a link), else the next folder.
class JavaLauncher {
public:
    JavaLauncher() = default;
    virtual ~JavaLauncher();
    JavaLauncher(const JavaLauncher&) = delete;
    JavaLauncher& operator=(const JavaLauncher&) = delete;

    int run(int argc, char** argv);

    const VmHost& host() const { return host_; }

    // Whether a program name selects viewer mode: its last component is Vmhost or Vmhost.exe, any case.
    static bool isViewerName(const std::string& programName);
    // The launcher's path without its last two components; nullopt when it has fewer than two.
    static std::optional<std::string> applicationHome(const std::string& modulePath);
    // "-Djava.rmi.server.codebase=" for the viewer jar in the application home, blanks as %20.
    static std::string codebaseOption(const std::string& applicationHome);
    // The -Xmx/-Xms value for the given memory answers in MiB (0 = unknown), such as "307m".
    static std::string heapSizeText(std::uint64_t installedMiB, std::uint64_t physicalMiB);

protected:
    // The launcher executable's full path; nullopt (with errno set) when the system cannot tell.
    virtual std::optional<std::string> modulePath();

private:
    int start(int argc, char** argv);
    void tellTerminal(int code) const;
    int parseCommandLine(int argc, char** argv);
    void addJvmArgument(const std::string& value);
    void addProgramArgument(const std::string& value);
    void applyViewerDefaults();
    int redirectStandardError();
    int redirectStandardOutput();
    void usageReport(const std::optional<std::string>& message) const;
    void errorLine(const std::optional<std::string>& message) const;
    // The folders for the viewer's default logs, in the order they are tried: the shared temporary
    // folders, then TEMP, TMP and LOCALAPPDATA when set.
    static std::vector<std::string> logFolderCandidates();

    VmHost host_;
    std::string programName_;
    std::string shownName_;  // the program name as messages show it
    bool viewerMode_ = false;
    std::string applicationHome_;

    std::optional<std::string> errorLog_;
    std::optional<std::string> outputLog_;
    std::optional<std::string> vmLibrary_;
    std::optional<std::string> mainClass_;
    std::optional<std::string> workingFolder_;
    bool errorLogGiven_ = false;
    bool outputLogGiven_ = false;

    bool classPathGiven_ = false;
    bool maximumHeapGiven_ = false;
    std::string maximumHeapOption_;
    bool initialHeapGiven_ = false;
    bool ddOffscreenGiven_ = false;
    bool hostIdGiven_ = false;
    bool localOnlyGiven_ = false;

    bool errorRedirected_ = false;
    bool errorLogIsFile_ = false;  // standard error now goes to the error log file
    std::vector<std::string> logFolders_;
    std::size_t errorLogFolder_ = 0;
    int terminal_ = -1;  // the terminal standard error was on at the start (viewer mode), or -1
};
