// Icon bitmaps built from 32-bit pixels with their transparency key, and the process-wide icon cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDiagnostics.h"
#include "platform/gdi/GdiFaults.h"
#include "rastro/drawing/QNIconCache.h"
#include "rastro/drawing/QNIconNode.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using IconTest = RecordedLogTest;

// The colours of an icon bitmap as drawing reads them, row after row from the top.
std::vector<COLORREF> Colours(HBITMAP bitmap, int width, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    std::vector<COLORREF> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours.push_back(GetPixel(dc, x, y));
    SelectObject(dc, previous);
    DeleteDC(dc);
    return colours;
}

QNIconNode* Node(const char* name) {
    const std::int32_t pixels[] = {static_cast<std::int32_t>(0xFF102030u)};
    return new QNIconNode(QNIconNode::getBitmap(pixels, 1, 1, 1), name);
}

constexpr COLORREF kKey = 0x0000FF;

} // namespace

TEST_F(IconTest, PixelsBecomeColoursOrTheTransparencyKey) {
    // Three rows of two, top row first, to show the bitmap keeps rows in their order.
    const std::vector<std::uint32_t> argb = {
        0xFF112233u, 0xFFFF0000u, // opaque; opaque pure red is the key itself
        0x80445566u, 0x00000000u, // half and fully transparent
        0xFEFFFFFFu, 0xFF000000u, // alpha 254, opaque black
    };
    HBITMAP bitmap = QNIconNode::getBitmap(reinterpret_cast<const std::int32_t*>(argb.data()), argb.size(), 2, 3);
    ASSERT_NE(bitmap, nullptr);
    BITMAP described{};
    GetObjectA(bitmap, sizeof described, &described);
    EXPECT_EQ((std::vector<int>{described.bmWidth, described.bmHeight, described.bmBitsPixel}), (std::vector<int>{2, 3, 24}));
    EXPECT_EQ(Colours(bitmap, 2, 3), (std::vector<COLORREF>{RGB(0x11, 0x22, 0x33), kKey, kKey, kKey, kKey, 0}));
    DeleteObject(bitmap);
    expectNone();
}

TEST_F(IconTest, ArraysThatCannotMakeTheIconGiveNone) {
    const std::vector<std::int32_t> pixels(12, -1);
    EXPECT_EQ(QNIconNode::getBitmap(nullptr, 12, 3, 4), nullptr);
    EXPECT_EQ(QNIconNode::getBitmap(pixels.data(), 12, 0, 4), nullptr);
    EXPECT_EQ(QNIconNode::getBitmap(pixels.data(), 12, 3, -4), nullptr);
    expectNone();
    // Fewer pixels than the icon needs would be read past their end.
    EXPECT_EQ(QNIconNode::getBitmap(pixels.data(), 11, 3, 4), nullptr);
    expectOnly(1, "QNIconNode::getBitmap : Invalid Argument 11 pixels for a 3 x 4 icon.");
    EXPECT_EQ(QNIconNode::getBitmap(pixels.data(), 12, 65536, 65536), nullptr);
    expectOnly(1, "QNIconNode::getBitmap : Invalid Argument 12 pixels for a 65536 x 65536 icon.");
    GdiFaults::arm(GdiFault::Bitmap, 1);
    EXPECT_EQ(QNIconNode::getBitmap(pixels.data(), 12, 3, 4), nullptr);
    expectOnly(2, "QNIconNode::getBitmap : Failed to create the DIB Section.");
}

TEST_F(IconTest, CacheFindsAddsReplacesRemovesAndFrees) {
    const std::size_t before = GdiDiagnostics::liveObjects();
    {
        QNIconCache cache;
        EXPECT_STREQ(cache.getClassName(), "QNIconCache");
        EXPECT_EQ(cache.getOverlayIcon("cursor"), nullptr);
        QNIconNode* cursor = Node("cursor");
        cache.addOverlayIcon(cursor);
        cache.addOverlayIcon(nullptr);
        EXPECT_EQ(cache.getOverlayIcon("cursor"), cursor);
        EXPECT_EQ(cache.getOverlayIcon("Cursor"), nullptr); // exact case
        cache.addOverlayIcon(cursor);                        // the same node again changes nothing
        EXPECT_EQ(cache.getCount(), 1);

        // A new node of a known name takes its place; the old one stays valid until the cache is freed.
        QNIconNode* newer = Node("cursor");
        cache.addOverlayIcon(newer);
        EXPECT_EQ(cache.getOverlayIcon("cursor"), newer);
        EXPECT_EQ(cache.getCount(), 1);
        EXPECT_EQ(Colours(cursor->getBitmap(), 1, 1)[0], RGB(0x10, 0x20, 0x30));

        cache.addOverlayIcon(Node("marker"));
        cache.addOverlayIcon(Node("arrow"));
        EXPECT_EQ(GdiDiagnostics::liveObjects(), before + 4);
        cache.removeOverlayIcon("marker");
        cache.removeOverlayIcon("never added");
        EXPECT_EQ(cache.getOverlayIcon("marker"), nullptr);
        EXPECT_EQ(GdiDiagnostics::liveObjects(), before + 3);
        cache.freeOverlayIconHD();
        EXPECT_EQ(cache.getCount(), 0);
        EXPECT_EQ(GdiDiagnostics::liveObjects(), before);
        cache.addOverlayIcon(Node("left for the destructor"));
    }
    EXPECT_EQ(GdiDiagnostics::liveObjects(), before);
    expectNone();
}

TEST_F(IconTest, DumpListsEveryKey) {
    QNIconCache cache;
    cache.dumpOverlayIconHD();
    expectOnly(0, "Cached Overlay Icon:Count 0");
    // Names are text, never a format.
    cache.addOverlayIcon(Node("a%s%n"));
    cache.addOverlayIcon(Node("b"));
    cache.dumpOverlayIconHD();
    const std::vector<LogLine> taken = lines();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].level, 0);
    EXPECT_TRUE(taken[0].text == "Cached Overlay Icon:Count 2\n01. Key = a%s%n\n02. Key = b" ||
                taken[0].text == "Cached Overlay Icon:Count 2\n01. Key = b\n02. Key = a%s%n")
        << taken[0].text;
}

TEST_F(IconTest, TheProcessWideCacheIsOne) {
    QNIconCache* cache = QNIconCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(QNIconCache::getInstance(), cache);
    // Left filled: the library frees it at unload, which LeakSanitizer checks when the test program ends.
    cache->addOverlayIcon(Node("kept until unload"));
    EXPECT_NE(cache->getOverlayIcon("kept until unload"), nullptr);
}
