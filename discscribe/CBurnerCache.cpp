// The compound cache file of the viewer's tree: every folder a storage, every file a stream.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "discscribe/BRException.h"
#include "discscribe/BRLogger.h"
#include "discscribe/CBurner.h"
#include "platform/disc/DiscNames.h"
#include "platform/disc/LocalFile.h"

namespace {

// Builds one compound file out of a folder tree in two walks over the same listing rules. The
// first walk adds up the file sizes, and the second copies the files while reporting progress
// against that sum. The work goes into a temporary file inside the folder being packed, which is
// why both walks are given a name to skip, and that file takes its final name after it has been
// closed successfully. The byte total, the running count and the message are kept in the burner
// object, so they must be set before the copying walk starts.
constexpr const char* kCacheTemporary = "Cache.tmp";
constexpr const char* kCacheFile = "Cache.mcb";
constexpr std::size_t kCopyChunk = 1 << 20;
// Both walks stop at this same depth, so folders left out of the copy are left out of the total
// too.
constexpr int kDeepestFolder = 128;

struct Entry {
    std::string name;
    // Filled by lstat, so a symbolic link shows up as a link and counts as neither folder nor
    // regular file in the walks.
    struct stat status;
};

// The entries of a folder in name order, without ".", "..", the skip name and, at the top, the finished
// cache file itself; false when the folder cannot be listed.
bool ListFolder(const std::string& folder, const char* skip, bool top, std::vector<Entry>& entries) {
    entries.clear();
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return false;
    while (dirent* found = ::readdir(listing)) {
        const std::string name = found->d_name;
        // The skip name is left out at every level, but the finished cache name at the top alone:
        // a Cache.mcb in a subfolder is packed like any other file.
        if (name == "." || name == ".." || disc_names::SameIgnoringCase(name, skip) ||
            (top && disc_names::SameIgnoringCase(name, kCacheFile)))
            continue;
        Entry entry{name, {}};
        // An entry that can't be examined, for instance one removed since readdir returned it, is
        // dropped without failing the listing.
        if (::lstat((folder + "/" + name).c_str(), &entry.status) != 0)
            continue;
        entries.push_back(entry);
    }
    ::closedir(listing);
    // readdir promises no order; sorting by name makes the order of storages and streams
    // repeatable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

} // namespace

bool CBurner::UpdateCache(const std::string& cacheFolder) {
    std::unique_ptr<CompoundStorage> root;
    try {
        const std::string temporaryPath = cacheFolder + "/" + kCacheTemporary;
        const std::string cachePath = cacheFolder + "/" + kCacheFile;
        if (disc_result::Failed(itsLastResult = CompoundStorage::createFile(temporaryPath, root)))
            throw BRException("Failed to create the storage.");
        // The temporary file already exists in this folder by now, so it has to be skipped here
        // and in the copy below.
        itsFolderSize = GetFolderSize(cacheFolder, kCacheTemporary);
        // Zero means the folder couldn't be listed or holds no file bytes; a tree of nothing but
        // empty files is refused as well.
        if (itsFolderSize == 0)
            throw BRException("Failed to get the folder size.");
        itsCopiedBytes = 0;
        itsProgressMessage = "Viewer Staging in-progress";
        if (disc_result::Failed(itsLastResult = UpdateStageFile(cacheFolder, *root, kCacheTemporary, false)))
            throw BRException("Failed to update the stage file.");
        // Closing writes the file's directory: a file that cannot be finished is no cache.
        itsLastResult = root->release();
        root.reset();
        if (disc_result::Failed(itsLastResult))
            throw BRException("Failed to update the stage file.");
        // Both paths lie in one folder, so this is a plain rename. RENAME_NOREPLACE makes it fail
        // if Cache.mcb already exists, so an earlier cache is not overwritten.
        if (::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, cachePath.c_str(), RENAME_NOREPLACE) != 0)
            throw BRException("Failed to rename the file.");
        return true;
    } catch (const BRException& e) {
        root.reset();
        TheBRLogger().error("CBurner::UpdateCache: Caught exception %s", e.getMessage());
        throw;
    } catch (...) {
        TheBRLogger().fatal("CBurner::UpdateCache: Caught unhandled exception while updating the cache");
        throw;
    }
}

// Sums regular file sizes depth first. A subfolder that can't be listed adds 0, and an exception
// yields the sum reached so far, so the result may be too low.
std::uint64_t CBurner::GetFolderSize(const std::string& folder, const char* skip, int depth) {
    const bool top = depth == 0;
    std::uint64_t total = 0;
    try {
        std::vector<Entry> entries;
        if (!ListFolder(folder, skip, top, entries)) {
            TheBRLogger().error("CBurner::GetFolderSize: Caught exception %.200s",
                                ("cannot list " + folder + ": " + std::strerror(errno)).c_str());
            return 0;
        }
        for (const Entry& entry : entries) {
            if (S_ISDIR(entry.status.st_mode) && depth < kDeepestFolder)
                total += GetFolderSize(folder + "/" + entry.name, skip, depth + 1);
            else if (S_ISREG(entry.status.st_mode))
                total += static_cast<std::uint64_t>(entry.status.st_size);
        }
    } catch (const std::exception& e) {
        TheBRLogger().error("CBurner::GetFolderSize: Caught exception %.200s", e.what());
    }
    return total;
}

// Recurses with one child storage per subfolder. Entries that can't be opened or created are
// logged and passed over, while listing, read, write, commit and release failures end the whole
// walk with their result. An empty folder gives kOk.
DiscResult CBurner::UpdateStageFile(const std::string& folder, CompoundStorage& storage, const char* skip,
                                    bool deleteAfterCopying, int depth) {
    const bool top = depth == 0;
    DiscResult result = disc_result::kOk;
    try {
        std::vector<Entry> entries;
        if (!ListFolder(folder, skip, top, entries)) {
            TheBRLogger().error("CBurner::UpdateStageFile: Caught exception %.200s",
                                ("cannot list " + folder + ": " + std::strerror(errno)).c_str());
            return disc_result::kAccessDenied;
        }
        // Each level of the recursion has its own buffer, allocated at its first file and held
        // while subfolders are walked.
        std::vector<char> buffer;
        for (const Entry& entry : entries) {
            const std::string path = folder + "/" + entry.name;
            if (S_ISDIR(entry.status.st_mode)) {
                std::unique_ptr<CompoundStorage> child;
                // The depth is tested first, so no empty storage is created for a folder that is
                // too deep.
                if (depth >= kDeepestFolder || disc_result::Failed(storage.createStorage(entry.name, child))) {
                    TheBRLogger().warn("CBurner::UpdateStageFile: Ignored the folder %s", path.c_str());
                    continue;
                }
                result = UpdateStageFile(path, *child, skip, deleteAfterCopying, depth + 1);
                if (disc_result::Failed(result))
                    return result;
                result = child->commit();
                const DiscResult released = child->release();
                // The child is released even if its commit failed; the commit's error takes
                // precedence over the release's.
                if (disc_result::Failed(result) || disc_result::Failed(released))
                    return disc_result::Failed(result) ? result : released;
                if (deleteAfterCopying)
                    ::rmdir(path.c_str());
                continue;
            }
            if (!S_ISREG(entry.status.st_mode)) {
                // Links are not followed and devices or pipes hold no file to copy.
                TheBRLogger().warn("CBurner::UpdateStageFile: Ignored the file %s", path.c_str());
                continue;
            }
            LocalFile file;
            if (!file.open(path)) {
                TheBRLogger().warn("CBurner::UpdateStageFile: Failed to open the file %s", path.c_str());
                continue;
            }
            std::unique_ptr<CompoundStream> stream;
            if (disc_result::Failed(storage.createStream(entry.name, stream))) {
                file.close();
                TheBRLogger().warn("CBurner::UpdateStageFile: Ignored the file %s", path.c_str());
                continue;
            }
            if (buffer.empty())
                buffer.resize(kCopyChunk);
            for (;;) {
                const ssize_t got = file.read(buffer.data(), buffer.size());
                if (got < 0) {
                    // A stream once begun stays in the file: a file that cannot be read whole fails the cache
                    // rather than leave a shortened copy of it.
                    TheBRLogger().error("CBurner::UpdateStageFile: Failed to read the file %s", path.c_str());
                    stream->release();
                    return disc_result::kReadFault;
                }
                // An empty file gets here on its first read and still leaves a stream, with no
                // data.
                if (got == 0)
                    break;
                result = stream->write(buffer.data(), static_cast<std::size_t>(got));
                if (disc_result::Failed(result)) {
                    TheBRLogger().error("CBurner::UpdateStageFile: Failed to write the stream of %s", path.c_str());
                    stream->release();
                    return result;
                }
            }
            result = stream->commit();
            const DiscResult released = stream->release();
            if (disc_result::Failed(result) || disc_result::Failed(released))
                return disc_result::Failed(result) ? result : released;
            // Adds the listed size, the same measure the total uses. With files of 300 and 700
            // bytes, the reports are 300 of 1000, then 1000 of 1000.
            itsCopiedBytes += static_cast<std::uint64_t>(entry.status.st_size);
            UpdateProgress(itsProgressMessage.c_str(), itsCopiedBytes, itsFolderSize);
            file.close();
            if (deleteAfterCopying)
                ::unlink(path.c_str());
        }
    } catch (const std::exception& e) {
        TheBRLogger().error("CBurner::UpdateStageFile: Caught exception %.200s", e.what());
        return disc_result::kFail;
    }
    return result;
}
