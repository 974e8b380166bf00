// The CD launcher's archive reader over a zip archive in memory: every entry's information (its safe name
// checked to stay below the base) and its data piece by piece into memory, as far as the archive lets them
// be read; then the whole archive extracted as the launcher does into a fresh folder. After that nothing
// may exist beside that folder and nothing below it may be a symbolic link.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzSupport.h"
#include "launchers/discstart/CDSZip.h"
#include "launchers/discstart/zip/ZipArchive.h"

namespace {

std::string gRoot;

void Initialize() {
    fuzz::Init();
    gRoot = fuzz::MakeTargetFolder("zip");
}

void ReadIntoMemory(const uint8_t* data, size_t size) {
    ZipHandle* handle = ZipOpenReader(data, size, ZipPlace::Memory, nullptr);
    if (handle == nullptr)
        return;
    ZipEntry archive;
    ZipGetEntry(handle, -1, &archive);
    std::vector<char> piece(4096);
    for (int i = 0; i < archive.index && i < 64; ++i) {
        ZipEntry entry;
        if (ZipGetEntry(handle, i, &entry) != ZipResult::kOk)
            continue;
        if (!entry.name.empty() && (entry.name[0] == '/' || entry.name == ".." || entry.name.find("../") == 0 ||
                                    entry.name.find("/../") != std::string::npos || entry.name.find('\\') != std::string::npos))
            std::abort(); // a name that could leave the base folder
        std::uint32_t code = ZipResult::kMore;
        for (int pieces = 0; code == ZipResult::kMore && pieces < 256; ++pieces)
            code = ZipExtract(handle, i, piece.data(), piece.size(), ZipPlace::Memory);
    }
    ZipCloseReader(handle);
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Aborts on a symbolic link anywhere below the folder.
void CheckNoLinks(const std::string& folder) {
    for (const std::string& name : NamesIn(folder)) {
        const std::string path = folder + "/" + name;
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode))
            std::abort();
        if (S_ISDIR(status.st_mode))
            CheckNoLinks(path);
    }
}

// Extracts into <root>/run/base/out, a folder made fresh for the input; a name that climbs out lands in
// base or run, which must hold nothing else afterwards.
void ExtractIntoFolder(const uint8_t* data, size_t size) {
    ZipHandle* handle = ZipOpenReader(data, size, ZipPlace::Memory, nullptr);
    if (handle == nullptr)
        return;
    const std::string run = gRoot + "/run";
    const std::string base = run + "/base";
    const std::string out = base + "/out";
    fuzz::RemoveTree(run);
    if (mkdir(run.c_str(), 0700) != 0 || mkdir(base.c_str(), 0700) != 0 || mkdir(out.c_str(), 0700) != 0)
        std::abort();
    {
        CDSZip zip;
        zip.attach(handle, true);
        zip.extractAll(out);
        zip.close();
    }
    const std::vector<std::string> inRun = NamesIn(run), inBase = NamesIn(base);
    const std::vector<std::string> inRoot = NamesIn(gRoot);
    if (inRun != std::vector<std::string>{"base"} || inBase != std::vector<std::string>{"out"} ||
        inRoot != std::vector<std::string>{"run"})
        std::abort(); // something was written outside the folder
    CheckNoLinks(run);
    fuzz::RemoveTree(run);
}

void Run(const uint8_t* data, size_t size) {
    ReadIntoMemory(data, size);
    ExtractIntoFolder(data, size);
}

} // namespace

QN_FUZZ_ENTRY(zip, Initialize, Run)
