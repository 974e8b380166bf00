/*
 * Gives the process one uniquely named folder and the helpers to fill and clear it. The first call
 * of ScratchFolder creates the folder and registers RemoveScratch for the exit, which asks
 * ScratchFolder for the path again and hands it to RemoveTree.
 */
#include "fuzz/FuzzScratch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

namespace {

void RemoveScratch() { RemoveTree(ScratchFolder()); }

} // namespace

const std::string& ScratchFolder() {
    // Never destroyed: the removal at exit still needs the path.
    static const std::string* const folder = [] {
        // An empty TMPDIR counts as unset. With TMPDIR=/var/x the pattern is
        // /var/x/qn-fuzz-XXXXXX; mkdtemp overwrites the X's in place, hence the writable,
        // null-terminated copy.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qn-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        return new std::string(name.data());
    }();
    static const bool removedAtExit = std::atexit(RemoveScratch) == 0;
    (void)removedAtExit;
    return *folder;
}

std::string MakeTargetFolder(const char* name) {
    const std::string folder = ScratchFolder() + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only when flushed there.
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

void RemoveTree(const std::string& path) {
    struct stat status;
    // lstat describes a link itself, so a link to a folder goes to unlink below.
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        if (DIR* dir = opendir(path.c_str())) {
            // Names are gathered first, so the folder is not changed while it is read and no
            // handle stays open during the recursion.
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
            for (const std::string& name : names)
                RemoveTree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

} // namespace fuzz
