/*
 * Keeps window-level nodes in one dictionary shared by the process and counts their users. A table
 * first tries acquireWLLookupTable; on null it builds a node, hands it to
 * addAndAcquireWLLookupTable and uses the node that comes back, which may be another one, then
 * gives it up through releaseWLLookupTable. The counted methods call the plain ones while already
 * holding itsLock, so that lock has to stay re-entrant. The dictionary owns both the key copies
 * and the nodes, and removal frees the two together.
 */
#include "rastro/lut/QNLUTCache.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rw/RWTPtrHashDictionaryIterator.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/lut/QNLUTNode.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {

// Hashes the text of the key, so a caller's own RWCString finds the entry stored under an equal
// copy.
unsigned HashKey(const RWCString& key) { return key.hash(); }

std::atomic<QNLUTCache*> gCache{nullptr};
std::mutex gCacheCreation;

// Deletes the process-wide cache, and so every node, when the library is unloaded. A heap object rather
// than a static one, so that code running at unload after this finds a cache, made anew and empty.
struct CacheRelease {
    // The pointer is swapped to null before the delete, so a later getInstance cannot pick up the
    // dying cache.
    ~CacheRelease() { delete gCache.exchange(nullptr, std::memory_order_acq_rel); }
} gCacheRelease;

} // namespace

QNLUTCache* QNLUTCache::getInstance() {
    if (QNLUTCache* cache = gCache.load(std::memory_order_acquire))
        return cache;
    // The pointer is read again under the mutex because another thread may have made the cache
    // between the first check and the lock. The release store pairs with the acquire load above,
    // so a thread that sees the pointer also sees a fully constructed cache.
    std::lock_guard<std::mutex> hold(gCacheCreation);
    QNLUTCache* cache = gCache.load(std::memory_order_acquire);
    if (!cache) {
        cache = new QNLUTCache();
        gCache.store(cache, std::memory_order_release);
    }
    return cache;
}

void QNLUTCache::freeLUTCache() {
    // Reads the pointer directly instead of calling getInstance, so that freeing does not create a
    // cache just to empty it.
    if (QNLUTCache* cache = gCache.load(std::memory_order_acquire))
        cache->freeWLLookupTableHD();
}

QNLUTCache::QNLUTCache() : itsLock(2000), itsTables(&HashKey, kBuckets) { setClassName("QNLUTCache"); }

// Nodes go whatever their count, so pointers still held by users end with the cache.
QNLUTCache::~QNLUTCache() { freeAllWLLookupTableHD(); }

void QNLUTCache::destroy(RWCString* theKey, QNLUTNode* theNode) {
    delete theKey;
    delete theNode;
}

// The count is not raised, so after the return the pointer stays good only while the caller holds
// a count of its own or the lock.
QNLUTNode* QNLUTCache::getWLLookupTable(const RWCString& theKey) {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        return itsTables.findValue(&theKey);
    } catch (...) {
        logFatal("getWLLookupTable : Caught unhandled exception while getting the window level LUT from the cache.");
        throw;
    }
}

bool QNLUTCache::addWLLookupTable(QNLUTNode* theNode) {
    if (!theNode)
        return false;
    CriticalSectionWhileInScope hold(itsLock);
    try {
        QNLUTNode* previous = nullptr;
        if (RWCString* stored = itsTables.findKeyAndValue(&theNode->getKey(), previous)) {
            // One node per key: a node some table still uses stays, an unused one gives way.
            if (previous == theNode)
                return true;
            if (previous->getCount() > 0)
                return false;
            // The stored key object is reused and its value replaced, so no second key copy is
            // made. The old node is deleted after the swap, when the dictionary no longer points
            // to it.
            itsTables.insertKeyAndValue(stored, theNode);
            delete previous;
            return true;
        }
        // The copy is held by the unique_ptr until the insertion has succeeded; if that throws,
        // the key is freed here and the node stays with the caller.
        std::unique_ptr<RWCString> key(new RWCString(theNode->getKey()));
        itsTables.insertKeyAndValue(key.get(), theNode);
        key.release();
        return true;
    } catch (...) {
        logFatal("addWLLookupTable : Caught unhandled exception while adding the window level LUT to the cache.");
        throw;
    }
}

void QNLUTCache::removeWLLookupTable(const RWCString& theKey) {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        QNLUTNode* node = nullptr;
        RWCString* key = itsTables.removeKeyAndValue(&theKey, node);
        // theKey may be a reference into the node itself, as when releaseWLLookupTable calls, so
        // it must not be read after this.
        destroy(key, node);
    } catch (...) {
        logFatal("removeWLLookupTable : Caught unhandled exception while removing the window level LUT from the "
                 "cache.");
        throw;
    }
}

void QNLUTCache::freeWLLookupTableHD() {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        // Keys are gathered first and removed afterwards, because removing entries during the walk
        // would upset the iterator.
        std::vector<RWCString*> unused;
        unused.reserve(64);
        RWTPtrHashDictionaryIterator<RWCString, QNLUTNode> entry(itsTables);
        while (entry())
            if (entry.value()->getCount() <= 0)
                unused.push_back(entry.key());
        for (RWCString* key : unused) {
            QNLUTNode* node = nullptr;
            RWCString* stored = itsTables.removeKeyAndValue(key, node);
            destroy(stored, node);
        }
    } catch (...) {
        logFatal("freeWLLookupTableHD : Caught unhandled exception while releasing the window level from the cache.");
        throw;
    }
}

void QNLUTCache::freeAllWLLookupTableHD() {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        itsTables.clearAndDestroy();
    } catch (...) {
        logFatal("freeAllWLLookupTableHD : Caught unhandled exception while releasing all the window level from the "
                 "cache.");
        throw;
    }
}

void QNLUTCache::dumpWLLookupTableHD() {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        std::string text = "Cached window level lookup tables:Count " + std::to_string(itsTables.entries());
        RWTPtrHashDictionaryIterator<RWCString, QNLUTNode> entry(itsTables);
        for (int number = 0; entry(); ++number) {
            char head[16];
            std::snprintf(head, sizeof head, "\n%02d. ", number);
            text.append(head).append(entry.value()->toString().data());
        }
        QNLog::writeLine(QNR_LOG_INFO, text.c_str());
    } catch (...) {
        logFatal("dumpWLLookupTableHD : Caught unhandled exception while dumping the window level LUT from the cache.");
        throw;
    }
}

// Lookup and count change share one hold of the lock; otherwise a release on another thread could
// delete the node between them.
QNLUTNode* QNLUTCache::acquireWLLookupTable(const RWCString& theKey) {
    CriticalSectionWhileInScope hold(itsLock);
    QNLUTNode* node = getWLLookupTable(theKey);
    if (node)
        node->setCount(node->getCount() + 1);
    return node;
}

QNLUTNode* QNLUTCache::addAndAcquireWLLookupTable(QNLUTNode* theNode) {
    if (!theNode)
        return nullptr;
    CriticalSectionWhileInScope hold(itsLock);
    if (QNLUTNode* stored = acquireWLLookupTable(theNode->getKey())) {
        // Passing a node that is already stored just adds a user to it; deleting it here would
        // destroy the cached entry.
        if (stored != theNode)
            delete theNode;
        return stored;
    }
    theNode->setCount(1);
    try {
        // The answer can be ignored: the lookup above found no node under this key and the lock is
        // still held, so the refusal for a node in use cannot arise.
        addWLLookupTable(theNode);
    } catch (...) {
        delete theNode;
        throw;
    }
    return theNode;
}

void QNLUTCache::releaseWLLookupTable(QNLUTNode* theNode, bool theDeleteUnused) {
    if (!theNode)
        return;
    CriticalSectionWhileInScope hold(itsLock);
    // With two users the count goes from 2 to 1 and the node stays; the second release brings it
    // to 0 and, with theDeleteUnused, deletes it.
    theNode->setCount(theNode->getCount() - 1);
    if (theNode->getCount() > 0 || !theDeleteUnused)
        return;
    // Only the node stored under its key is removed with it; a node the cache does not hold is the
    // caller's last reference.
    if (getWLLookupTable(theNode->getKey()) == theNode)
        removeWLLookupTable(theNode->getKey());
    else
        delete theNode;
}

int QNLUTCache::getEntries() {
    CriticalSectionWhileInScope hold(itsLock);
    return static_cast<int>(itsTables.entries());
}
