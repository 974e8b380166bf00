/*
 * Owns one archive handle at a time and unpacks the archive behind it into a folder. A handle
 * comes in through open() or attach(), extractAll() works on it, and close() or the destructor
 * releases it. Results are ZipResult codes, and the first failure ends an extraction. The logger's
 * two functions are defined here as well.
 */
#include "launchers/discstart/CDSZip.h"

#include "launchers/discstart/CDSLogger.h"
#include "platform/os/FreeSpace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <optional>

CDSLogger& CDSLogger::instance() {
    static CDSLogger logger;
    return logger;
}

void CDSLogger::log(const char*, ...) {}

namespace {

// The free space of the folder's volume, asked of the folder or, while it does not exist yet, of the
// nearest folder above it that does.
std::optional<std::uint64_t> FreeSpaceAt(std::string folder) {
    // Climbs one level per turn: with only "/opt" present, "/opt/a/b/" is tried as "/opt/a/b",
    // "/opt/a", then "/opt". An error other than a missing path ends the climb.
    for (;;) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat info {};
        const std::size_t parent = folder.rfind('/');
        if (::stat(folder.c_str(), &info) == 0 || errno != ENOENT || parent == std::string::npos)
            return FreeSpace::availableBytes(folder);
        // For "/a" the slash is at 0, so one character is kept and "/" is asked next, not an empty
        // path.
        folder.erase(parent == 0 ? 1 : parent);
    }
}

} // namespace

CDSZip::~CDSZip() {
    close();
}

std::uint32_t CDSZip::open(const std::string& archive) {
    ZipHandle* handle = ZipOpenReader(archive.c_str(), nullptr);
    if (handle == nullptr)
        return ZipResult::kNoFile;
    attach(handle, true);
    return ZipResult::kOk;
}

void CDSZip::attach(ZipHandle* handle, bool reader) {
    // Attaching the handle already held must not close it; only the reader flag is set again.
    if (itsHandle != nullptr && itsHandle != handle)
        close();
    itsHandle = handle;
    itsReader = reader;
}

std::uint32_t CDSZip::extractAll(const std::string& folder) {
    if (itsHandle == nullptr)
        return ZipResult::kNoFile;
    std::uint32_t code = ZipSetBaseFolder(itsHandle, folder.c_str());
    if (code != ZipResult::kOk)
        return code;
    ZipEntry archive;
    // Index -1 asks about the archive itself, and its index field then serves as the entry count:
    // 3 means entries 0 to 2.
    code = ZipGetEntry(itsHandle, -1, &archive);
    if (code != ZipResult::kOk)
        return code;
    // Nothing is written unless everything the entries declare fits: no entry writes past its size.
    std::uint64_t declared = 0;
    code = ZipDeclaredSize(itsHandle, &declared);
    if (code != ZipResult::kOk)
        return code;
    const std::optional<std::uint64_t> free = FreeSpaceAt(folder);
    // Unknown free space is refused like too little; an exact fit passes.
    if (!free || declared > *free)
        return ZipResult::kWriteFailed;
    for (int i = 0; i < archive.index; ++i) {
        ZipEntry entry;
        code = ZipGetEntry(itsHandle, i, &entry);
        if (code == ZipResult::kOk)
            code = ZipExtract(itsHandle, i, entry.name.c_str());
        // Entries written before the failure stay on disk, so the caller has to clear the folder.
        if (code != ZipResult::kOk)
            return code;
    }
    return ZipResult::kOk;
}

std::uint32_t CDSZip::close() {
    if (itsHandle == nullptr)
        return ZipResult::kOk;
    ZipHandle* handle = itsHandle;
    // Cleared before closing, so a second close(), such as the destructor's, does nothing and
    // returns kOk.
    itsHandle = nullptr;
    return itsReader ? ZipCloseReader(handle) : ZipCloseWriter(handle);
}
