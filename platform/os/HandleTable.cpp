/*
 * Maps handed-out addresses to reference-counted Owner records. An entry either holds its own
 * Owner or, for a part, points weakly to that of its whole, so freeing a whole also ends look-ups
 * of its parts. The mutex guards the map; the atomic freed and object fields are also read without
 * it. References that may be the last are kept in variables that outlive the lock guard: the mutex
 * is not recursive, so a deleter calling back into the table under it would deadlock.
 */
#include "platform/os/HandleTable.h"

#include <utility>

HandleTable::Owner::Owner(void* theObject, Deleter theDeleter, bool locked, std::shared_ptr<Owner> theKept)
    : object(theObject), deleter(theDeleter),
      lock(locked ? std::make_unique<std::recursive_mutex>() : nullptr), kept(std::move(theKept)) {}

HandleTable::Owner::~Owner() {
    // Exchanging in null keeps the deleter from running for an object that replace or remove has
    // let go, or for one owned elsewhere, whose deleter is null. Members go after this body, so
    // kept outlives the deletion.
    if (void* owned = object.exchange(nullptr))
        deleter(owned);
}

HandleTable::HandleTable() = default;

HandleTable::~HandleTable() = default;

bool HandleTable::Entry::ownerIn(std::shared_ptr<Owner>& found) const {
    // A part has no owner of its own, so its weak link is tried; that gives null once the whole's
    // Owner is gone.
    found = owner ? owner : whole.lock();
    return found && !found->freed.load();
}

bool HandleTable::liveOwnerOf(const void* handle, std::shared_ptr<Owner>& found) const {
    auto entry = itsEntries.find(handle);
    return entry != itsEntries.end() && entry->second.ownerIn(found);
}

std::shared_ptr<HandleTable::Owner> HandleTable::ownedElsewhere() {
    return std::make_shared<Owner>(nullptr, nullptr, false, nullptr);
}

std::shared_ptr<HandleTable::Owner> HandleTable::replace(const void* handle, unsigned kinds, Entry entry,
                                                        std::shared_ptr<Owner>& kept) {
    std::shared_ptr<Owner> replaced;
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end()) {
        entry.kinds = kinds;
        itsEntries.emplace(handle, std::move(entry));
        return replaced;
    }
    // Kinds accumulate: a handle of kinds 1 registered again with 4 ends up with 5. adopt passes 0
    // to leave them unchanged.
    entry.kinds = found->second.kinds | kinds;
    replaced = std::move(found->second.owner);
    // The object has another owner now: the one it had neither deletes it nor lets it be held any more, but
    // a call that holds it through that one keeps the new owner alive, and with it the object.
    if (replaced) {
        // The null object stops the old owner from deleting; freed turns away a hold call that has
        // copied this owner but not yet checked it.
        replaced->object.store(nullptr);
        replaced->freed.store(true);
        kept = std::exchange(replaced->kept, entry.owner ? entry.owner : entry.whole.lock());
    }
    found->second = std::move(entry);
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

bool HandleTable::addOwned(const void* handle, unsigned kinds, void* object, Deleter deleter, bool lockEachCall,
                           const void* keeps) {
    if (!handle)
        return false;
    // Dropped outside the lock, in this order.
    std::shared_ptr<Owner> replaced, kept, lender;
    std::lock_guard<std::mutex> hold(itsLock);
    if (keeps && !liveOwnerOf(keeps, lender))
        return false;
    Entry entry;
    entry.owner = std::make_shared<Owner>(object, deleter, lockEachCall, lender);
    replaced = replace(handle, kinds, std::move(entry), kept);
    return true;
}

bool HandleTable::addPart(const void* handle, unsigned kinds, const void* whole) {
    if (!handle)
        return false;
    std::shared_ptr<Owner> replaced, kept, root;
    std::lock_guard<std::mutex> hold(itsLock);
    if (!liveOwnerOf(whole, root))
        return false;
    Entry entry;
    // Weak, so that a part does not keep its whole alive. root keeps the link valid until replace
    // has locked it for the old owner.
    entry.whole = root;
    replaced = replace(handle, kinds, std::move(entry), kept);
    return true;
}

bool HandleTable::adopt(const void* handle, unsigned kinds, const void* whole) {
    std::shared_ptr<Owner> replaced, kept, root;
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsEntries.find(handle);
    // A null owner marks a part and a null deleter an object owned elsewhere; the table can give
    // away neither.
    if (found == itsEntries.end() || !(found->second.kinds & kinds) || !found->second.owner ||
        !found->second.owner->deleter || found->second.owner->freed.load())
        return false;
    if (!liveOwnerOf(whole, root))
        return false;
    Entry entry;
    entry.whole = root;
    replaced = replace(handle, 0, std::move(entry), kept);
    return true;
}

void HandleTable::remove(const void* handle) {
    std::shared_ptr<Owner> removed;
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsEntries.find(handle);
    if (found == itsEntries.end())
        return;
    // Null for a part, whose removal leaves the Owner of its whole untouched.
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
        // The copied reference keeps the Owner, and the mutex inside it, alive after the table's
        // lock is released. A part uses the mutex of its whole, so calls on parts of one locked
        // whole also run in turn.
        held.itsOwner = found->second.owner ? found->second.owner : found->second.whole.lock();
    }
    // Locked outside the table's lock: a long call on one object never holds up the others. A refusal lets go
    // of what it took at once.
    if (!held.itsOwner || held.itsOwner->freed.load())
        return Hold();
    if (held.itsOwner->lock) {
        held.itsLock = std::unique_lock<std::recursive_mutex>(*held.itsOwner->lock);
        // The owner may have been freed or replaced while this thread waited for the mutex, so the
        // earlier check is not enough.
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
        // Erasing the entry stops new look-ups of this handle; the flag also refuses its parts,
        // whose entries stay in the map, and a hold call that copied the owner just before.
        freed->freed.store(true);
    }
    // Deleted here unless a call still holds it, or another object keeps it alive.
    return true;
}

// Does not check freed, so a part of a freed whole still counts until it is removed. With two
// entries of kinds 1 and 6, count(2) gives 1.
std::size_t HandleTable::count(unsigned kinds) const {
    std::lock_guard<std::mutex> hold(itsLock);
    std::size_t counted = 0;
    for (const auto& entry : itsEntries)
        counted += (entry.second.kinds & kinds) ? 1 : 0;
    return counted;
}
