/*
 * Scans /proc for a process whose name matches, ending at the first hit. An entry must have a
 * numeric name, not be this process and belong to the same effective user before its two names are
 * read and compared in lower case. If /proc cannot be opened the answer is false, the same as for
 * no match.
 */
#include "platform/os/ProcessList.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <string>

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

bool ProcessList::running(std::string_view name) {
    const std::string wanted = Lower(name);
    const std::string wantedExe = wanted + ".exe";
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return false;
    const std::string self = std::to_string(getpid());
    bool found = false;
    while (!found) {
        dirent* entry = readdir(proc);
        if (entry == nullptr)
            break;
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        const std::string folder = "/proc/" + pid;
        struct stat info {};
        // A process may end between readdir and here; stat then fails and the entry is skipped.
        if (stat(folder.c_str(), &info) != 0 || info.st_uid != geteuid())
            continue;
        std::string command;
        // Linux cuts comm to 15 characters, so a longer name has to match through the executable's
        // file name.
        std::getline(std::ifstream(folder + "/comm"), command);
        char target[PATH_MAX];
        const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
        std::string executable;
        if (length > 0) {
            // readlink writes no terminator, so the returned length bounds the text.
            executable.assign(target, static_cast<std::size_t>(length));
            executable = executable.substr(executable.rfind('/') + 1);
        }
        for (const std::string& candidate : {Lower(command), Lower(executable)}) {
            if (candidate == wanted || candidate == wantedExe)
                found = true;
        }
    }
    closedir(proc);
    return found;
}
