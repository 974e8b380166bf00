#pragma once

#include "platform/rw/RWTPtrSortedVector.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/LFStreamFileID.h"

// The files on which streams of this process hold locks, sorted by identity and found by binary search.
// The table owns its entries and deletes them when destroyed. Two tables never share entries, so a table
// is neither copied nor assigned.
class TAGCORE_API LFStreamLockTable : public RWTPtrSortedVector<LFStreamFileID> {
public:
    explicit LFStreamLockTable(size_t capacity = 64);
    LFStreamLockTable(const LFStreamLockTable&) = delete;
    LFStreamLockTable& operator=(const LFStreamLockTable&) = delete;
    ~LFStreamLockTable();
};
