/*
 * Counts each thread's entries into the object services, turns paths into items and items into
 * storages. An item from parseDisplayName belongs to the caller until ShellAllocator::free deletes
 * it.
 */
#include "platform/disc/ShellNamespace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {
thread_local int tEntries = 0;
} // namespace

DiscResult ComApartment::enter() {
    ++tEntries;
    // A nested entry returns kFalse but is counted too, so it needs its own leave().
    return tEntries == 1 ? disc_result::kOk : disc_result::kFalse;
}

void ComApartment::leave() {
    if (tEntries > 0)
        --tEntries;
}

int ComApartment::entries() { return tEntries; }

DiscResult ShellAllocator::get(std::shared_ptr<ShellAllocator>& allocator) {
    allocator = std::make_shared<ShellAllocator>();
    return disc_result::kOk;
}

void ShellAllocator::free(ShellItem* item) const { delete item; }

DiscResult DesktopFolder::get(std::shared_ptr<DesktopFolder>& folder) {
    folder = std::make_shared<DesktopFolder>();
    return disc_result::kOk;
}

DiscResult DesktopFolder::parseDisplayName(const std::string& path, ShellItem*& item) const {
    // A failed parse thus leaves null, which ShellAllocator::free can take, since deleting null
    // does nothing.
    item = nullptr;
    if (path.empty())
        return disc_result::kInvalidArgument;
    char resolved[PATH_MAX];
    // Also resolves symbolic links and "..", so the item's path can differ from the one given.
    if (!::realpath(path.c_str(), resolved))
        return disc_result::kFileNotFound;
    item = new ShellItem{resolved};
    return disc_result::kOk;
}

DiscResult DesktopFolder::bindToStorage(const ShellItem& item, std::shared_ptr<DiscStorage>& storage) const {
    return DiscStorage::bind(item.path, storage);
}
