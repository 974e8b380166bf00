#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "rastro/base/QNObject.h"
#include "tagcore/foundation/CriticalSection.h"

class QNLUTNode;

// The process-wide cache of window-level tables: one dictionary from the text key that names all of a
// table's parameters to its node, so that a renderer asking for a window that any renderer already uses
// gets the existing table. Nodes are shared by reference count; a node whose count falls to 0 as its last
// user releases it is deleted at once, and nodes left at 0 otherwise stay until freeLUTCache (a study
// removed, the library unloaded).
//
// Every operation takes the cache's lock (re-entrant) for its whole duration, and so does every change of
// a node's count: two renderers on two threads that share a node never both see it reach 0.
class QNLUTCache : public QNObject {
public:
    static constexpr int kBuckets = 20;

    // The process-wide cache, made on first use (and made anew, empty, when asked for after the library's
    // unload has freed it).
    static QNLUTCache* getInstance();
    // Frees the nodes that no table uses, when the process cache exists (Java's study-removed call and the
    // library's unload).
    static void freeLUTCache();

    QNLUTCache();
    QNLUTCache(const QNLUTCache&) = delete;
    QNLUTCache& operator=(const QNLUTCache&) = delete;
    ~QNLUTCache() override;

    // The node stored under the key, or null.
    QNLUTNode* getWLLookupTable(const RWCString& theKey);
    // Stores the node (which the cache then owns) under a copy of its key and answers true. A node stored
    // before under the same key gives way and is deleted when no table uses it; while one does, the new
    // node is not stored and false leaves it with the caller. A null node is ignored (false).
    bool addWLLookupTable(QNLUTNode* theNode);
    // Removes the key's entry and deletes its node.
    void removeWLLookupTable(const RWCString& theKey);
    // Removes and deletes every node whose count is 0 or less; nodes in use stay.
    void freeWLLookupTableHD();
    // Removes and deletes every node.
    void freeAllWLLookupTableHD();
    // Logs at information level "Cached window level lookup tables:Count <n>" and one "\n<nn>. <node>" per
    // entry, numbered from 0.
    void dumpWLLookupTableHD();

    // The counted forms a window-level table uses, each one step under the lock:
    // the key's node with its count raised by one, or null;
    QNLUTNode* acquireWLLookupTable(const RWCString& theKey);
    // the new node stored with count 1 and answered, or, when another table stored a node under the same
    // key meanwhile, that node with its count raised and the new one deleted;
    QNLUTNode* addAndAcquireWLLookupTable(QNLUTNode* theNode);
    // the node's count lowered by one; at 0 or below, with theDeleteUnused, the node is removed and
    // deleted (without, it stays for freeWLLookupTableHD).
    void releaseWLLookupTable(QNLUTNode* theNode, bool theDeleteUnused);

    int getEntries();

private:
    void destroy(RWCString* theKey, QNLUTNode* theNode);

    CriticalSection itsLock;
    RWTPtrHashDictionary<RWCString, QNLUTNode> itsTables;
};
