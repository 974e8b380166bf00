#pragma once

#include "modulon/framework/ImgFrmKey.h"
#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeListener.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "platform/rw/RWTPtrSlist.h"
#include "platform/rw/RWTPtrSortedVector.h"

#include <cstddef>

class SequenceBase;
class SequenceItem;
class ReferencedImageSequence;

// Root of every container. A change report reaches first the listeners registered with this object
// (all of them, or those whose image/frame the report's ReferencedImageSequence references), then the
// parent, the container that owns or embeds this one. Reports are delivered synchronously.
class MODULON_API PSChangeHandler {
public:
    // One registration: a listener (not owned) and the image/frame it is restricted to.
    class MODULON_API RegisteredListener {
    public:
        RegisteredListener(PSChangeListener* listener, const ImgFrmKey& key) : itsListener(listener), itsKey(key) {}

        PSChangeListener* getPSChangeListener() const { return itsListener; }
        const ImgFrmKey& getImageFrameKey() const { return itsKey; }

        // Registrations compare and hash by their listener's address alone.
        bool operator==(const RegisteredListener& other) const { return itsListener == other.itsListener; }
        bool operator<(const RegisteredListener& other) const;
        unsigned hash() const;

    private:
        PSChangeListener* itsListener;
        ImgFrmKey itsKey;
    };

    // Orders listeners by address.
    struct MODULON_API ListenerAddressLess {
        bool operator()(const PSChangeListener& a, const PSChangeListener& b) const;
    };

    // Listener pointers in ascending address order, duplicates allowed.
    class MODULON_API PSChangeListenerList : public RWTPtrSortedVector<PSChangeListener, ListenerAddressLess> {
    public:
        PSChangeListenerList() : RWTPtrSortedVector<PSChangeListener, ListenerAddressLess>(64) {}
        PSChangeListenerList(const PSChangeListenerList&) = delete;
        PSChangeListenerList& operator=(const PSChangeListenerList&) = delete;

        PSChangeListener* get(unsigned i) const { return (*this)(i); }
    };

    // The listeners registered with one handler, ordered by listener address; a listener's
    // registrations are adjacent, in the order they were made. Owns its registrations.
    class MODULON_API ListenerRegistry {
    public:
        // Image/frame key to the listeners registered under exactly that key; owns its keys and lists.
        class MODULON_API ListenerByImageFrameIndex {
        public:
            explicit ListenerByImageFrameIndex(size_t buckets);
            ~ListenerByImageFrameIndex();
            ListenerByImageFrameIndex(const ListenerByImageFrameIndex&) = delete;
            ListenerByImageFrameIndex& operator=(const ListenerByImageFrameIndex&) = delete;

            void addListener(RegisteredListener* registration);
            void removeListener(RegisteredListener* registration);
            // The listeners registered under the key, or null.
            const PSChangeListenerList* find(const ImgFrmKey& key) const { return itsDictionary.findValue(&key); }
            size_t entries() const { return itsDictionary.entries(); }
            size_t buckets() const { return itsDictionary.buckets(); }

            static unsigned getKeyHash(const ImgFrmKey& key);

        private:
            RWTPtrHashDictionary<ImgFrmKey, PSChangeListenerList> itsDictionary;
        };

        explicit ListenerRegistry(size_t capacity);
        ~ListenerRegistry();
        ListenerRegistry(const ListenerRegistry&) = delete;
        ListenerRegistry& operator=(const ListenerRegistry&) = delete;

        // Refused silently when the listener already has a registration that overlaps the new one.
        void addListener(PSChangeListener& listener, const RWCString& sopInstanceUID);
        void addListener(PSChangeListener& listener, const RWCString& sopInstanceUID, int frameNumber);
        void removeListener(PSChangeListener* listener);
        void removeListener(PSChangeListener* listener, const RWCString& sopInstanceUID);
        void removeListener(PSChangeListener* listener, const RWCString& sopInstanceUID, int frameNumber);

        // Every distinct listener, in address order.
        void getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out) const;
        // The listeners with at least one registration the images reference (all when images is null).
        void getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out, const ReferencedImageSequence* images) const;

        RegisteredListener* get(unsigned i) const { return itsRegistrations(i); }
        size_t entries() const { return itsRegistrations.entries(); }
        const ListenerByImageFrameIndex& getIndex() const { return itsIndex; }

    private:
        void add(RegisteredListener* registration);
        template <class Match> void removeMatching(const PSChangeListener* listener, Match match);
        bool isOverlappingListenerRegistered(RegisteredListener* registration) const;
        // Position of the listener's first registration, or where it would begin.
        size_t indexOf(const PSChangeListener* listener) const;

        static const RWCString itsEmptyString;

        RWTPtrSortedVector<RegisteredListener> itsRegistrations;
        ListenerByImageFrameIndex itsIndex;
    };

    PSChangeHandler();
    // Copies the parent pointer; listeners are never copied.
    PSChangeHandler(const PSChangeHandler& other);
    // Takes the other's parent pointer; the listeners stay as they are.
    PSChangeHandler& operator=(const PSChangeHandler& other);
    virtual ~PSChangeHandler();

    int operator==(const PSChangeHandler& other) const { return this == &other; }

    // Each report goes to the concerned listeners, in address order, then to the parent.
    virtual void sequenceItemAdded(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                   const ReferencedImageSequence* images);
    virtual void sequenceItemRemoved(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                     const ReferencedImageSequence* images);
    virtual void sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                     const RWCString& elementPath, const ReferencedImageSequence* images);
    virtual void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                         const ReferencedImageSequence* images);
    virtual void sequenceAllItemsAdded(const RWCString& name, const SequenceBase* sequence,
                                       const ReferencedImageSequence* images);
    virtual void elementUpdated(const RWCString& path, const ReferencedImageSequence* images);
    virtual RWCString toString(int indent) const;

    // For every frame of the image; an empty UID means every image.
    void addListener(PSChangeListener& listener, const RWCString& sopInstanceUID);
    // For one frame of the image; an empty UID means every image.
    void addListener(PSChangeListener& listener, const RWCString& sopInstanceUID, int frameNumber);
    void removeListener(PSChangeListener& listener);
    void removeListener(PSChangeListener& listener, const RWCString& sopInstanceUID);
    void removeListener(PSChangeListener& listener, const RWCString& sopInstanceUID, int frameNumber);

    void setPSChangeHandler(PSChangeHandler& parent) { itsParent = &parent; }
    PSChangeHandler* getPSChangeHandler() const { return itsParent; }
    const ListenerRegistry& getListenerRegistry() const { return itsRegistry; }

protected:
    void getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out) const;
    void getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out, const ReferencedImageSequence* images) const;

    // The container leaves its parent (copies and assignments of every container layer).
    void leavePSChangeHandler() { itsParent = nullptr; }

    // Reports owner + "." + path through this level's listeners and parent (the handler delivery,
    // never an override): the one call of an owner's forwarding report.
    void reportPrefixed(const char* owner, const RWCString& path, const ReferencedImageSequence* images);

    // The child setters of information entities and IODs: the same pointer changes nothing;
    // otherwise the old child is deleted, the new one (null allowed) adopted, and the change
    // reported under `path`.
    template <class C> void replaceChild(C*& slot, C* child, const char* path) {
        if (slot == child)
            return;
        delete slot;
        slot = child;
        if (child)
            child->setPSChangeHandler(*this);
        PSChangeHandler::elementUpdated(path, nullptr);
    }

    // The create of owners: the new child (null allowed) goes into the empty slot and is adopted by
    // this owner. Reports nothing.
    template <class C> void adoptChild(C*& slot, C* child) {
        slot = child;
        if (child)
            child->setPSChangeHandler(*this);
    }

    // The save of owners: a child that is there saves itself into the data set.
    template <class C, class D> static void saveChild(const C* child, D& dataSet) {
        if (child)
            child->save(dataSet);
    }

    // The same for a child that is saved only when it holds something (isEmpty() is 0).
    template <class C, class D> static void saveChildUnlessEmpty(const C* child, D& dataSet) {
        if (child && !child->isEmpty())
            child->save(dataSet);
    }

    // Copies and assignments of owners: the current child is deleted and replaced by a copy of the
    // source's child (none when the source has none), adopted by this owner. Reports nothing.
    template <class C> void copyChild(C*& slot, const C* source) {
        C* copy = source ? new C(*source) : nullptr;
        delete slot;
        slot = copy;
        if (copy)
            copy->setPSChangeHandler(*this);
    }

private:
    static const RWCString itsEmptyString;

    PSChangeHandler* itsParent;
    ListenerRegistry itsRegistry;
};
