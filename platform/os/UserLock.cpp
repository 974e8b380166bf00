#include "platform/os/UserLock.h"

#include "platform/os/HostFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// XDG_RUNTIME_DIR when it is an absolute folder of this user that nobody else may enter.
std::optional<std::string> RuntimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    struct stat info {};
    if (lstat(value, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 0077) != 0)
        return std::nullopt;
    return std::string(value);
}

} // namespace

UserLock::Outcome UserLock::take(const char* name) {
    std::optional<std::string> folder = RuntimeFolder();
    if (!folder)
        folder = HostFolders::folder(HostFolders::kLocalAppData | HostFolders::kCreate);
    if (!folder)
        return Outcome::Unavailable;
    const std::string path = *folder + "/" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Outcome::Unavailable;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        close(fd);
        return error == EAGAIN || error == EACCES ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    // The descriptor stays open: the lock lasts as long as the process.
    return Outcome::Taken;
}
