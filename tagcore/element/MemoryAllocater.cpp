#include "tagcore/element/MemoryAllocater.h"

#include <cstdlib>
#include <new>

#include "tagcore/foundation/BadAllocException.h"

MemoryAllocater::~MemoryAllocater() = default;

void* MemoryAllocater::Allocate(unsigned int size) {
    void* block;
    try {
        block = std::malloc(size ? size : 1);
    } catch (const BadAllocException&) {
        throw;
    } catch (...) {
        throw BadAllocException(size);
    }
    if (!block)
        throw BadAllocException(size);
    return block;
}

void MemoryAllocater::Free(void* block) { std::free(block); }
