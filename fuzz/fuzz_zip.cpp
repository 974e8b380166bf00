// The CD launcher's archive reader over a zip archive in memory: every entry's information (its safe name
// checked to stay below the base) and its data piece by piece, as far as the archive lets them be read.

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "launchers/discstart/zip/ZipArchive.h"

namespace {

void Initialize() { fuzz::Init(); }

void Run(const uint8_t* data, size_t size) {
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

} // namespace

QN_FUZZ_ENTRY(zip, Initialize, Run)
