// Eight renderers on eight threads sharing one image and its window-level tables, changing windows for ten
// seconds as readers scroll through a study: nodes are found, shared, released and deleted concurrently.
// Every output must be the table's mapping of the image, and once every renderer is gone no node may
// remain in use. Built once more with ThreadSanitizer by tools/tsan_tests.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "rastro/base/QNLog.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/lut/QNWLProcessor.h"
#include "rastro/presentation/QNPresentationState.h"

namespace {

std::atomic<int> gLinesLogged{0};

void CountLine(int, const char*) { ++gLinesLogged; }

} // namespace

TEST(LUTCacheThreadTest, EightRenderersChangeWindowsOnOneSharedTableForTenSeconds) {
    QNLog::setRecorder(&CountLine);
    QNLUTCache* cache = QNLUTCache::getInstance();
    cache->freeWLLookupTableHD();
    // One 14-bit image that every renderer shows.
    std::unique_ptr<QNImage> image(QNProcessor::create(64, 48, MONOCHROME2_16, false));
    image->setBitsAllocated(16);
    image->setBitsStored(14);
    image->setHighBit(13);
    for (int y = 0; y < 48; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(static_cast<char*>(image->getData()) + y * image->getStepBytes());
        for (int x = 0; x < 64; ++x)
            row[x] = static_cast<std::uint16_t>((x * 256 + y * 5) & 0x3FFF);
    }

    constexpr int kThreads = 8, kWindows = 5;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic<long> renders{0};
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            QNWLProcessor processor;
            QNPresentationState state;
            for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
                // Neighbouring threads walk the same few windows a step apart, so that a node is often
                // released by one thread while another finds it.
                const int window = (round + t) % kWindows;
                state.setWindow(1000.0 + 500.0 * window, 4000.0 + 1000.0 * window);
                state.setInvert(window % 2 == 1);
                std::unique_ptr<QNImage> shown(processor.apply(image.get(), &state));
                if (!shown) {
                    ++failed;
                    continue;
                }
                const std::int32_t* values = processor.getLookupTable().getValues();
                for (int y = 0; y < 48; y += 7) {
                    const auto* in = reinterpret_cast<const std::uint16_t*>(
                        static_cast<const char*>(image->getData()) + y * image->getStepBytes());
                    const auto* out = static_cast<const std::uint8_t*>(shown->getData()) + y * shown->getStepBytes();
                    for (int x = 0; x < 64; x += 5)
                        if (out[x] != values[in[x]])
                            ++wrong;
                }
                ++renders;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(renders.load(), kThreads * 10L);
    // Every renderer is gone: no node is in use any more, so all of them go.
    cache->freeWLLookupTableHD();
    EXPECT_EQ(cache->getEntries(), 0);
    EXPECT_EQ(gLinesLogged.load(), 0);
    QNLog::setRecorder(nullptr);
    std::printf("%ld renders on %d threads\n", renders.load(), kThreads);
}
