// Aligned image and work-buffer allocation.
//
// The renderer makes new full-size images at every render step and frees them soon after. Memory the
// process has not touched yet costs a page fault per 4 KiB page on first write, which for a 42 MB image is
// thousands of faults, so large blocks are (1) asked for with transparent huge pages and (2) kept in a
// small cache when released, to be handed out again for a request of about the same size. The cache is
// bounded in blocks, bytes and age, and locked, since renderers may run on several Java threads.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define PIXKERN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXKERN_ASAN 1
#endif
#endif
#if defined(PIXKERN_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace pixkern {

namespace {

constexpr size_t kBaseAlignment = 64;
constexpr int64_t kStepAlignment = 32;
constexpr size_t kLargeBlock = size_t{1} << 20; // kept in the cache when released
constexpr size_t kHugeBlock = size_t{4} << 20;  // asked for with huge pages
constexpr size_t kHugePage = size_t{2} << 20;
constexpr int kCacheSlots = 8;
constexpr size_t kCacheBytes = size_t{256} << 20;
constexpr auto kCacheAge = std::chrono::seconds(30);

using Clock = std::chrono::steady_clock;

struct Cached {
    void* block;
    size_t capacity;
    Clock::time_point since;
};

void poison(void* block, size_t capacity) {
#if defined(PIXKERN_ASAN)
    ASAN_POISON_MEMORY_REGION(block, capacity);
#else
    (void)block, (void)capacity;
#endif
}

void unpoison(void* block, size_t capacity) {
#if defined(PIXKERN_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, capacity);
#else
    (void)block, (void)capacity;
#endif
}

// Released large blocks, oldest first.
class BlockCache {
public:
    // A cached block of at least `need` bytes wasting at most a quarter of it, or null.
    void* take(size_t need, size_t& capacity) {
        std::lock_guard<std::mutex> lock(itsMutex);
        expire(Clock::now());
        int best = -1;
        for (int i = 0; i < itsCount; ++i)
            if (itsSlots[i].capacity >= need && itsSlots[i].capacity - need <= need / 4 &&
                (best < 0 || itsSlots[i].capacity < itsSlots[best].capacity))
                best = i;
        if (best < 0)
            return nullptr;
        void* block = itsSlots[best].block;
        capacity = itsSlots[best].capacity;
        removeAt(best);
        unpoison(block, capacity);
        return block;
    }

    // Keeps a released block, making room by releasing the oldest; false when it cannot be kept.
    bool keep(void* block, size_t capacity) {
        if (capacity > kCacheBytes)
            return false;
        std::lock_guard<std::mutex> lock(itsMutex);
        const Clock::time_point now = Clock::now();
        expire(now);
        while (itsCount == kCacheSlots || itsBytes + capacity > kCacheBytes) {
            std::free(itsSlots[0].block);
            removeAt(0);
        }
        poison(block, capacity);
        itsSlots[itsCount++] = {block, capacity, now};
        itsBytes += capacity;
        return true;
    }

private:
    void removeAt(int i) {
        itsBytes -= itsSlots[i].capacity;
        for (int k = i + 1; k < itsCount; ++k)
            itsSlots[k - 1] = itsSlots[k];
        --itsCount;
    }

    // Blocks unused for a while go back to the system.
    void expire(Clock::time_point now) {
        while (itsCount > 0 && now - itsSlots[0].since > kCacheAge) {
            std::free(itsSlots[0].block);
            removeAt(0);
        }
    }

    std::mutex itsMutex;
    Cached itsSlots[kCacheSlots] = {};
    int itsCount = 0;
    size_t itsBytes = 0;
};

// Never destroyed: images may be released by other objects' destructors at exit.
BlockCache& cache() {
    static BlockCache* c = new BlockCache;
    return *c;
}

// An image block of height rows of rowBytes each, rows padded to a multiple of 32 bytes.
void* allocImage(int width, int height, int64_t bytesPerPixel, int* pStepBytes) {
    if (width <= 0 || height <= 0 || pStepBytes == nullptr)
        return nullptr;
    const int64_t row = static_cast<int64_t>(width) * bytesPerPixel;
    const int64_t step = (row + kStepAlignment - 1) / kStepAlignment * kStepAlignment;
    // step <= 3 * 2^31 and height < 2^31: the product fits in 64 bits.
    if (step > PIX_MAX_ALLOC_BYTES || step * height > PIX_MAX_ALLOC_BYTES)
        return nullptr;
    void* p = allocWork(static_cast<size_t>(step * height));
    if (p != nullptr)
        *pStepBytes = static_cast<int>(step);
    return p;
}

} // namespace

// A block's capacity is what the heap says it holds (at least what was asked for), so blocks need no
// header and an image of exactly 20 MiB fills exactly ten huge pages.
void* allocWork(size_t bytes) {
    if (bytes == 0 || bytes > static_cast<size_t>(PIX_MAX_ALLOC_BYTES))
        return nullptr;
    if (bytes >= kLargeBlock) {
        size_t capacity = 0;
        if (void* block = cache().take(bytes, capacity))
            return block;
    }
    if (bytes >= kHugeBlock) {
        const size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* block = nullptr;
        if (posix_memalign(&block, kHugePage, capacity) != 0)
            return nullptr;
        madvise(block, capacity, MADV_HUGEPAGE); // advice only: failure changes nothing
        return block;
    }
    return std::aligned_alloc(kBaseAlignment, (bytes + kBaseAlignment - 1) / kBaseAlignment * kBaseAlignment);
}

void freeWork(void* p) {
    if (p == nullptr)
        return;
    const size_t capacity = malloc_usable_size(p);
    if (capacity < kLargeBlock || !cache().keep(p, capacity))
        std::free(p);
}

} // namespace pixkern

extern "C" {

uint8_t* ippiMalloc_8u_C1(int width, int height, int* pStepBytes) {
    return static_cast<uint8_t*>(pixkern::allocImage(width, height, 1, pStepBytes));
}

uint16_t* ippiMalloc_16u_C1(int width, int height, int* pStepBytes) {
    return static_cast<uint16_t*>(pixkern::allocImage(width, height, 2, pStepBytes));
}

int16_t* ippiMalloc_16s_C1(int width, int height, int* pStepBytes) {
    return static_cast<int16_t*>(pixkern::allocImage(width, height, 2, pStepBytes));
}

uint8_t* ippiMalloc_8u_C3(int width, int height, int* pStepBytes) {
    return static_cast<uint8_t*>(pixkern::allocImage(width, height, 3, pStepBytes));
}

void ippiFree(void* ptr) { pixkern::freeWork(ptr); }

void* ippMalloc(int length) {
    if (length <= 0)
        return nullptr;
    return pixkern::allocWork(static_cast<size_t>(length));
}

void ippFree(void* ptr) { pixkern::freeWork(ptr); }

} // extern "C"
