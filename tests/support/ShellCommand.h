#pragma once

// Running shell commands from tests: independent tools and helper scripts, their output and exit status.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_support {

// What a command printed on its standard output, and its exit status (-1 when it did not exit normally).
struct CommandResult {
    int status;
    std::string output;
};

// Runs a shell command and collects its standard output (its standard error goes where the command says,
// else to the test's own).
inline CommandResult RunCommand(const std::string& command) {
    CommandResult result{-1, std::string()};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs a shell command with its standard output and error sent to the given files; its exit status
// (-1 when it did not exit normally).
inline int Shell(const std::string& command, const std::string& out = "/dev/null", const std::string& err = "/dev/null") {
    const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace test_support
