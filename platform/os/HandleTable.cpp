#include "platform/os/HandleTable.h"

#include <utility>

HandleTable::Owner::Owner(void* theObject, Deleter theDeleter, bool locked, std::shared_ptr<Owner> theKept)
    : object(theObject), deleter(theDeleter),
      lock(locked ? std::make_unique<std::recursive_mutex>() : nullptr), kept(std::move(theKept)) {}

HandleTable::Owner::~Owner() {
    if (void* owned = object.exchange(nullptr))
        deleter(owned);
}

HandleTable::HandleTable() = default;

HandleTable::~HandleTable() = default;

std::shared_ptr<HandleTable::Owner> HandleTable::ownerOf(const void* handle) const {
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end())
        return nullptr;
    return found->second.owner ? found->second.owner : found->second.whole.lock();
}

std::shared_ptr<HandleTable::Owner> HandleTable::ownedElsewhere() {
    return std::make_shared<Owner>(nullptr, nullptr, false, nullptr);
}

HandleTable::Entry HandleTable::partOf(const void* whole, std::shared_ptr<Owner>& root) const {
    Entry entry;
    root = ownerOf(whole);
    if (root)
        entry.whole = root;
    else
        entry.owner = ownedElsewhere();
    return entry;
}

std::shared_ptr<HandleTable::Owner> HandleTable::replace(const void* handle, unsigned kinds, Entry entry) {
    std::shared_ptr<Owner> replaced;
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end()) {
        entry.kinds = kinds;
        itsEntries.emplace(handle, std::move(entry));
        return replaced;
    }
    entry.kinds = found->second.kinds | kinds;
    replaced = std::move(found->second.owner);
    found->second = std::move(entry);
    // The object has another owner now: the one it had neither deletes it nor lets it be held any more.
    if (replaced) {
        replaced->object.store(nullptr);
        replaced->freed.store(true);
    }
    return replaced;
}

void HandleTable::add(const void* handle, unsigned kinds) {
    if (!handle)
        return;
    auto owner = ownedElsewhere();
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsEntries.find(handle);
    if (found != itsEntries.end()) {
        found->second.kinds |= kinds;
        return;
    }
    Entry entry;
    entry.kinds = kinds;
    entry.owner = std::move(owner);
    itsEntries.emplace(handle, std::move(entry));
}

void HandleTable::addOwned(const void* handle, unsigned kinds, void* object, Deleter deleter,
                           bool lockEachCall, const void* keeps) {
    if (!handle)
        return;
    std::shared_ptr<Owner> replaced;
    {
        std::lock_guard<std::mutex> hold(itsLock);
        Entry entry;
        entry.owner =
            std::make_shared<Owner>(object, deleter, lockEachCall, keeps ? ownerOf(keeps) : nullptr);
        replaced = replace(handle, kinds, std::move(entry));
    }
}

void HandleTable::addPart(const void* handle, unsigned kinds, const void* whole) {
    if (!handle)
        return;
    std::shared_ptr<Owner> replaced;
    std::shared_ptr<Owner> root;
    std::lock_guard<std::mutex> hold(itsLock);
    replaced = replace(handle, kinds, partOf(whole, root));
}

bool HandleTable::adopt(const void* handle, unsigned kinds, const void* whole) {
    std::shared_ptr<Owner> replaced;
    std::shared_ptr<Owner> root;
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end() || !(found->second.kinds & kinds) || !found->second.owner ||
        !found->second.owner->deleter || found->second.owner->freed.load())
        return false;
    replaced = replace(handle, 0, partOf(whole, root));
    return true;
}

void HandleTable::remove(const void* handle) {
    std::shared_ptr<Owner> removed;
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end())
        return;
    removed = std::move(found->second.owner);
    itsEntries.erase(found);
    // Its owner is destroying it: the table must not delete it again, nor let a call hold it.
    if (removed) {
        removed->object.store(nullptr);
        removed->freed.store(true);
    }
}

bool HandleTable::has(const void* handle, unsigned kinds) const {
    if (!handle)
        return false;
    std::shared_ptr<Owner> whole;
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end() || !(found->second.kinds & kinds))
        return false;
    if (found->second.owner)
        return !found->second.owner->freed.load();
    whole = found->second.whole.lock();
    return whole && !whole->freed.load();
}

HandleTable::Hold HandleTable::hold(const void* handle, unsigned kinds) const {
    Hold held;
    if (!handle)
        return held;
    {
        std::lock_guard<std::mutex> lock(itsLock);
        auto found = itsEntries.find(handle);
        if (found == itsEntries.end() || !(found->second.kinds & kinds))
            return held;
        held.itsOwner = found->second.owner ? found->second.owner : found->second.whole.lock();
    }
    // Locked outside the table's lock: a long call on one object never holds up the others. A refusal lets go
    // of what it took at once.
    if (!held.itsOwner || held.itsOwner->freed.load())
        return Hold();
    if (held.itsOwner->lock) {
        held.itsLock = std::unique_lock<std::recursive_mutex>(*held.itsOwner->lock);
        if (held.itsOwner->freed.load())
            return Hold();
    }
    held.itsObject = const_cast<void*>(handle);
    return held;
}

bool HandleTable::free(const void* handle, unsigned kinds) {
    std::shared_ptr<Owner> freed;
    {
        std::lock_guard<std::mutex> hold(itsLock);
        auto found = itsEntries.find(handle);
        if (found == itsEntries.end() || !(found->second.kinds & kinds) || !found->second.owner ||
            !found->second.owner->deleter)
            return false;
        freed = std::move(found->second.owner);
        itsEntries.erase(found);
        freed->freed.store(true);
    }
    // Deleted here unless a call still holds it, or another object keeps it alive.
    return true;
}

std::size_t HandleTable::count(unsigned kinds) const {
    std::lock_guard<std::mutex> hold(itsLock);
    std::size_t counted = 0;
    for (const auto& entry : itsEntries)
        counted += (entry.second.kinds & kinds) ? 1 : 0;
    return counted;
}
