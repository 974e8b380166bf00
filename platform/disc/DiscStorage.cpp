/*
 * Binds a path to a folder or a compound file and turns its contents into one tree of nodes for
 * the disc. Binding opens a compound file at once, and whether that reader is set later decides
 * which way a snapshot goes: through the reader's entries or through the folder on disk. Either
 * way only names, sizes, times and the place to read from are gathered; file contents are left for
 * whoever reads the nodes later.
 */
#include "platform/disc/DiscStorage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "neither a folder nor a regular file";
}

// Fills the node with the folder's entries, calling itself for each subfolder. The first failure
// ends the walk at every level, and the tree is then incomplete, so the caller must look at the
// result before using it. The bound folder is depth 0, and depth 64 is the last one listed.
DiscResult WalkFolder(const std::string& path, DiscStorage::Node& into, std::string& error, int depth) {
    if (depth > 64) {
        error = "the folder tree is nested too deeply at " + path;
        return disc_result::kFail;
    }
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        error = "cannot list " + path + ": " + std::strerror(errno);
        return errno == ENOENT ? disc_result::kFileNotFound : disc_result::kAccessDenied;
    }
    DiscResult result = disc_result::kOk;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It
    // has to be zero before each call, hence the second reset at the end of the loop body.
    errno = 0;
    while (dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = path + "/" + name;
        struct stat status {};
        // lstat sees a link itself and not its target, so a link is refused below and cannot lead
        // the walk out of the folder or round in a circle.
        if (::lstat(child.c_str(), &status) != 0) {
            error = "cannot read " + child + ": " + std::strerror(errno);
            result = disc_result::kFileNotFound;
            break;
        }
        DiscStorage::Node node;
        node.name = name;
        node.modified = status.st_mtime;
        if (S_ISDIR(status.st_mode)) {
            node.folder = true;
            result = WalkFolder(child, node, error, depth + 1);
            if (disc_result::Failed(result))
                break;
        } else if (S_ISREG(status.st_mode)) {
            node.size = static_cast<std::uint64_t>(status.st_size);
            node.path = child;
        } else {
            // Left out, the entry would be missing from a disc whose index may name it.
            error = "\"" + child + "\" is " + KindOf(status.st_mode) +
                    ": only folders and regular files can be on the disc";
            result = disc_result::kNotStorage;
            break;
        }
        into.children.push_back(std::move(node));
        errno = 0;
    }
    if (disc_result::Succeeded(result) && errno != 0) {
        error = "cannot list " + path + ": " + std::strerror(errno);
        result = disc_result::kReadFault;
    }
    ::closedir(folder);
    // readdir promises no order; sorting by the bytes of the names makes the order of the tree
    // depend on the names alone.
    std::sort(into.children.begin(), into.children.end(),
              [](const DiscStorage::Node& a, const DiscStorage::Node& b) { return a.name < b.name; });
    return result;
}

// Every entry gets the time of the snapshot as its modification time. The node points at the
// reader's own entry, not at a copy, and carries the shared reader along because reading the
// stream takes both.
void CopyCompound(const std::shared_ptr<CompoundFileReader>& reader, const CompoundFileReader::Entry& entry,
                  std::time_t now, DiscStorage::Node& into) {
    for (const CompoundFileReader::Entry& child : entry.children) {
        DiscStorage::Node node;
        node.name = child.name;
        node.folder = child.storage;
        node.modified = now;
        if (child.storage) {
            CopyCompound(reader, child, now, node);
        } else {
            node.size = child.size;
            node.compound = reader;
            node.stream = &child;
        }
        into.children.push_back(std::move(node));
    }
}

} // namespace

DiscResult DiscStorage::bind(const std::string& path, std::shared_ptr<DiscStorage>& storage) {
    storage.reset();
    struct stat status {};
    // stat follows links, so the bound path itself may be a link to a folder or file, unlike the
    // entries found inside a folder.
    if (::stat(path.c_str(), &status) != 0)
        return disc_result::kFileNotFound;
    auto made = std::make_shared<DiscStorage>();
    made->itsPath = path;
    if (S_ISREG(status.st_mode)) {
        const DiscResult opened = CompoundFileReader::open(path, made->itsCompound);
        if (disc_result::Failed(opened))
            return opened;
    } else if (!S_ISDIR(status.st_mode)) {
        return disc_result::kNotStorage;
    }
    storage = made;
    return disc_result::kOk;
}

// A folder is listed afresh on each call, whereas a compound file is described by the reader
// opened in bind. Whatever the root node held before is discarded.
DiscResult DiscStorage::snapshot(Node& root, std::string& error) const {
    root = Node();
    root.folder = true;
    root.modified = std::time(nullptr);
    if (itsCompound) {
        CopyCompound(itsCompound, itsCompound->root(), root.modified, root);
        return disc_result::kOk;
    }
    return WalkFolder(itsPath, root, error, 0);
}
