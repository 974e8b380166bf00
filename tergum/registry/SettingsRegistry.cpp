/*
 * Keeps the one settings store of the process, which comes either from a file named by an
 * environment variable or from a caller through Install. Current hands out the store and first
 * reloads a file-backed one whose stamp has changed. A store is replaced as a whole and not edited
 * in place, so readers can go on using the one they hold. All state sits behind a single mutex
 * that is not recursive: LoadFile runs with it held and must not call the public methods, and
 * other callers wait while a file is read.
 */
#include "tergum/registry/SettingsRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tergum {

namespace {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // Size and time alone could miss a file replaced by another with the same values; device and
    // inode tell the two apart.
    bool operator==(const FileStamp& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct RegistryState {
    std::mutex lock;
    std::shared_ptr<const SettingsStore> store;
    std::string path; // empty for an installed store
    FileStamp stamp;
    std::vector<std::string> problems;
};

// A function-local static is built on first use, so the registry also works when called while
// other static objects are being initialised.
RegistryState& State() {
    static RegistryState state;
    return state;
}

// A failed stat leaves the default stamp. Two such stamps are equal, so a file that stays missing
// is not loaded again on every call.
FileStamp Stamp(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

// Reads the whole file; false (with the reason in problems) when it cannot be read as settings.
bool ReadSettingsFile(const std::string& path, std::string& text, std::vector<std::string>& problems) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so that the
    // type check below can reject it. That check uses the descriptor, and thus applies to the very
    // file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        problems.push_back("settings file cannot be opened: " + std::string(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) {
        problems.push_back("settings file is not a regular file");
    } else if (static_cast<std::size_t>(info.st_size) > SettingsRegistry::kMaxFileBytes) {
        problems.push_back("settings file is larger than " + std::to_string(SettingsRegistry::kMaxFileBytes) +
                           " bytes");
        ok = false;
    }
    char buffer[8192];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problems.push_back("settings file cannot be read: " + std::string(std::strerror(errno)));
            ok = false;
        } else if (got == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(got) > SettingsRegistry::kMaxFileBytes) {
            // The size from fstat was only a snapshot, so the limit is applied again to the bytes
            // that really arrive.
            problems.push_back("settings file grew beyond the size limit while being read");
            ok = false;
        } else {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return ok;
}

// Reads the file into the state; the caller holds the lock.
void LoadFile(RegistryState& state) {
    state.problems.clear();
    // Taken before the reading: if the file changes in between, the recorded stamp is already out
    // of date and the next Current loads it again. Stamping afterwards could hide such a change.
    state.stamp = Stamp(state.path);
    std::string text;
    if (!state.stamp.exists) {
        state.problems.push_back("settings file does not exist");
        state.store = std::make_shared<const SettingsStore>();
        return;
    }
    if (!ReadSettingsFile(state.path, text, state.problems)) {
        state.store = std::make_shared<const SettingsStore>();
        return;
    }
    std::vector<std::string> lineProblems;
    auto store = std::make_shared<const SettingsStore>(SettingsStore::Parse(text, &lineProblems));
    for (auto& problem : lineProblems)
        state.problems.push_back("settings file " + problem);
    state.store = std::move(store);
}

} // namespace

void SettingsRegistry::LoadFromEnvironment() {
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.store.reset();
    state.path.clear();
    state.problems.clear();
    const char* path = std::getenv(kFileVariable);
    if (path == nullptr || *path == '\0')
        return;
    state.path = path;
    LoadFile(state);
    if (!state.stamp.exists) {
        // No file when the library loads: the key is not there, as a missing registry key.
        state.store.reset();
    }
}

void SettingsRegistry::Install(SettingsStore store) {
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.path.clear();
    state.problems.clear();
    state.store = std::make_shared<const SettingsStore>(std::move(store));
}

void SettingsRegistry::Clear() {
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.path.clear();
    state.problems.clear();
    state.store.reset();
}

std::shared_ptr<const SettingsStore> SettingsRegistry::Current() {
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A null store switches the check off, so a file missing at LoadFromEnvironment is not looked
    // for again until that is called anew. A file that vanishes later leaves an empty, non-null
    // store, and is therefore picked up when it returns.
    if (state.store && !state.path.empty() && !(Stamp(state.path) == state.stamp))
        LoadFile(state);
    return state.store;
}

std::vector<std::string> SettingsRegistry::Problems() {
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Describes the last load only; the file is not checked for changes here, as it is in Current.
    return state.problems;
}

} // namespace tergum
