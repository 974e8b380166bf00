/*
 * Launches a child process through posix_spawn and reports whether the launch worked, not how the
 * program ended. start() takes the path as given, while open() lets PATH be searched for the
 * opener.
 */
#include "platform/os/ProgramStart.h"

#include <spawn.h>

#include <cstdlib>

extern char** environ;

namespace {

bool Spawn(const std::string& program, const std::vector<std::string>& arguments, bool searchPath) {
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into strings, which must stay unchanged until the spawn call returns.
    for (std::string& text : strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = searchPath
                           ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                           : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    return result == 0;
}

} // namespace

bool ProgramStart::start(const std::string& program, const std::vector<std::string>& arguments) {
    return Spawn(program, arguments, false);
}

bool ProgramStart::open(const std::string& document) {
    const char* opener = std::getenv("QN_OPENER");
    // An empty QN_OPENER counts as unset.
    return Spawn(opener && *opener ? opener : "xdg-open", {document}, true);
}
