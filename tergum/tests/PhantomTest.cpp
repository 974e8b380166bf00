#include <gtest/gtest.h>

#include <cmath>

#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

using tergum_test::MammogramPhantom;
using tergum_test::PhantomOptions;

// The phantom's analytic outline agrees with its pixels: a few pixels inside it lies tissue, a few
// pixels outside the flat background (or, for MONOCHROME1, its inverse).
TEST(PhantomTest, TheOutlineSeparatesTissueFromBackground) {
    struct Case {
        const char* what;
        PhantomOptions options;
    };
    PhantomOptions right;
    right.chestWallSide = TgmRight;
    PhantomOptions inverted;
    inverted.monochrome1 = true;
    inverted.width = 1000;
    inverted.height = 1300;
    for (const Case& c : {Case{"left", PhantomOptions{}}, Case{"right", right}, Case{"MONOCHROME1", inverted}}) {
        SCOPED_TRACE(c.what);
        MammogramPhantom phantom(c.options);
        const TgmImage record = phantom.Record();
        EXPECT_EQ(record.photoInterpretation, c.options.monochrome1 ? TgmMonochrome1 : TgmMonochrome2);
        const int background = c.options.monochrome1 ? 16383 - c.options.background : c.options.background;
        const double wallX = c.options.chestWallSide == TgmLeft ? 0.0 : phantom.Width() - 1.0;
        const double centreY = c.options.centreY * phantom.Height();
        const auto& outline = phantom.Boundary();
        ASSERT_GT(outline.size(), 1000u);
        EXPECT_NEAR(outline.front().x, wallX, 1e-9);
        EXPECT_LT(outline.front().y, outline.back().y);
        int mismatches = 0;
        for (std::size_t i = outline.size() / 20; i < outline.size() * 19 / 20; i += 97) {
            const auto& p = outline[i];
            EXPECT_LT(phantom.DistanceToBoundary(p.x, p.y), 1e-9);
            // Along the ray from the chest wall's centre through the outline point.
            const double dx = p.x - wallX;
            const double dy = p.y - centreY;
            const double length = std::hypot(dx, dy);
            auto at = [&](double distance) {
                const int x = static_cast<int>(std::lround(p.x + dx / length * distance));
                const int y = static_cast<int>(std::lround(p.y + dy / length * distance));
                return phantom.Pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(phantom.Width()) +
                                        static_cast<std::size_t>(x)];
            };
            mismatches += at(-15) == background;
            mismatches += at(4) != background;
            // The ray meets the outline at an angle, so 7 pixels along it are at most 7 pixels away.
            const double away = phantom.DistanceToBoundary(p.x + dx / length * 7, p.y + dy / length * 7);
            EXPECT_LE(away, 7.0 + 1e-9);
            EXPECT_GT(away, 1.0); // beside the nipple the ray passes close to its flank
        }
        EXPECT_EQ(mismatches, 0);
        const auto apex = phantom.NippleApex();
        EXPECT_LT(phantom.DistanceToBoundary(apex.x, apex.y), 0.5);
    }
}

TEST(PhantomTest, ClippedAndFarBorderOutlinesRunAlongTheImageBorder) {
    PhantomOptions clipped;
    clipped.clippedBottom = true;
    clipped.width = 1000;
    clipped.height = 1300;
    MammogramPhantom bottom(clipped);
    // Half the width along the bottom row lies on the outline, and is tissue.
    for (int x = 10; x < 500; x += 10) {
        EXPECT_LT(bottom.DistanceToBoundary(x, 1299), 0.6) << x;
        EXPECT_NE(bottom.Pixels()[1299u * 1000u + static_cast<std::size_t>(x)], clipped.background) << x;
    }
    PhantomOptions paddle;
    paddle.paddleEdge = true;
    paddle.chestWallSide = TgmRight;
    paddle.width = 1000;
    paddle.height = 1300;
    MammogramPhantom far(paddle);
    EXPECT_FALSE(far.HasNipple());
    for (int y = 500; y < 800; y += 10)
        EXPECT_LT(far.DistanceToBoundary(0, y), 0.6) << y;
}

} // namespace
