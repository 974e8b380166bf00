/*
 * Delivers change reports through a chain of handlers: each one tells its own concerned listeners
 * and then passes the report to its parent. Registrations sit in a vector sorted by listener
 * address, and a hash index keyed by image and frame is kept in step with it by the registry's add
 * and remove paths. Selection walks the sorted vector, which yields each listener once and in
 * address order. Nothing here takes a lock, and delivery runs on the caller's stack.
 */
#include "modulon/framework/PSChangeHandler.h"

#include "modulon/framework/ReferencedImageSequence.h"

#include <cstdint>
#include <functional>
#include <memory>

const RWCString PSChangeHandler::itsEmptyString;
const RWCString PSChangeHandler::ListenerRegistry::itsEmptyString;

namespace {

constexpr size_t kRegistryCapacity = 64;
constexpr size_t kIndexBuckets = 64;

// Calls `report` on each listener of the snapshot taken before the first call, so listeners may
// register or leave while they are being told.
template <class Report>
void tellEach(const RWTPtrSlist<PSChangeListener>& snapshot, Report report) {
    // A listener that leaves during the round is still called from the snapshot, so it has to stay
    // alive until the round ends.
    for (PSChangeListener* listener : snapshot)
        report(*listener);
}

}  // namespace

// ---- RegisteredListener, ListenerAddressLess ----

bool PSChangeHandler::RegisteredListener::operator<(const RegisteredListener& other) const {
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise. The key is left out on purpose: registrations of one listener compare
    // equal and therefore stay adjacent.
    return std::less<const PSChangeListener*>()(itsListener, other.itsListener);
}

unsigned PSChangeHandler::RegisteredListener::hash() const {
    // The cast may drop the upper address bits. Equal listeners still hash alike, and different
    // ones may collide.
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(itsListener));
}

bool PSChangeHandler::ListenerAddressLess::operator()(const PSChangeListener& a, const PSChangeListener& b) const {
    return std::less<const PSChangeListener*>()(&a, &b);
}

// ---- ListenerByImageFrameIndex ----

PSChangeHandler::ListenerRegistry::ListenerByImageFrameIndex::ListenerByImageFrameIndex(size_t buckets)
    : itsDictionary(&ListenerByImageFrameIndex::getKeyHash, buckets ? buckets : 2) {}

// The dictionary holds plain pointers, so its keys and lists must be deleted explicitly. The
// listeners inside the lists are not owned and stay untouched.
PSChangeHandler::ListenerRegistry::ListenerByImageFrameIndex::~ListenerByImageFrameIndex() {
    itsDictionary.clearAndDestroy();
}

unsigned PSChangeHandler::ListenerRegistry::ListenerByImageFrameIndex::getKeyHash(const ImgFrmKey& key) {
    return key.hash();
}

void PSChangeHandler::ListenerRegistry::ListenerByImageFrameIndex::addListener(RegisteredListener* registration) {
    const ImgFrmKey& key = registration->getImageFrameKey();
    if (PSChangeListenerList* list = itsDictionary.findValue(&key)) {
        list->insert(registration->getPSChangeListener());
        return;
    }
    // The list and the key copy stay in smart pointers until the dictionary has taken them, so an
    // exception on the way leaks neither. The key is copied because the registration may be
    // deleted while other listeners still use this entry.
    auto list = std::make_unique<PSChangeListenerList>();
    auto storedKey = std::make_unique<ImgFrmKey>(key);
    size_t buckets = itsDictionary.buckets();
    // Grows at three quarters full, before the insert. With 64 buckets the limit is (192 + 3) / 4
    // = 48, so the 49th key first resizes the table to 130.
    if (itsDictionary.entries() >= (3 * buckets + 3) / 4)
        itsDictionary.resize(2 * buckets + 2);
    list->insert(registration->getPSChangeListener());
    itsDictionary.insertKeyAndValue(storedKey.get(), list.get());
    storedKey.release();
    list.release();
}

void PSChangeHandler::ListenerRegistry::ListenerByImageFrameIndex::removeListener(RegisteredListener* registration) {
    const ImgFrmKey& key = registration->getImageFrameKey();
    PSChangeListenerList* list = itsDictionary.findValue(&key);
    if (!list)
        return;
    list->removeReference(registration->getPSChangeListener());
    // An entry goes away with its last listener, so a key that is found has at least one listener.
    if (list->isEmpty()) {
        PSChangeListenerList* value = nullptr;
        // The lookup key belongs to the registration and stays valid here. What gets deleted is
        // the dictionary's own copy, which the removal hands back, followed by the list returned
        // through value.
        delete itsDictionary.removeKeyAndValue(&key, value);
        delete value;
    }
}

// ---- ListenerRegistry ----

PSChangeHandler::ListenerRegistry::ListenerRegistry(size_t capacity)
    : itsRegistrations(capacity), itsIndex(kIndexBuckets) {}

// The index is destroyed after this body runs. That order is harmless because it holds its own key
// copies and listener pointers, never pointers to registrations.
PSChangeHandler::ListenerRegistry::~ListenerRegistry() { itsRegistrations.clearAndDestroy(); }

size_t PSChangeHandler::ListenerRegistry::indexOf(const PSChangeListener* listener) const {
    // Only the listener address takes part in the comparison, so the probe's key can be anything.
    // The const_cast is needed for the constructor alone; the listener is not modified.
    RegisteredListener probe(const_cast<PSChangeListener*>(listener), ImgFrmKey());
    return itsRegistrations.lowerBound(&probe);
}

// Two registrations of one listener overlap when some frame would match both. The search starts at
// the listener's first registration and stops where its adjacent run ends.
bool PSChangeHandler::ListenerRegistry::isOverlappingListenerRegistered(RegisteredListener* registration) const {
    PSChangeListener* listener = registration->getPSChangeListener();
    size_t i = indexOf(listener);
    size_t n = itsRegistrations.entries();
    if (i >= n || itsRegistrations(i)->getPSChangeListener() != listener)
        return false;
    const ImgFrmKey& wanted = registration->getImageFrameKey();
    // The listener has at least one registration at this point, and an every-image request
    // overlaps whatever that is.
    if (wanted.isAnyImageKey())
        return true;
    for (; i < n && itsRegistrations(i)->getPSChangeListener() == listener; ++i) {
        const ImgFrmKey& held = itsRegistrations(i)->getImageFrameKey();
        if (held.isAnyImageKey())
            return true;
        // If frame 3 of an image is held, a request for frame 4 passes, but one for frame 3 or for
        // every frame overlaps. A listener that wants to widen its registration must therefore
        // remove the narrower one first.
        if (held.isSameImage(wanted) && (held.isAnyFrameKey() || wanted.isAnyFrameKey() || held == wanted))
            return true;
    }
    return false;
}

void PSChangeHandler::ListenerRegistry::add(RegisteredListener* registration) {
    // Takes ownership at once, so a refused or failed registration is deleted on the way out.
    std::unique_ptr<RegisteredListener> owned(registration);
    if (isOverlappingListenerRegistered(registration))
        return;
    // The position is kept so that the insert can be undone. The vector and the index must both
    // hold the registration or neither, and if indexing throws, the vector entry is taken out
    // before the exception travels on.
    size_t at = itsRegistrations.insert(registration);
    try {
        itsIndex.addListener(registration);
    } catch (...) {
        itsRegistrations.removeAt(at);
        throw;
    }
    owned.release();
}

void PSChangeHandler::ListenerRegistry::addListener(PSChangeListener& listener, const RWCString& sopInstanceUID) {
    add(new RegisteredListener(&listener, ImgFrmKey(sopInstanceUID)));
}

void PSChangeHandler::ListenerRegistry::addListener(PSChangeListener& listener, const RWCString& sopInstanceUID,
                                                     int frameNumber) {
    add(new RegisteredListener(&listener, ImgFrmKey(sopInstanceUID, frameNumber)));
}

// Removes those registrations of the listener whose key satisfies match. After a removal the next
// entry slides into position i, so i advances only past entries that are kept.
template <class Match>
void PSChangeHandler::ListenerRegistry::removeMatching(const PSChangeListener* listener, Match match) {
    size_t i = indexOf(listener);
    while (i < itsRegistrations.entries() && itsRegistrations(i)->getPSChangeListener() == listener) {
        RegisteredListener* registration = itsRegistrations(i);
        if (!match(registration->getImageFrameKey())) {
            ++i;
            continue;
        }
        // The index needs the registration's key to find its entry, so this must come before the
        // delete.
        itsIndex.removeListener(registration);
        itsRegistrations.removeAt(i);
        delete registration;
    }
}

void PSChangeHandler::ListenerRegistry::removeListener(PSChangeListener* listener) {
    removeMatching(listener, [](const ImgFrmKey&) { return true; });
}

void PSChangeHandler::ListenerRegistry::removeListener(PSChangeListener* listener, const RWCString& sopInstanceUID) {
    // An empty UID stands for every image, so all of the listener's registrations go, including
    // those for single images or frames.
    if (sopInstanceUID.isNull()) {
        removeListener(listener);
        return;
    }
    ImgFrmKey image(sopInstanceUID);
    // Takes out the every-frame registration as well as single-frame ones of this image. An
    // every-image registration has an empty UID, does not match and stays.
    removeMatching(listener, [&](const ImgFrmKey& key) { return key.isSameImage(image); });
}

void PSChangeHandler::ListenerRegistry::removeListener(PSChangeListener* listener, const RWCString& sopInstanceUID,
                                                        int frameNumber) {
    if (sopInstanceUID.isNull()) {
        removeListener(listener);
        return;
    }
    ImgFrmKey frame(sopInstanceUID, frameNumber);
    // Only the exact key matches. Removing frame 3 from a listener registered for every frame of
    // the image changes nothing, since a registration is not split.
    removeMatching(listener, [&](const ImgFrmKey& key) { return key == frame; });
}

void PSChangeHandler::ListenerRegistry::getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out) const {
    getPSChangeListeners(out, nullptr);
}

void PSChangeHandler::ListenerRegistry::getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out,
                                                              const ReferencedImageSequence* images) const {
    out.clear();
    PSChangeListener* last = nullptr;
    for (RegisteredListener* registration : itsRegistrations) {
        PSChangeListener* listener = registration->getPSChangeListener();
        // Registrations of one listener are adjacent, so comparing with the last one appended is
        // enough to avoid duplicates. A registration that fails the image test does not set last,
        // so the listener's next one still gets its chance.
        if (listener == last)
            continue;
        if (images && !images->references(registration->getImageFrameKey()))
            continue;
        out.append(listener);
        last = listener;
    }
}

// ---- PSChangeHandler ----

PSChangeHandler::PSChangeHandler() : itsParent(nullptr), itsRegistry(kRegistryCapacity) {}

// The copy reports to the same parent but begins with an empty registry, so no listener hears from
// an object it did not register with.
PSChangeHandler::PSChangeHandler(const PSChangeHandler& other)
    : itsParent(other.itsParent), itsRegistry(kRegistryCapacity) {}

PSChangeHandler& PSChangeHandler::operator=(const PSChangeHandler& other) {
    if (this != &other)
        itsParent = other.itsParent;
    return *this;
}

PSChangeHandler::~PSChangeHandler() = default;

void PSChangeHandler::sequenceItemAdded(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                        const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    tellEach(concerned, [&](PSChangeListener& l) { l.sequenceItemAdded(name, sequence, item, images); });
    // The parent is called virtually, so an owner that overrides the report can rewrite it before
    // passing it on. A listener registered with both this handler and the parent can hear the same
    // change twice. The parent chain must not form a loop, or the report would never end.
    if (itsParent)
        itsParent->sequenceItemAdded(name, sequence, item, images);
}

void PSChangeHandler::sequenceItemRemoved(const RWCString& name, const SequenceBase* sequence,
                                          const SequenceItem* item, const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    tellEach(concerned, [&](PSChangeListener& l) { l.sequenceItemRemoved(name, sequence, item, images); });
    if (itsParent)
        itsParent->sequenceItemRemoved(name, sequence, item, images);
}

void PSChangeHandler::sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence,
                                          const SequenceItem* item, const RWCString& elementPath,
                                          const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    tellEach(concerned,
             [&](PSChangeListener& l) { l.sequenceItemUpdated(name, sequence, item, elementPath, images); });
    // Both the sequence name and the element path travel up unchanged from this level; only an
    // override further up can alter them.
    if (itsParent)
        itsParent->sequenceItemUpdated(name, sequence, item, elementPath, images);
}

void PSChangeHandler::sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                              const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    tellEach(concerned, [&](PSChangeListener& l) { l.sequenceAllItemsRemoved(name, sequence, images); });
    if (itsParent)
        itsParent->sequenceAllItemsRemoved(name, sequence, images);
}

void PSChangeHandler::sequenceAllItemsAdded(const RWCString& name, const SequenceBase* sequence,
                                            const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    tellEach(concerned, [&](PSChangeListener& l) { l.sequenceAllItemsAdded(name, sequence, images); });
    if (itsParent)
        itsParent->sequenceAllItemsAdded(name, sequence, images);
}

void PSChangeHandler::elementUpdated(const RWCString& path, const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    // The list of concerned listeners is complete before the first call, so changes to the
    // registry made by a listener take effect from the next report.
    tellEach(concerned, [&](PSChangeListener& l) { l.elementUpdated(path, images); });
    if (itsParent)
        itsParent->elementUpdated(path, images);
}

RWCString PSChangeHandler::toString(int) const { return "Unspecialized PSChangeHandler"; }

void PSChangeHandler::addListener(PSChangeListener& listener, const RWCString& sopInstanceUID) {
    itsRegistry.addListener(listener, sopInstanceUID);
}

void PSChangeHandler::addListener(PSChangeListener& listener, const RWCString& sopInstanceUID, int frameNumber) {
    itsRegistry.addListener(listener, sopInstanceUID, frameNumber);
}

void PSChangeHandler::removeListener(PSChangeListener& listener) { itsRegistry.removeListener(&listener); }

void PSChangeHandler::removeListener(PSChangeListener& listener, const RWCString& sopInstanceUID) {
    itsRegistry.removeListener(&listener, sopInstanceUID);
}

void PSChangeHandler::removeListener(PSChangeListener& listener, const RWCString& sopInstanceUID, int frameNumber) {
    itsRegistry.removeListener(&listener, sopInstanceUID, frameNumber);
}

void PSChangeHandler::getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out) const {
    itsRegistry.getPSChangeListeners(out);
}

void PSChangeHandler::getPSChangeListeners(RWTPtrSlist<PSChangeListener>& out,
                                           const ReferencedImageSequence* images) const {
    itsRegistry.getPSChangeListeners(out, images);
}

void PSChangeHandler::reportPrefixed(const char* owner, const RWCString& path,
                                     const ReferencedImageSequence* images) {
    RWCString full(owner);
    // One reservation covers the owner, the dot and the path. For example, "Owner" and
    // "Part.SizeElement" become "Owner.Part.SizeElement".
    full.reserve(full.length() + 1 + path.length());
    full += '.';
    full += path;
    // The qualified call skips overrides. An override that forwards through this method would
    // otherwise call itself without end. The parent is still reached virtually from there, so each
    // owner on the way up can add its own prefix.
    PSChangeHandler::elementUpdated(full, images);
}
