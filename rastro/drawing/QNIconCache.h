#pragma once

#include <vector>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "rastro/base/QNObject.h"
#include "tagcore/foundation/CriticalSection.h"

class QNIconNode;

// The process-wide cache of the icon bitmaps that the viewer's annotations name, so that each is built
// once. It owns its nodes (and so their bitmaps), which icon annotations show as shared bitmaps. Every
// operation takes the cache's lock; the cache is made on first use and frees everything when the library
// is unloaded.
//
// A node replaced by one of the same name stays alive (icon annotations may still show its bitmap, and the
// caller that looked it up may still hold it) until the cache is freed.
class QNIconCache : public QNObject {
public:
    // The process-wide cache, made on first use (and made anew, empty, when asked for after the library's
    // unload has freed it).
    static QNIconCache* getInstance();

    QNIconCache();
    QNIconCache(const QNIconCache&) = delete;
    QNIconCache& operator=(const QNIconCache&) = delete;
    ~QNIconCache() override;

    // The node of the name (exact case), or null.
    QNIconNode* getOverlayIcon(const RWCString& theName);
    // Takes the node over under a copy of its name; null is ignored.
    void addOverlayIcon(QNIconNode* theNode);
    // Removes the name's node and deletes it.
    void removeOverlayIcon(const RWCString& theName);
    // Removes and deletes every node.
    void freeOverlayIconHD();
    // Logs at information level "Cached Overlay Icon:Count <n>" and one "\n<nn>. Key = <name>" per entry.
    void dumpOverlayIconHD();
    int getCount();

private:
    void destroyAll();

    CriticalSection itsLock;
    RWTPtrHashDictionary<RWCString, QNIconNode> itsIcons;
    std::vector<QNIconNode*> itsReplaced;
};
