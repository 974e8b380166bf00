/*
 * Picks a start target from what lies on disk and hands it to ProgramStart. The constructor
 * gathers the folders and the disc's version; run() then goes through chooseViewer(), which
 * returns true only after prepare() has filled itsArguments and itsStartTarget names a launcher.
 * An installed viewer is preferred, otherwise install() unpacks the archive, moving an older
 * folder away through uninstall() first. Failures come back as false and let the search go on or
 * end at the index page. The file helpers at the top treat symbolic links with care, because
 * folder trees are created and deleted here.
 */
#include "launchers/discstart/CDSAutoLauncher.h"

#include "launchers/discstart/CDSLogger.h"
#include "launchers/discstart/CDSZip.h"
#include "platform/os/FreeSpace.h"
#include "platform/os/HostFolders.h"
#include "platform/os/HostSystem.h"
#include "platform/os/ProcessList.h"
#include "platform/os/ProgramStart.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kFullViewer = "/Quorin/Tamarix/Viewer";
constexpr const char* kCDViewer = "/Quorin/D6AVIdadud";
constexpr const char* kLauncher = "/bin/Vmhost";
constexpr const char* kVendorClientJar = "vendor-client.jar";
constexpr std::uint64_t kRequiredFreeBytes = 209715200; // 200 MiB

// lstat does not follow links, so a link to a folder is no folder here. Creating and removing
// trees rely on this: neither accepts a link in place of the folder itself.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Unlike IsFolder this follows links, so a link to a regular file counts as the file.
bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Creates the folder with its missing parents (rwxr-xr-x less the umask: a viewer installed into a
// shared folder is never open to others' changes); true when it is a folder (not a link to one) afterwards.
bool CreateFolders(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX)
        return false;
    if (IsFolder(path))
        return true;
    // The search starts at 1 to skip the root slash. For "/a/b/c" the loop handles "/a" and
    // "/a/b", and the mkdir after it makes the last folder. Parents are checked with stat, so a
    // parent that is a link to a folder is accepted.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string parent = path.substr(0, at);
        struct stat info {};
        if (stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // EEXIST is tolerated because another process may make the folder between the stat and the
        // mkdir. If the name belongs to a file instead, the next mkdir below it fails.
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || IsFolder(path);
}

// Removes the folder's contents below the descriptor without following links; the descriptor is taken.
bool RemoveContents(int folder) {
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return false;
    }
    bool removed = true;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before each readdir, also after a "continue", and checked once the loop is
    // over.
    errno = 0;
    for (dirent* entry; removed && (entry = readdir(listing)) != nullptr; errno = 0) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Opening succeeds for real folders only: files and links fail here and are unlinked by
        // name below, so a link goes but its target stays. A folder that cannot be opened also
        // lands there, where unlinkat without AT_REMOVEDIR refuses it and the removal ends as
        // failed.
        const int child =
            openat(dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            removed = RemoveContents(child) && unlinkat(dirfd(listing), name.c_str(), AT_REMOVEDIR) == 0;
        } else {
            removed = unlinkat(dirfd(listing), name.c_str(), 0) == 0;
        }
    }
    if (errno != 0)
        removed = false;
    // Also closes the descriptor passed in, since fdopendir took it over.
    closedir(listing);
    return removed;
}

// Removes a folder tree; a path that is no folder counts as removed.
bool RemoveTree(const std::string& path) {
    if (!IsFolder(path))
        return true;
    // O_NOFOLLOW repeats the link check at the moment of opening, in case the path was swapped
    // after IsFolder looked at it.
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    return RemoveContents(folder) && rmdir(path.c_str()) == 0;
}

// Renames without replacing anything that exists under the new name.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // A plain rename would silently replace an empty folder at the new name. With this flag the
    // call fails instead, and it also fails where the file system does not support the flag.
    return syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The folder of the running program, without a closing slash: "/media/disc/start" gives
// "/media/disc". A failed readlink or a program directly in "/" gives an empty string, which the
// constructor takes as having no disc archive.
std::string DiscRoot() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    // readlink writes no terminating zero, so the length it returned sets the end of the text.
    std::string executable(path, static_cast<std::size_t>(length));
    const std::size_t slash = executable.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : executable.substr(0, slash);
}

std::string ProgramFiles(bool sixtyFourBit) {
    if (std::optional<std::string> folder =
            HostFolders::absoluteVariable(sixtyFourBit ? "ProgramW6432" : "ProgramFiles"))
        return *folder;
    return HostFolders::kDefaultProgramFiles;
}

} // namespace

std::string CDSAutoLauncher::launcherProcessName() {
    const char* name = std::getenv("QN_VMHOST_PROCESS");
    return name && *name ? name : "Vmhost";
}

CDSAutoLauncher::CDSAutoLauncher() {
    itsDiscRoot = DiscRoot();
    const bool sixtyFourBit = HostSystem::sixtyFourBitSystem();
    itsProgramFiles = ProgramFiles(sixtyFourBit);
    // On a 32-bit system, or when the variable gives no folder, this base equals itsProgramFiles
    // and the same folders are simply looked at twice.
    std::optional<std::string> x86 =
        sixtyFourBit ? HostFolders::absoluteVariable("ProgramFiles(x86)") : std::nullopt;
    itsProgramFilesX86 = x86 ? *x86 : ProgramFiles(sixtyFourBit);
    std::optional<std::string> low = HostFolders::knownFolder(HostFolders::Known::LocalAppDataLow, true);
    if (!low || low->empty())
        low = HostFolders::folder(HostFolders::kLocalAppData | HostFolders::kCreate);
    // May end up empty. chooseViewer() then skips this base, and prepare() refuses to start any
    // viewer because it has no place for the logs.
    itsLocalAppDataLow = low.value_or("");

    itsDiscViewerFolder = itsDiscRoot + "/Viewer";
    itsDiscArchive = itsDiscViewerFolder + "/CDViewer.zip";
    itsLocalStudyFolder = itsDiscRoot;
    itsArchivePresent = !itsDiscRoot.empty() && IsFile(itsDiscArchive);
    if (itsArchivePresent)
        itsDiscVersion.read(itsDiscViewerFolder + "/version.txt");
    itsCDViewerFlag = "false";
}

void CDSAutoLauncher::run() {
    CDSLogger& logger = CDSLogger::instance();
    if (ProcessList::running(launcherProcessName())) {
        logger.log("Viewer is already running.");
        return;
    }
    // The index page is the target until chooseViewer() replaces it, which it does only when it
    // returns true.
    itsStartTarget = itsDiscRoot + "/INDEX.HTM";
    itsArguments.clear();
    const bool viewer = chooseViewer();
    logger.log("Starting Vmhost from... %s", itsStartTarget.c_str());
    if (viewer) {
        if (ProgramStart::start(itsStartTarget, itsArguments))
            logger.log("Viewer started and auto Run completed");
    } else {
        ProgramStart::open(itsStartTarget);
    }
}

bool CDSAutoLauncher::chooseViewer() {
    CDSLogger& logger = CDSLogger::instance();
    const std::string bases[] = {itsProgramFiles, itsProgramFilesX86, itsLocalAppDataLow};
    // The kind is the outer loop, so a full viewer in the last base still wins over a CD viewer in
    // the first.
    for (const char* kind : {kFullViewer, kCDViewer}) {
        for (const std::string& base : bases) {
            if (base.empty())
                continue;
            const std::string folder = base + kind;
            // A viewer older than the disc's is passed over, not removed, at this stage. An old CD
            // viewer is replaced later if install() reaches its folder.
            if (!IsFile(folder + kLauncher) || outOfDate(folder))
                continue;
            // Comparing the pointers is enough, since the list holds these same two constants.
            logger.log(kind == kFullViewer ? "Viewer is already installed."
                                           : "CD Viewer is already installed.");
            if (!prepare(folder))
                break; // the other bases are not tried for this kind
            itsStartTarget = folder + kLauncher;
            return true;
        }
    }
    if (!itsArchivePresent)
        return false;
    // itsProgramFiles is not in this list: it is searched for viewers but not installed into under
    // its own name. A base where installing fails gives way to the next one.
    for (const std::string& base : {itsProgramFilesX86, itsLocalAppDataLow}) {
        if (base.empty())
            continue;
        const std::string folder = base + kCDViewer;
        if (!install(folder))
            continue;
        if (!prepare(folder))
            return false;
        itsStartTarget = folder + kLauncher;
        return true;
    }
    return false;
}

// Without a disc archive there is nothing to replace an installed viewer with, so it counts as
// current. The same answer is given when its version cannot be read, which keeps it in use.
bool CDSAutoLauncher::outOfDate(const std::string& viewer) const {
    if (!itsArchivePresent)
        return false;
    ViewerVersion installed;
    if (!installed.read(viewer + "/version.txt")) {
        CDSLogger::instance().log("Failed to read the installed CD version.");
        return false;
    }
    return itsDiscVersion.newerThan(installed);
}

bool CDSAutoLauncher::install(const std::string& folder) {
    CDSLogger& logger = CDSLogger::instance();
    logger.log("Installation started...");
    // The old folder goes first, so no old files mix with the new ones and the space they took is
    // free when it is measured below.
    if (IsFolder(folder) && !uninstall(folder)) {
        logger.log("Installation Failed in the path %s.", folder.c_str());
        return false;
    }
    if (!CreateFolders(folder)) {
        logger.log("Installation Failed. Failed to create the CD Viewer Folder %s", folder.c_str());
        return false;
    }
    const std::optional<std::uint64_t> free = FreeSpace::availableBytes(folder);
    if (!free || *free < kRequiredFreeBytes) {
        logger.log("Installation Failed. Free Space is not available.");
        return false;
    }
    CDSZip zip;
    if (zip.open(itsDiscArchive) != ZipResult::kOk || zip.extractAll(folder + "/") != ZipResult::kOk) {
        logger.log("UnZip Failed. Failed to open the Zip File %s.", itsDiscArchive.c_str());
        logger.log("Installation Failed. Failed to UnZip the file %s to %s", itsDiscArchive.c_str(),
                   folder.c_str());
        // A half-extracted viewer is never left to be taken for an installed one.
        zip.close();
        RemoveTree(folder);
        return false;
    }
    // Only logged, because the files are already extracted by now.
    if (zip.close() != ZipResult::kOk)
        logger.log("Failed to close the Zip File %s.", itsDiscArchive.c_str());
    logger.log("Installation completed successfully %s.", folder.c_str());
    return true;
}

bool CDSAutoLauncher::uninstall(const std::string& folder) {
    CDSLogger& logger = CDSLogger::instance();
    if (!IsFolder(folder))
        return true;
    logger.log("Started uninstalling the CD Viewer (old version).");
    // Renaming before deleting takes the viewer from its usual path in one step. If the deletion
    // then stops halfway, the remains lie under the "Temp" name and cannot be found as an
    // installed viewer. If the rename fails, the old viewer stays whole.
    const std::string renamed = folder + "Temp";
    if (!RenameNoReplace(folder, renamed)) {
        logger.log("Uninstallation Failed. Failed to rename the folder from %s to %s.", folder.c_str(),
                   renamed.c_str());
        return false;
    }
    if (!RemoveTree(renamed)) {
        logger.log("Uninstallation Failed. Failed to delete the folder %s.", renamed.c_str());
        return false;
    }
    logger.log("Uninstallation completed successfully. %s", folder.c_str());
    return true;
}

bool CDSAutoLauncher::prepare(const std::string& viewer) {
    if (itsLocalAppDataLow.empty())
        return false;
    const std::string logFolder = itsLocalAppDataLow + "/Quorin/log";
    CreateFolders(logFolder); // a failure here does not stop the start
    // The private runtime goes on PATH, and no empty element (the current folder) with it.
    const std::string runtime = viewer + "/privatejre/bin";
    const char* old = std::getenv("PATH");
    std::string path = old ? old : "";
    // "/usr/bin" becomes "/usr/bin:" before the runtime is added, while "/usr/bin:" is kept as it
    // is. An unset or empty PATH gets no colon and becomes the runtime folder alone.
    if (!path.empty() && path.back() != ':')
        path += ':';
    path += runtime;
    setenv("PATH", path.c_str(), 1);
    itsArguments = launcherArguments(viewer, logFolder);
    return true;
}

std::vector<std::string> CDSAutoLauncher::launcherArguments(const std::string& viewer,
                                                            const std::string& logFolder) const {
    // For -jvm, -run, -err and -out the value is the next element, so those pairs must stay
    // together. The -J and -P options carry theirs in the same string. The class path is searched
    // in the order given.
    return {"-jvm",
            viewer + "/privatejre/lib/server/libjvm.so",
            "-run",
            "com.quorin.viewer.service.ViewerApplication",
            "-J-Djava.class.path=" + viewer + "/QuorinViewer.jar:" + viewer + "/jars/" + kVendorClientJar +
                ":" + viewer + "/jars/batik.jar",
            "-J-Dsun.java2d.ddoffscreen=false",
            "-Pcache.path=",
            "-Psecondary=false",
            "-PViewerLaunchedFromCD=true",
            "-PCDViewer=" + itsCDViewerFlag,
            "-PlocalOnly",
            "-err",
            logFolder + "/Hoststart-err.txt",
            "-out",
            logFolder + "/Hoststart-out.txt",
            "-PlocalStudyDirectory=" + itsLocalStudyFolder};
}
