/*
 * Passes the capacity to the base and deletes the entries on destruction.
 */
#include "tagcore/io/LFStreamLockTable.h"

LFStreamLockTable::LFStreamLockTable(size_t capacity) : RWTPtrSortedVector<LFStreamFileID>(capacity) {}

LFStreamLockTable::~LFStreamLockTable() { clearAndDestroy(); }
