// The process-wide icon cache used from eight threads at once, as renderers on several Java threads use
// it: each looks icons up by name and builds and adds those it does not find, while one thread also adds
// and removes icons of its own and dumps the cache. Built once more with ThreadSanitizer by
// tools/tsan_tests.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDiagnostics.h"
#include "rastro/base/QNLog.h"
#include "rastro/drawing/QNIconCache.h"
#include "rastro/drawing/QNIconNode.h"

namespace {

std::atomic<int> gLinesLogged{0};

void CountLine(int, const char*) { ++gLinesLogged; }

} // namespace

TEST(IconCacheThreadTest, EightThreadsFindAndAddIconsAtOnce) {
    QNLog::setRecorder(&CountLine);
    QNIconCache* cache = QNIconCache::getInstance();
    cache->freeOverlayIconHD();
    const std::size_t before = GdiDiagnostics::liveObjects();
    constexpr int kThreads = 8, kRounds = 400, kNames = 24;
    std::atomic<int> built{0}, wrongPixels{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::int32_t> pixels(8 * 8);
            for (int round = 0; round < kRounds; ++round) {
                const int index = (round * 7 + t * 5) % kNames;
                const std::string name = "icon " + std::to_string(index);
                QNIconNode* node = cache->getOverlayIcon(name.c_str());
                if (!node) {
                    // Each name's icon has its own colour, so a lookup shows whether it got the right one.
                    for (std::int32_t& p : pixels)
                        p = static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(index));
                    node = new QNIconNode(QNIconNode::getBitmap(pixels.data(), pixels.size(), 8, 8), name.c_str());
                    cache->addOverlayIcon(node);
                    ++built;
                }
                BITMAP described{};
                if (GetObjectA(node->getBitmap(), sizeof described, &described) != sizeof described ||
                    static_cast<const std::uint8_t*>(described.bmBits)[0] != index)
                    ++wrongPixels;
                if (t == 0) {
                    const std::string own = "scratch " + std::to_string(round);
                    std::int32_t one = -1;
                    cache->addOverlayIcon(new QNIconNode(QNIconNode::getBitmap(&one, 1, 1, 1), own.c_str()));
                    cache->removeOverlayIcon(own.c_str());
                    if (round % 50 == 0)
                        cache->dumpOverlayIconHD();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QNLog::setRecorder(nullptr);

    EXPECT_EQ(wrongPixels.load(), 0);
    EXPECT_EQ(cache->getCount(), kNames);
    EXPECT_GE(built.load(), kNames);
    EXPECT_EQ(gLinesLogged.load(), kRounds / 50);
    // Every bitmap built is alive until the cache is freed, replaced ones included; then none is.
    EXPECT_EQ(GdiDiagnostics::liveObjects(), before + static_cast<std::size_t>(built.load()));
    cache->freeOverlayIconHD();
    EXPECT_EQ(cache->getCount(), 0);
    EXPECT_EQ(GdiDiagnostics::liveObjects(), before);
}
