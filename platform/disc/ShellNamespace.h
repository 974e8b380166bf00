#pragma once

#include <memory>
#include <string>

#include "platform/disc/DiscResult.h"
#include "platform/disc/DiscStorage.h"

// The few steps of the object and shell services the burner takes, each with its own failure point: the
// thread's entry into and exit from the object services, the desktop folder that turns a path into an item
// and binds an item as a storage, and the allocator that frees items.

// Entering and leaving the object services on the calling thread; entries are counted per thread.
class ComApartment {
public:
    static DiscResult enter();
    static void leave();
    static int entries(); // the calling thread's count, for tests
};

// An item of the shell namespace: an absolute path that existed when it was parsed.
struct ShellItem {
    std::string path;
};

class ShellAllocator {
public:
    static DiscResult get(std::shared_ptr<ShellAllocator>& allocator);
    void free(ShellItem* item) const;
};

class DesktopFolder {
public:
    static DiscResult get(std::shared_ptr<DesktopFolder>& folder);
    // An item for an existing path (a relative one is taken from the working folder); kFileNotFound when
    // nothing is there, kInvalidArgument for an empty path. The item is freed with the allocator.
    DiscResult parseDisplayName(const std::string& path, ShellItem*& item) const;
    // The item as a storage: a folder or a compound file (DiscStorage::bind).
    DiscResult bindToStorage(const ShellItem& item, std::shared_ptr<DiscStorage>& storage) const;
};
