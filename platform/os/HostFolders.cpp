#include "platform/os/HostFolders.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kDefaultCommonAppData = "/var/lib";
constexpr const char* kDefaultCommonDocuments = "/home/Public/Documents";
// Per-user folders are private to their user, shared ones readable by everyone (before the umask).
constexpr mode_t kUserMode = 0700;
constexpr mode_t kSharedMode = 0755;
// The user-dirs file is a few lines; more than this is not read.
constexpr std::streamsize kUserDirsLimit = 64 * 1024;

using Path = std::optional<std::string>;

// A path without its trailing separators ("/" stays "/").
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Child(const std::string& parent, const char* child) {
    return parent == "/" ? parent + child : parent + "/" + child;
}

// An environment variable that names an absolute path; relative and empty values count as unset.
Path AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return WithoutTrailingSeparators(value);
}

Path Home() {
    return AbsoluteVariable("HOME");
}

// An XDG base folder: its variable when absolute, else the default below the home folder.
Path BaseFolder(const char* variable, const char* belowHome) {
    if (Path value = AbsoluteVariable(variable))
        return value;
    if (Path home = Home())
        return Child(*home, belowHome);
    return std::nullopt;
}

Path ConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}
Path DataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

// The value of a line XDG_DOCUMENTS_DIR="..." of the user-dirs file: "$HOME", "$HOME/..." or an absolute
// path, with backslash escapes inside the quotes. Anything else answers nothing.
Path DocumentsLineValue(const std::string& line) {
    static const std::string key = "XDG_DOCUMENTS_DIR=";
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
        return std::nullopt;
    at += key.size();
    if (at >= line.size() || line[at] != '"')
        return std::nullopt;
    std::string value;
    bool closed = false;
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '\\' && at + 1 < line.size()) {
            value += line[++at];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            value += c;
        }
    }
    if (!closed)
        return std::nullopt;
    static const std::string homeKey = "$HOME";
    if (value.compare(0, homeKey.size(), homeKey) == 0 &&
        (value.size() == homeKey.size() || value[homeKey.size()] == '/')) {
        Path home = Home();
        if (!home)
            return std::nullopt;
        return WithoutTrailingSeparators(*home + value.substr(homeKey.size()));
    }
    if (!value.empty() && value[0] == '/')
        return WithoutTrailingSeparators(value);
    return std::nullopt;
}

// The documents folder the user-dirs file of the settings folder names (the last valid line wins).
Path DocumentsFromUserDirs() {
    Path config = ConfigHome();
    if (!config)
        return std::nullopt;
    std::ifstream in(Child(*config, "user-dirs.dirs"));
    Path found;
    std::string line;
    std::streamsize read = 0;
    while (read < kUserDirsLimit && std::getline(in, line)) {
        read += static_cast<std::streamsize>(line.size()) + 1;
        if (Path value = DocumentsLineValue(line))
            found = value;
    }
    return found;
}

Path Documents() {
    if (Path fromFile = DocumentsFromUserDirs())
        return fromFile;
    if (Path fromVariable = AbsoluteVariable("XDG_DOCUMENTS_DIR"))
        return fromVariable;
    if (Path home = Home())
        return Child(*home, "Documents");
    return std::nullopt;
}

Path VariableOr(const char* variable, const char* fallback) {
    if (Path value = AbsoluteVariable(variable))
        return value;
    return std::string(fallback);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and its missing parents; true when it is a folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string parent = path.substr(0, at);
        if (mkdir(parent.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    return IsFolder(path);
}

// The answer for a folder path: an existing folder, created first when asked.
Path Existing(Path path, bool create, mode_t mode) {
    if (!path || path->size() >= PATH_MAX)
        return std::nullopt;
    if (create && !MakeFolders(*path, mode))
        return std::nullopt;
    if (!IsFolder(*path))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::string> HostFolders::folder(int numberAndFlags) {
    const bool create = (numberAndFlags & kCreate) != 0;
    switch (numberAndFlags & ~kCreate) {
    case kAppData:
        return Existing(ConfigHome(), create, kUserMode);
    case kLocalAppData:
        return Existing(DataHome(), create, kUserMode);
    case kPersonal:
        return Existing(Documents(), create, kUserMode);
    case kCommonAppData:
        return Existing(VariableOr("QN_COMMON_APPDATA", kDefaultCommonAppData), create, kSharedMode);
    case kCommonDocuments:
        return Existing(VariableOr("QN_COMMON_DOCUMENTS", kDefaultCommonDocuments), create, kSharedMode);
    case kProgramFiles:
        return Existing(VariableOr("ProgramFiles", kDefaultProgramFiles), create, kSharedMode);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> HostFolders::absoluteVariable(const char* name) {
    return AbsoluteVariable(name);
}

bool HostFolders::knownFolderLookup() {
    // 0 not yet decided, 1 present, 2 absent. Two first calls at once decide the same.
    static std::atomic<int> state{0};
    int decided = state.load(std::memory_order_relaxed);
    if (decided == 0) {
        const char* setting = std::getenv("QN_KNOWN_FOLDER_LOOKUP");
        decided = setting != nullptr && std::strcmp(setting, "absent") == 0 ? 2 : 1;
        state.store(decided, std::memory_order_relaxed);
    }
    return decided == 1;
}

std::optional<std::string> HostFolders::knownFolder(Known folder, bool create) {
    if (!knownFolderLookup())
        return std::nullopt;
    switch (folder) {
    case Known::LocalAppDataLow: {
        Path data = DataHome();
        return Existing(data ? Path(Child(*data, kLocalLowChild)) : std::nullopt, create, kUserMode);
    }
    case Known::ProgramFilesX86:
        return Existing(VariableOr("ProgramFiles(x86)", kDefaultProgramFiles), create, kSharedMode);
    case Known::ProgramFilesX64:
        return Existing(VariableOr("ProgramW6432", kDefaultProgramFiles), create, kSharedMode);
    }
    return std::nullopt;
}
