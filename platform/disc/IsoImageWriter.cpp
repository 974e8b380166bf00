#include "platform/disc/IsoImageWriter.h"

#include <cstdint>

extern "C" {
#include <libisofs/libisofs.h>
}

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/disc/IsoContentStream.h"
#include "platform/disc/LocalFile.h"

namespace {

constexpr std::uint64_t kBlock = 2048;
constexpr int kBlocksPerRead = 32;

bool InitialiseIsofs(std::string& error) {
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] {
        result = iso_init();
        if (result >= 0) {
            char charset[] = "UTF-8";
            iso_set_local_charset(charset, 0);
            char queue[] = "NEVER", print[] = "FATAL", prefix[] = "disc image";
            iso_set_msgs_severities(queue, print, prefix);
        }
    });
    if (result < 0)
        error = "the ISO image library does not start";
    return result >= 0;
}

// What went wrong while the image library read the files, from its writing thread.
struct ReadFailure {
    std::mutex lock;
    std::string text;
    std::atomic<bool> failed{false};

    void set(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failed.exchange(true))
            text = what;
    }
};

struct Content {
    std::shared_ptr<ReadFailure> failure;
    std::string path;                             // a file of this machine
    std::shared_ptr<CompoundFileReader> compound; // or a stream of a compound file
    const CompoundFileReader::Entry* stream = nullptr;
    std::uint64_t size = 0;
    std::uint64_t delivered = 0;
    LocalFile file;

    std::string label() const { return compound ? "the stream " + stream->name : path; }
};

int ContentOpen(void* context) {
    auto* content = static_cast<Content*>(context);
    content->delivered = 0;
    if (content->compound)
        return 1;
    if (!content->file.open(content->path)) {
        content->failure->set("cannot open " + content->path + ": " + std::strerror(errno));
        return -1;
    }
    return 1;
}

long long ContentRead(void* context, void* buffer, std::size_t count) {
    auto* content = static_cast<Content*>(context);
    const std::uint64_t left = content->size - content->delivered;
    if (left == 0)
        return 0;
    const std::size_t wanted = left < count ? static_cast<std::size_t>(left) : count;
    long long got;
    if (content->compound) {
        got = content->compound->read(*content->stream, content->delivered, buffer, wanted);
    } else {
        got = content->file.read(buffer, wanted);
    }
    if (got < 0) {
        content->failure->set("cannot read " + content->label() + ": " +
                              (content->compound ? std::string("damaged compound file") : std::strerror(errno)));
        return -1;
    }
    if (got == 0) {
        content->failure->set(content->label() + " became shorter while the disc was written");
        return -1;
    }
    content->delivered += static_cast<std::uint64_t>(got);
    return got;
}

void ContentClose(void* context) { static_cast<Content*>(context)->file.close(); }

void ContentRelease(void* context) { delete static_cast<Content*>(context); }

// ISO 9660 nests folders at most eight levels deep, the root being the first. A folder that would lie
// deeper stays where it is in the Joliet tree alone; a copy of it, in the ISO 9660 tree alone, goes into a
// relocation folder at the root, so that every file can be reached in both trees. The two copies of a
// file share one content on the disc.
constexpr int kDeepestIsoLevel = 8;
constexpr int kRelocatedLevel = 3; // a folder in the relocation folder
constexpr char kRelocationFolder[] = "RR_MOVED";

// Which trees of the image a node shows in.
enum class Trees { Both, JolietOnly, IsoOnly };

struct ImageBuild {
    IsoImage* image = nullptr;
    std::shared_ptr<ReadFailure> failure = std::make_shared<ReadFailure>();
    unsigned long long identity = 0;
    std::map<const DiscStorage::Node*, IsoStream*> streams; // the content of every file added
    std::vector<const DiscStorage::Node*> relocated;        // folders whose ISO 9660 copy is still to add
    ~ImageBuild() {
        if (image)
            iso_image_unref(image);
    }
};

// The content of a file, made when the file is first added; a second copy of the file takes another
// reference to it.
IsoStream* StreamOf(ImageBuild& build, const DiscStorage::Node& file) {
    const auto made = build.streams.find(&file);
    if (made != build.streams.end()) {
        iso_stream_ref(made->second);
        return made->second;
    }
    auto* content = new Content();
    content->failure = build.failure;
    content->path = file.path;
    content->compound = file.compound;
    content->stream = file.stream;
    content->size = file.size;
    DiscContentSource source{};
    source.context = content;
    source.size = static_cast<off_t>(file.size);
    source.identity = ++build.identity;
    source.open = ContentOpen;
    source.read = ContentRead;
    source.close = ContentClose;
    source.release = ContentRelease;
    IsoStream* stream = nullptr;
    if (DiscContentStreamNew(&source, &stream) < 0)
        return nullptr;
    build.streams.emplace(&file, stream);
    return stream;
}

IsoDir* AddFolder(IsoDir* parent, const std::string& name, std::time_t modified, int hidden) {
    IsoDir* folder = nullptr;
    if (iso_tree_add_new_dir(parent, name.c_str(), &folder) < 0)
        return nullptr;
    iso_node_set_permissions(reinterpret_cast<IsoNode*>(folder), 0555);
    iso_node_set_mtime(reinterpret_cast<IsoNode*>(folder), modified);
    if (hidden)
        iso_node_set_hidden(reinterpret_cast<IsoNode*>(folder), hidden);
    return folder;
}

// A folder of the name, or of the name with the first free number appended when it is taken.
IsoDir* AddFolderOfFreeName(IsoDir* parent, const std::string& name, std::time_t modified, int hidden) {
    for (unsigned number = 1; number < 100000; ++number) {
        const std::string tried = number == 1 ? name : name + "_" + std::to_string(number);
        IsoNode* taken = nullptr;
        if (iso_dir_get_node(parent, tried.c_str(), &taken) == 0)
            return AddFolder(parent, tried, modified, hidden);
    }
    return nullptr;
}

// The name an entry takes in the ISO 9660 tree, as the options map it, without a file's version number
// (empty when it cannot be mapped).
std::string IsoName(IsoWriteOpts* options, const std::string& name, bool folder) {
    std::string text = name;
    char* mapped = nullptr;
    std::size_t length = 0;
    const int nameSpace = 3, asFolder = 1 << 8, quiet = 1 << 9;
    if (iso_conv_name_chars(options, text.data(), text.size(), &mapped, &length,
                            nameSpace | (folder ? asFolder : 0) | quiet) < 0 ||
        !mapped)
        return std::string();
    std::string result(mapped, length);
    std::free(mapped);
    return result.substr(0, result.find(';'));
}

// The relocation folder's name: "RR_MOVED", else the first of "RR_MOVE1" ... "RR_MOV10" ... that no entry
// of the root takes in the ISO 9660 tree, so that the image library never renames an entry of the root for
// it (a Referenced File ID of a DICOMDIR names its file in that tree too). Each name maps to itself.
std::string RelocationName(IsoWriteOpts* options, const DiscStorage::Node& root) {
    std::set<std::string> taken;
    for (const DiscStorage::Node& child : root.children)
        taken.insert(IsoName(options, child.name, child.folder));
    const std::string base = kRelocationFolder;
    for (std::size_t number = 0;; ++number) {
        const std::string suffix = number == 0 ? std::string() : std::to_string(number);
        const std::string name = base.substr(0, base.size() - suffix.size()) + suffix;
        if (taken.count(name) == 0)
            return name;
    }
}

// Adds the node's entries below the parent, which lies at the given ISO 9660 level.
bool AddTree(ImageBuild& build, IsoDir* parent, const DiscStorage::Node& node, int level, Trees trees,
             std::string& error) {
    for (const DiscStorage::Node& child : node.children) {
        if (child.folder) {
            const bool tooDeep = trees != Trees::JolietOnly && level + 1 > kDeepestIsoLevel;
            if (tooDeep) {
                build.relocated.push_back(&child);
                if (trees == Trees::IsoOnly)
                    continue; // its copy in the relocation folder is all the ISO 9660 tree needs
            }
            IsoDir* folder = AddFolder(parent, child.name, child.modified, tooDeep ? LIBISO_HIDE_ON_RR : 0);
            if (!folder) {
                error = "cannot add the folder " + child.name + " to the image";
                return false;
            }
            if (!AddTree(build, folder, child, level + 1, tooDeep ? Trees::JolietOnly : trees, error))
                return false;
            continue;
        }
        IsoStream* stream = StreamOf(build, child);
        if (!stream) {
            error = "out of memory for the image";
            return false;
        }
        IsoFile* file = nullptr;
        if (iso_tree_add_new_file(parent, child.name.c_str(), stream, &file) < 0) {
            iso_stream_unref(stream);
            error = "cannot add the file " + child.name + " to the image";
            return false;
        }
        iso_node_set_permissions(reinterpret_cast<IsoNode*>(file), 0444);
        iso_node_set_mtime(reinterpret_cast<IsoNode*>(file), child.modified);
    }
    return true;
}

// The whole tree, with the ISO 9660 copies of the folders too deep for it in the relocation folder
// (copies that are too deep again there are moved there as well).
bool AddRoot(ImageBuild& build, const DiscStorage::Node& root, IsoWriteOpts* options, std::string& error) {
    IsoDir* top = iso_image_get_root(build.image);
    if (!AddTree(build, top, root, 1, Trees::Both, error))
        return false;
    if (build.relocated.empty())
        return true;
    IsoDir* relocation = AddFolder(top, RelocationName(options, root), root.modified, LIBISO_HIDE_ON_JOLIET);
    if (!relocation) {
        error = "cannot add the folder for deep folders to the image";
        return false;
    }
    for (std::size_t next = 0; next < build.relocated.size(); ++next) {
        const DiscStorage::Node& moved = *build.relocated[next];
        IsoDir* copy = AddFolderOfFreeName(relocation, moved.name, moved.modified, 0);
        if (!copy) {
            error = "cannot move the folder " + moved.name + " up in the image";
            return false;
        }
        if (!AddTree(build, copy, moved, kRelocatedLevel, Trees::IsoOnly, error))
            return false;
    }
    return true;
}

bool WriteAll(int descriptor, const unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(descriptor, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

DiscResult IsoImageWriter::write(const DiscStorage::Node& root, const std::string& outFolder, const Fits& fits,
                                 const Progress& progress, std::string& imagePath, std::uint64_t& blocks,
                                 std::string& error) {
    imagePath.clear();
    blocks = 0;
    if (!InitialiseIsofs(error))
        return disc_result::kFail;
    ImageBuild build;
    char volume[] = "QUORIN_EXPORT";
    if (iso_image_new(volume, &build.image) < 0) {
        error = "cannot start an image";
        return disc_result::kOutOfMemory;
    }
    IsoWriteOpts* options = nullptr;
    if (iso_write_opts_new(&options, 0) < 0) {
        error = "cannot set up the image";
        return disc_result::kOutOfMemory;
    }
    const std::unique_ptr<IsoWriteOpts, void (*)(IsoWriteOpts*)> freeOptions(options, iso_write_opts_free);
    iso_write_opts_set_iso_level(options, 1);
    iso_write_opts_set_rockridge(options, 0);
    iso_write_opts_set_joliet(options, 1);
    iso_write_opts_set_joliet_longer_paths(options, 1);
    // Joliet names stand as the files are named: no version number, no dot added to a name without one.
    iso_write_opts_set_omit_version_numbers(options, 2);
    iso_write_opts_set_no_force_dots(options, 2);
    if (!AddRoot(build, root, options, error))
        return disc_result::kFail;
    burn_source* source = nullptr;
    const int created = iso_image_create_burn_source(build.image, options, &source);
    if (created < 0 || !source) {
        error = "cannot lay out the image";
        return disc_result::kFail;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(DiscImageSourceSize(source)) / kBlock;
    if (fits && !fits(total)) {
        DiscImageSourceFree(source, 1);
        error = "the image of " + std::to_string(total) + " blocks does not fit on the medium";
        return disc_result::kDiscFull;
    }

    // The first free number, written under a temporary name beside it.
    std::string temporary;
    int descriptor = -1;
    unsigned number = 1;
    for (; number < 100000; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, "disc-%03u.iso", number);
        imagePath = outFolder + "/" + name;
        if (::access(imagePath.c_str(), F_OK) == 0)
            continue;
        temporary = outFolder + "/." + name + ".part";
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0 || errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        error = "cannot create an image in " + outFolder + ": " + std::strerror(errno);
        imagePath.clear();
        DiscImageSourceFree(source, 1);
        return disc_result::kAccessDenied;
    }

    std::vector<unsigned char> buffer(kBlock * kBlocksPerRead);
    std::uint64_t written = 0;
    bool complete = false;
    bool writeFailed = false;
    // The source hands out whole blocks, one per call, then the end.
    while (!build.failure->failed && !complete) {
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const int got = DiscImageSourceRead(source, buffer.data() + filled, static_cast<int>(kBlock));
            if (got <= 0) {
                complete = got == 0;
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        if (filled == 0)
            break;
        if (!WriteAll(descriptor, buffer.data(), filled)) {
            writeFailed = true;
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            break;
        }
        written += filled;
        if (progress)
            progress(written / kBlock, total);
        if (filled < buffer.size() && !complete)
            break;
    }
    DiscImageSourceFree(source, complete ? 0 : 1);
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (build.failure->failed) {
        std::lock_guard<std::mutex> hold(build.failure->lock);
        error = build.failure->text;
    } else if (!writeFailed && (!complete || written != total * kBlock || !synced)) {
        error = "the image of " + outFolder + " was not written whole";
    }
    if (build.failure->failed || writeFailed || !error.empty()) {
        ::unlink(temporary.c_str());
        imagePath.clear();
        return build.failure->failed ? disc_result::kReadFault : disc_result::kWriteFault;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, imagePath.c_str(), RENAME_NOREPLACE) != 0) {
        error = "cannot name the image " + imagePath + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        imagePath.clear();
        return disc_result::kWriteFault;
    }
    blocks = total;
    return disc_result::kOk;
}
