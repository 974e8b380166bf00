/*
 * Maps icon names to heap-allocated nodes and keeps one process-wide instance of that map.
 * getInstance creates it under a mutex on first use, and a static object deletes it at unload.
 * Lookups, additions and removals take the instance's own lock, and log an exception before
 * passing it on. A node displaced by another of the same name moves to a side list, which
 * destroyAll empties together with the map.
 */
#include "rastro/drawing/QNIconCache.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/rw/RWTPtrHashDictionaryIterator.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/drawing/QNIconNode.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {

unsigned HashName(const RWCString& name) { return name.hash(); }

std::atomic<QNIconCache*> gCache{nullptr};
std::mutex gCacheCreation;

// Deletes the process-wide cache, and so every node and bitmap, when the library is unloaded. The cache is
// a heap object rather than a static one, so that code running at unload after this (the entry points'
// own unload step) finds a cache, made anew and empty, instead of a destroyed one.
struct CacheRelease {
    // The pointer is taken out before the delete, so a getInstance call made during the
    // destruction sees null and not a half-destroyed cache.
    ~CacheRelease() { delete gCache.exchange(nullptr, std::memory_order_acq_rel); }
} gCacheRelease;

} // namespace

QNIconCache* QNIconCache::getInstance() {
    // This acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the finished object.
    if (QNIconCache* cache = gCache.load(std::memory_order_acquire))
        return cache;
    std::lock_guard<std::mutex> hold(gCacheCreation);
    // Another thread may have built the cache while this one waited for the mutex; without this
    // second look both would create one.
    QNIconCache* cache = gCache.load(std::memory_order_acquire);
    if (!cache) {
        cache = new QNIconCache();
        gCache.store(cache, std::memory_order_release);
    }
    return cache;
}

QNIconCache::QNIconCache() : itsLock(2000), itsIcons(&HashName, 20) { setClassName("QNIconCache"); }

QNIconCache::~QNIconCache() { destroyAll(); }

// Takes no lock itself; freeOverlayIconHD calls it with the lock held. The replaced nodes need
// their own loop because the table no longer refers to them.
void QNIconCache::destroyAll() {
    itsIcons.clearAndDestroy();
    for (QNIconNode* node : itsReplaced)
        delete node;
    itsReplaced.clear();
}

QNIconNode* QNIconCache::getOverlayIcon(const RWCString& theName) {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        return itsIcons.findValue(&theName);
    } catch (...) {
        logFatal("getOverlayIcon : Caught unhandled exception while getting the overlay icon from the cache.");
        throw;
    }
}

void QNIconCache::addOverlayIcon(QNIconNode* theNode) {
    if (!theNode)
        return;
    CriticalSectionWhileInScope hold(itsLock);
    try {
        QNIconNode* previous = nullptr;
        if (RWCString* stored = itsIcons.findKeyAndValue(&theNode->getName(), previous)) {
            // Adding the same node again must change nothing: listed as replaced while still in
            // the table, it would be deleted twice by destroyAll.
            if (previous != theNode) {
                // Pushed before the table changes, so if the vector cannot grow, the old node is
                // still the one found under the name.
                itsReplaced.push_back(previous);
                itsIcons.insertKeyAndValue(stored, theNode);
            }
            return;
        }
        // The unique_ptr frees the key if the insertion throws; once the table holds the key,
        // release gives it up.
        std::unique_ptr<RWCString> key(new RWCString(theNode->getName()));
        itsIcons.insertKeyAndValue(key.get(), theNode);
        key.release();
    } catch (...) {
        logFatal("addOverlayIcon : Caught unhandled exception while adding the overlay icon to the cache.");
        throw;
    }
}

void QNIconCache::removeOverlayIcon(const RWCString& theName) {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        QNIconNode* node = nullptr;
        RWCString* key = itsIcons.removeKeyAndValue(&theName, node);
        delete key;
        delete node;
    } catch (...) {
        logFatal("removeOverlayIcon : Caught unhandled exception while removing the overlay icon from the cache.");
        throw;
    }
}

void QNIconCache::freeOverlayIconHD() {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        destroyAll();
    } catch (...) {
        logFatal("freeOverlayIconHD : Caught unhandled exception while releasing the overlay icon from the cache.");
        throw;
    }
}

void QNIconCache::dumpOverlayIconHD() {
    CriticalSectionWhileInScope hold(itsLock);
    try {
        std::string text = "Cached Overlay Icon:Count " + std::to_string(itsIcons.entries());
        RWTPtrHashDictionaryIterator<RWCString, QNIconNode> entry(itsIcons);
        for (int number = 1; entry(); ++number) {
            char head[32];
            // Numbers are padded to two digits, as in "01. Key = ", and simply grow wider from 100
            // on; 32 bytes hold the largest int.
            std::snprintf(head, sizeof head, "\n%02d. Key = ", number);
            text.append(head).append(entry.key()->data());
        }
        QNLog::writeLine(QNR_LOG_INFO, text.c_str());
    } catch (...) {
        logFatal("dumpOverlayIconHD : Caught unhandled exception while dumping the overlay icon from the cache.");
        throw;
    }
}

int QNIconCache::getCount() {
    CriticalSectionWhileInScope hold(itsLock);
    return static_cast<int>(itsIcons.entries());
}
