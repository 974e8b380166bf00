#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// Where element values get their memory. The default takes blocks from the process heap; another
// allocator can give one element (pixel data) its own.
class TAGCORE_API MemoryAllocater {
public:
    MemoryAllocater() = default;
    MemoryAllocater(const MemoryAllocater&) {}
    MemoryAllocater& operator=(const MemoryAllocater&) { return *this; }
    virtual ~MemoryAllocater();

    // A block of size bytes; throws BadAllocException for that size when there is no memory.
    virtual void* Allocate(unsigned int size);
    // Returns a block that Allocate gave; null is allowed.
    virtual void Free(void* block);
};
