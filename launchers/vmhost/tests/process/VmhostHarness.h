#pragma once

// Runs the launcher as a process in a scratch folder of its own and reads what it left behind.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vmhost_test {

struct Outcome {
    int code = -1;         // exit code, or 1000 + signal number
    pid_t pid = 0;         // the launcher's process identifier
    std::string output;    // what reached the standard output it was started with
    std::string errors;    // what reached the standard error it was started with
    std::string terminal;  // what reached the terminal, when standard error was one
};

// How the launcher is started beyond its arguments and environment.
struct Start {
    std::vector<int> closed;  // standard descriptors it starts without
    bool terminal = false;    // standard error on a terminal (a pseudo-terminal the harness reads)
};

// What the recording main class wrote: its arguments, the VM's input arguments, the properties it
// looks at and PATH.
struct Record {
    std::vector<std::string> arguments;
    std::vector<std::string> jvmOptions;
    std::map<std::string, std::string> properties;
    std::string path;
    std::map<int, std::string> descriptors;  // what descriptors 0-2 were open on in the VM
};

class Harness {
public:
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    const std::filesystem::path& work() const { return work_; }

    // An application folder: bin/Vmhost (the launcher itself, not a link to it), privatejre linked to the
    // JDK unless told otherwise, and QuorinViewer.jar (the test viewer).
    std::filesystem::path makeApplication(const std::string& name, bool withRuntime = true);

    // Runs program with the given argument vector (argv[0] included) in the scratch folder. The
    // environment is a fixed small one plus the given variables (an empty value removes one).
    Outcome run(const std::filesystem::path& program, const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment = {}, const Start& start = {});

    // Lets other users reach the scratch folder (it is private to the test's user otherwise) and makes
    // the given folders below it shared temporary folders, writable by all with the sticky bit.
    void shareWork(const std::vector<std::string>& sharedFolders);

    // Replaces {work}, {jdk}, {jar}, {fake}, {novm} in a text.
    std::string expand(const std::string& text) const;

    static std::string readFile(const std::filesystem::path& file);
    static Record readRecord(const std::filesystem::path& file);

private:
    std::filesystem::path work_;
};

std::filesystem::path launcherProgram();
// Runs a command as another user and group (with no supplementary groups) and waits for it; throws
// when it does not succeed.
void runAs(uid_t user, gid_t group, const std::vector<std::string>& argv);
std::filesystem::path jdkHome();
// The usage report that follows a message for the given program name.
std::string usageReport(const std::string& programName);

}  // namespace vmhost_test
