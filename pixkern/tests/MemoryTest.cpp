// Aligned allocation, work buffers and status texts.
#include "pixkern/Pixkern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

struct Allocator {
    const char* name;
    int bytesPerPixel;
    void* (*alloc)(int, int, int*);
};

const Allocator kAllocators[] = {
    {"8u_C1", 1, [](int w, int h, int* s) -> void* { return ippiMalloc_8u_C1(w, h, s); }},
    {"16u_C1", 2, [](int w, int h, int* s) -> void* { return ippiMalloc_16u_C1(w, h, s); }},
    {"16s_C1", 2, [](int w, int h, int* s) -> void* { return ippiMalloc_16s_C1(w, h, s); }},
    {"8u_C3", 3, [](int w, int h, int* s) -> void* { return ippiMalloc_8u_C3(w, h, s); }},
};

TEST(PixkernMemory, StepsAreRowsRoundedUpTo32AndBlocksAre64Aligned) {
    for (const Allocator& a : kAllocators) {
        for (int width : {1, 2, 3, 7, 31, 32, 33, 63, 64, 65, 100, 511, 1023, 4096, 4097}) {
            int step = -1;
            void* p = a.alloc(width, 3, &step);
            ASSERT_NE(nullptr, p) << a.name << " width " << width;
            const int row = width * a.bytesPerPixel;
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
    const Case cases[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {65535, 65535}, {0x7FFFFFFF, 0x7FFFFFFF},
                          {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}, {46341, 46341}};
    for (const Allocator& a : kAllocators)
        for (const Case& c : cases) {
            int step = 12345;
            void* p = a.alloc(c.width, c.height, &step);
            EXPECT_EQ(nullptr, p) << a.name << " " << c.width << "x" << c.height;
            EXPECT_EQ(12345, step) << "a failed allocation leaves the step alone";
            ippiFree(p);
        }
    // 65535 x 65535 x 3 bytes is beyond the cap even though each factor is a valid size.
    int step = 0;
    EXPECT_EQ(nullptr, ippiMalloc_8u_C3(65535, 65535, &step));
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

TEST(PixkernStatus, EveryCodeHasItsOwnText) {
    std::set<std::string> texts;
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
