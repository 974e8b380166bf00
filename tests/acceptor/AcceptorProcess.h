#pragma once

// The test acceptor program as a child process, and the running of dcmtk's tools against it: used by the
// interop tests and the acceptor soak.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace acceptor_process {

struct Outcome {
    int exitCode = -1;
    std::string output; // standard output and error together
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program to its end with standard output and error into one text.
inline Outcome Run(std::vector<std::string> arguments) {
    Outcome outcome;
    char pattern[] = "/tmp/acceptor-run-XXXXXX";
    const int log = mkstemp(pattern);
    if (log < 0)
        return outcome;
    const pid_t pid = test_support::StartProgram(std::move(arguments), log, log);
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(log);
    outcome.output = ReadWhole(pattern);
    std::remove(pattern);
    return outcome;
}

// A value of /proc/<pid>/status in kB ("VmRSS", "VmHWM"), or -1.
inline long StatusKilobytes(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Testacceptor with the given options, started on a free port of 127.0.0.1; its diagnostics go to a
// file; stopped (SIGTERM, then waited for) when the object goes.
class Testacceptor {
public:
    Testacceptor(const std::string& program, std::vector<std::string> options) {
        char pattern[] = "/tmp/acceptor-log-XXXXXX";
        const int log = mkstemp(pattern);
        itsLogPath = pattern;
        int pipeEnds[2];
        if (log < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), options.begin(), options.end());
        itsPid = test_support::StartProgram(std::move(arguments), pipeEnds[1], log);
        close(pipeEnds[1]);
        close(log);
        // The first line is "port N".
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (itsPid > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd entry{pipeEnds[0], POLLIN, 0};
            if (poll(&entry, 1, 200) <= 0)
                continue;
            char buffer[64];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<size_t>(got));
        }
        itsOutput = pipeEnds[0];
        if (line.compare(0, 5, "port ") == 0)
            itsPort = std::atoi(line.c_str() + 5);
    }
    ~Testacceptor() { Stop(); std::remove(itsLogPath.c_str()); }
    Testacceptor(const Testacceptor&) = delete;
    Testacceptor& operator=(const Testacceptor&) = delete;

    bool Started() const { return itsPid > 0 && itsPort > 0; }
    int Port() const { return itsPort; }
    std::string PortText() const { return std::to_string(itsPort); }
    pid_t Pid() const { return itsPid; }
    // What the acceptor wrote to standard error so far.
    std::string Log() const { return ReadWhole(itsLogPath); }
    // Ends the program; its exit code (or 128 + signal).
    int Stop() {
        int code = -1;
        if (itsPid > 0) {
            kill(itsPid, SIGTERM);
            int status = 0;
            while (waitpid(itsPid, &status, 0) < 0 && errno == EINTR) {
            }
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            itsPid = -1;
        }
        if (itsOutput >= 0) {
            close(itsOutput);
            itsOutput = -1;
        }
        return code;
    }

private:
    pid_t itsPid = -1;
    int itsPort = 0;
    int itsOutput = -1;
    std::string itsLogPath;
};

} // namespace acceptor_process
