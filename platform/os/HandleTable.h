#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

// The objects a library hands to another program (the Java VM) as handles: their addresses, each under its
// kinds (bits the library chooses), so that a handle that comes back is looked up before it is used. A freed,
// foreign or random address, or an object of another kind, is refused without being read.
//
// A handle names one of three things:
// - an object the table owns: the library handed it over with its deleter; it is deleted when the other
//   program frees it through the table;
// - a part of another handed-out object (an element inside a data set): it belongs to that whole and goes
//   with it;
// - an object owned elsewhere that takes itself out of the table when it is destroyed.
// An object of the first two sorts that is destroyed by its owner takes itself out too (remove).
//
// A call holds each object it uses. A hold keeps the owned object alive (for a part, the owned object that
// the part belongs to), so that an object freed by another thread in the meantime is deleted only when its
// last hold goes; from the free on, a look-up of it or of any of its parts is refused, and nothing more is
// handed out from it: no part, no object that keeps it alive, no object it takes over. A hold stays good when
// its object changes owner (a whole takes it over): it then keeps the new owner alive. An owned object may be
// locked for each call (calls on it then run one after another; a thread may hold it again while it holds
// it), and it may keep another handed-out object alive for as long as it lives (one it borrows from). An
// object that borrows from a handed-out object beyond a call keeps a hold of it (one without a lock).
//
// Handles are addresses: a freed handle is refused until its address is given to a new object, which may
// happen as soon as the freed object is deleted (never while anything still holds it); the stale handle then
// names the new object.
//
// A look-up is one hash lookup under the table's lock. Thread-safe. Objects are deleted outside that lock.
class HandleTable {
    struct Owner;

public:
    using Deleter = void (*)(void* object);

    // What a call holds: the object of a handle, its owner kept alive (and locked, where the owner asks for
    // it) until the hold goes. Empty when the handle was refused.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept
            : itsOwner(std::move(other.itsOwner)), itsLock(std::move(other.itsLock)),
              itsObject(other.itsObject) {
            other.itsObject = nullptr;
        }
        // Lets go of what this holds first (its lock, then its owner).
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                Hold gone(std::move(*this));
                itsOwner = std::move(other.itsOwner);
                itsLock = std::move(other.itsLock);
                itsObject = other.itsObject;
                other.itsObject = nullptr;
            }
            return *this;
        }

        // The object the handle names.
        void* get() const { return itsObject; }
        explicit operator bool() const { return itsObject != nullptr; }
        // The object the table owns for it: the handle's own object, or that of the whole it is a part of;
        // null for an object owned elsewhere.
        void* owned() const;

    private:
        friend class HandleTable;

        std::shared_ptr<Owner> itsOwner;
        // Declared after the owner, so that it is unlocked before the owner (which holds the lock) may go.
        std::unique_lock<std::recursive_mutex> itsLock;
        void* itsObject = nullptr;
    };

    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // An object owned elsewhere, under the kinds (added to those it has when it is in the table already).
    void add(const void* handle, unsigned kinds);
    // An object the table owns from now on, deleted through the deleter (object: what the deleter takes, not
    // necessarily the handle's address) when it is freed and no call holds it. lockEachCall: a hold locks it.
    // keeps: a handed-out object that stays alive while this one lives (for a part, what it belongs to). A
    // handle already in the table changes its owner: what the table owned for it before is no longer its to
    // delete. False, nothing registered (the object stays the caller's), when keeps is not in the table or is
    // freed.
    bool addOwned(const void* handle, unsigned kinds, void* object, Deleter deleter,
                  bool lockEachCall = false, const void* keeps = nullptr);
    // A part of the handed-out object whole: a hold on it keeps alive what whole belongs to. A handle already
    // in the table changes its owner as above. False, nothing changed, when whole is not in the table or is
    // freed: nothing is handed out from a freed whole.
    bool addPart(const void* handle, unsigned kinds, const void* whole);
    // An owned object of the kinds becomes a part of whole, which has taken it over: the table deletes it no
    // more. False, nothing changed, when the handle names no owned object of the kinds (it is a part already,
    // or owned elsewhere, or not in the table, or freed), or when whole is not in the table or is freed.
    bool adopt(const void* handle, unsigned kinds, const void* whole);
    // The object is being destroyed by its owner: out of the table, never deleted by it.
    void remove(const void* handle);

    // True when the handle is in the table under one of the kinds and its owner is not freed.
    bool has(const void* handle, unsigned kinds) const;
    // The object of the handle, held; empty when the handle is not in the table under one of the kinds, or
    // its owner is freed (also when it was freed while this call waited for its lock).
    Hold hold(const void* handle, unsigned kinds) const;
    // Frees an owned object of the kinds: out of the table at once, deleted when the last hold goes (and when
    // nothing it kept alive is kept alive by it any more). False when the handle names no owned object of
    // the kinds: a part goes only with its whole.
    bool free(const void* handle, unsigned kinds);

    // The number of handles in the table under one of the kinds.
    std::size_t count(unsigned kinds = ~0u) const;

private:
    struct Entry {
        unsigned kinds = 0;
        std::shared_ptr<Owner> owner; // an owned object, or one owned elsewhere: its own
        std::weak_ptr<Owner> whole;   // a part: the owner of what it belongs to

        // Puts the owner a hold on it keeps alive into found; true when that is there and not freed. found is
        // dropped outside the table's lock: it may be the last reference.
        bool ownerIn(std::shared_ptr<Owner>& found) const;
    };

    // Entry::ownerIn for the handle; false when it is not in the table. Under the lock.
    bool liveOwnerOf(const void* handle, std::shared_ptr<Owner>& found) const;
    // The owner of an object owned elsewhere: it deletes nothing.
    static std::shared_ptr<Owner> ownedElsewhere();
    // Puts the entry in place of the handle's. The owner it replaces, which is no longer the object's owner,
    // keeps the new one alive instead (so that a hold taken before stays good) and is handed back to be dropped
    // outside the lock, with what it kept before in kept. Under the lock.
    std::shared_ptr<Owner> replace(const void* handle, unsigned kinds, Entry entry, std::shared_ptr<Owner>& kept);

    mutable std::mutex itsLock;
    std::unordered_map<const void*, Entry> itsEntries;
};

// The owner of a handed-out object: what it deletes, its lock, whether it is freed, and what it keeps alive.
// It deletes its object when it goes itself (its last hold and registration gone).
struct HandleTable::Owner {
    Owner(void* theObject, Deleter theDeleter, bool locked, std::shared_ptr<Owner> theKept);
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    // Null for an object owned elsewhere, and once the table owns it no more.
    std::atomic<void*> object;
    Deleter deleter;
    std::unique_ptr<std::recursive_mutex> lock;
    std::atomic<bool> freed{false};
    // Goes after the object: the object may borrow from it until it is deleted. Once the object has another
    // owner, that owner (written under the table's lock, read only when this goes).
    std::shared_ptr<Owner> kept;
};

inline void* HandleTable::Hold::owned() const {
    return itsOwner ? itsOwner->object.load() : nullptr;
}

// A hold on an object of the class: what a call uses, kept alive until the holder goes. Empty when the handle
// was refused.
template <class T> class HeldObject {
public:
    HeldObject() = default;
    explicit HeldObject(HandleTable::Hold hold) : itsHold(std::move(hold)) {}
    HeldObject(HeldObject&&) noexcept = default;
    HeldObject& operator=(HeldObject&&) = delete;

    // The hold, handed on to an object that borrows from this one beyond the call; this is empty then.
    HandleTable::Hold release() { return std::move(itsHold); }

    T* get() const { return static_cast<T*>(itsHold.get()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    HandleTable::Hold itsHold;
};
