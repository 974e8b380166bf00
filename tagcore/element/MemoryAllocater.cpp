#include "tagcore/element/MemoryAllocater.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "tagcore/foundation/BadAllocException.h"

namespace {

// Values of several megabytes (pixel data, above all) are placed on 2 MiB boundaries and the kernel is asked
// to back them with huge pages: filling a 40 MB value then takes some twenty page faults instead of ten
// thousand, which on a virtual machine is most of the time a large load spends. A block that cannot be had
// so is taken from the heap as usual; both kinds go back with free().
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeValue = 4 * kHugePage;

void* HugeBlock(std::size_t size) {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block)
        (void)madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

} // namespace

MemoryAllocater::~MemoryAllocater() = default;

void* MemoryAllocater::Allocate(unsigned int size) {
    void* block = nullptr;
    try {
        if (size >= kHugeValue)
            block = HugeBlock(size);
        if (!block)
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
