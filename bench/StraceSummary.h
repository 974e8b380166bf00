#pragma once

// Reading the summary that strace -c writes: the number of calls per system call.

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench_strace {

// The calls of the strace -c summary in the file, by system call name (empty when there is none).
inline std::map<std::string, long> Calls(const std::string& path) {
    std::map<std::string, long> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos)
            continue;
        calls[words.back()] = std::strtol(words[3].c_str(), nullptr, 10);
    }
    return calls;
}

// Runs the command line under strace -f -c counting the listed calls (strace's -e trace= list); the
// counts, or an empty map when the command failed.
inline std::map<std::string, long> CountCalls(const std::string& command, const std::string& traced,
                                              const std::string& report) {
    const std::string line = "strace -f -c -e trace=" + traced + " -o " + report + " " + command + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    std::map<std::string, long> calls;
    if (status == 0)
        calls = Calls(report);
    std::remove(report.c_str());
    return calls;
}

} // namespace bench_strace
