// Aligned allocation, work buffers and status texts.
#include "pixkern/Pixkern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Brings the typed allocators under one signature (width, height, step out) so the tests can loop
// over them. bytesPerPixel is channels times sample size, and the expected step is computed from
// it.
struct Allocator {
    const char* name;
    int bytesPerPixel;
    void* (*alloc)(int, int, int*);
};

// Lambdas without captures convert to plain function pointers, and the void* return type drops the
// sample type of each result.
const Allocator kAllocators[] = {
    {"8u_C1", 1, [](int w, int h, int* s) -> void* { return ippiMalloc_8u_C1(w, h, s); }},
    {"16u_C1", 2, [](int w, int h, int* s) -> void* { return ippiMalloc_16u_C1(w, h, s); }},
    {"16s_C1", 2, [](int w, int h, int* s) -> void* { return ippiMalloc_16s_C1(w, h, s); }},
    {"8u_C3", 3, [](int w, int h, int* s) -> void* { return ippiMalloc_8u_C3(w, h, s); }},
};

TEST(PixkernMemory, StepsAreRowsRoundedUpTo32AndBlocksAre64Aligned) {
    for (const Allocator& a : kAllocators) {
        // The widths sit on and beside multiples of 32 and 64, where a rounding mistake would
        // show.
        for (int width : {1, 2, 3, 7, 31, 32, 33, 63, 64, 65, 100, 511, 1023, 4096, 4097}) {
            int step = -1;
            void* p = a.alloc(width, 3, &step);
            ASSERT_NE(nullptr, p) << a.name << " width " << width;
            const int row = width * a.bytesPerPixel;
            // 33 pixels of 8u_C3 make a row of 99 bytes, and (99 + 31) / 32 * 32 gives 128; a row
            // of exactly 32 bytes stays 32.
            EXPECT_EQ((row + 31) / 32 * 32, step) << a.name << " width " << width;
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64) << a.name;
            std::memset(p, 0xAB, static_cast<size_t>(step) * 3); // the whole block is writable
            ippiFree(p);
        }
    }
}

TEST(PixkernMemory, SizesThatAreEmptyOverflowOrPassTheCapAnswerNull) {
    struct Case {
        int width, height;
    };
    // 46341 squared is 2,147,488,281, just above the largest int, so even at one byte per pixel
    // the product no longer fits.
    const Case cases[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {65535, 65535}, {0x7FFFFFFF, 0x7FFFFFFF},
                          {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}, {46341, 46341}};
    for (const Allocator& a : kAllocators)
        for (const Case& c : cases) {
            int step = 12345;
            void* p = a.alloc(c.width, c.height, &step);
            EXPECT_EQ(nullptr, p) << a.name << " " << c.width << "x" << c.height;
            EXPECT_EQ(12345, step) << "a failed allocation leaves the step alone";
            // ippiFree accepts the expected null. Should the check above fail, this still releases
            // the block.
            ippiFree(p);
        }
    // 65535 x 65535 x 3 bytes is beyond the cap even though each factor is a valid size.
    int step = 0;
    EXPECT_EQ(nullptr, ippiMalloc_8u_C3(65535, 65535, &step));
    // The size is fine here; the missing step pointer alone makes the allocation fail.
    EXPECT_EQ(nullptr, ippiMalloc_8u_C1(16, 16, nullptr));
}

TEST(PixkernMemory, WorkBuffers) {
    for (int length : {1, 7, 64, 65, 100000}) {
        void* p = ippMalloc(length);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
        std::memset(p, 1, static_cast<size_t>(length));
        ippFree(p);
    }
    EXPECT_EQ(nullptr, ippMalloc(0));
    EXPECT_EQ(nullptr, ippMalloc(-1));
    ippFree(nullptr);
    ippiFree(nullptr);
}

TEST(PixkernMemory, ReleasedLargeBlocksAreHandedOutAgain) {
    int step = 0;
    uint8_t* a = ippiMalloc_8u_C1(4096, 1024, &step); // 4 MiB
    ASSERT_NE(nullptr, a);
    std::memset(a, 1, static_cast<size_t>(step) * 1024);
    ippiFree(a);
    // A request of about the same size reuses the block; one of less than four fifths of it does not.
    uint16_t* b = ippiMalloc_16u_C1(2048, 1000, &step);
    // 2048 x 2 bytes x 1000 rows is 4,096,000 bytes against the 4,194,304 kept, about 98 per cent,
    // so the same address returns. a has been released and is compared as an address, not read.
    EXPECT_EQ(static_cast<void*>(a), static_cast<void*>(b));
    std::memset(b, 2, static_cast<size_t>(step) * 1000);
    ippiFree(b);
    void* c = ippMalloc(2 << 20);
    // 2 MiB is half of the kept block, below the four fifths needed for reuse.
    EXPECT_NE(static_cast<void*>(a), c);
    ippFree(c);
    void* d = ippMalloc(4 << 20);
    EXPECT_EQ(static_cast<void*>(a), d) << "work buffers share the cache";
    ippFree(d);
}

TEST(PixkernMemory, ConcurrentAllocationFromSeveralThreads) {
    // Renderers may run on several Java threads; the cache is shared and locked.
    std::vector<std::thread> threads;
    // Sized before the threads start, with one slot per thread, so each thread writes its own
    // element without a lock. The slots are read after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 100; ++i) {
                int step = 0;
                // Heights range from 300 to 799 and vary by thread and round, so blocks of unequal
                // size are released and requested side by side.
                const int height = 300 + (i * 37 + t * 11) % 500;
                uint8_t* p = ippiMalloc_8u_C1(4096, height, &step);
                if (p == nullptr) {
                    ++failures[t];
                    continue;
                }
                std::memset(p, t, static_cast<size_t>(step) * height);
                // Each thread fills its block with its own number. A different number here would
                // mean two threads held the same memory at once; each mismatch adds 1.
                for (int y = 0; y < height; y += 97)
                    failures[t] += p[static_cast<size_t>(y) * step + 5] != t;
                ippiFree(p);
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(std::vector<int>(4, 0), failures);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(PixkernMemoryDeathTest, WritingIntoAReleasedCachedBlockIsCaught) {
    // A kept block is poisoned while it waits in the cache.
    EXPECT_DEATH(
        {
            int step = 0;
            uint8_t* p = ippiMalloc_8u_C1(2048, 1024, &step);
            ippiFree(p);
            p[100] = 1;
        },
        "use-after-poison");
}
#endif

TEST(PixkernStatus, EveryCodeHasItsOwnText) {
    std::set<std::string> texts;
    // Relies on the codes from PIX_ERR_NORM up to PIX_OK having no gap, since a number without a
    // text would answer "Unknown status". A code added below PIX_ERR_NORM needs a new start for
    // this loop.
    for (int code = PIX_ERR_NORM; code <= PIX_OK; ++code) {
        const char* t = ippGetStatusString(code);
        ASSERT_NE(nullptr, t);
        EXPECT_STRNE("Unknown status", t) << code;
        EXPECT_TRUE(texts.insert(t).second) << "duplicate text for " << code << ": " << t;
    }
    EXPECT_STREQ("No error", ippGetStatusString(PIX_OK));
    EXPECT_STREQ("Null pointer", ippGetStatusString(PIX_ERR_NULL_PTR));
    EXPECT_STREQ("Unknown status", ippGetStatusString(1));
    EXPECT_STREQ("Unknown status", ippGetStatusString(-1000));
}

} // namespace
