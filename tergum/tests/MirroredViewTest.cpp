// A view and its mirror image (the same breast seen from the other side) give mirrored results: the same
// status, an outline from the top chest-wall end to the bottom one along the mirrored skin, the nipple at
// the mirrored apex and the same landmarks found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tergum/interface/Tergum.h"
#include "tergum/tests/TergumTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

using tergum_test::MammogramPhantom;
using tergum_test::PhantomOptions;

struct Detection {
    int status = -1;
    std::vector<TgmPoint> line;
    std::vector<AnatomicalPoint> points;
};

Detection Detect(std::vector<std::uint16_t>& pixels, int nx, int ny, int side) {
    TgmImage image{};
    image.nx = nx;
    image.ny = ny;
    image.pixelData = pixels.data();
    image.pixelType = TgmUnsigned16;
    image.chestWallSide = side;
    image.imageType = TgmOriginal;
    image.photoInterpretation = TgmMonochrome2;
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
    TgmResult result{};
    Detection d;
    d.status = TgmDetect(&image, &algorithm, &result);
    d.line.assign(result.skinLinePoints, result.skinLinePoints + result.numSkinLinePoints);
    d.points.assign(result.anatomicalPoints, result.anatomicalPoints + result.numAnatomicalPoints);
    TgmFreeResult(&result);
    return d;
}

// The image turned left to right, or upside down.
std::vector<std::uint16_t> Mirrored(const std::vector<std::uint16_t>& pixels, int nx, int ny, bool upsideDown = false) {
    std::vector<std::uint16_t> out(pixels.size());
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            out[static_cast<std::size_t>(y) * nx + x] =
                upsideDown ? pixels[static_cast<std::size_t>(ny - 1 - y) * nx + x]
                           : pixels[static_cast<std::size_t>(y) * nx + (nx - 1 - x)];
    return out;
}

// The phantom's size and shape: its centre and semi-axes as fractions of the image's height and width.
PhantomOptions Options(int nx, int ny, double centreY, double semiAxisY, double semiAxisX, bool clippedBottom) {
    return {.width = nx, .height = ny, .semiAxisX = semiAxisX, .semiAxisY = semiAxisY, .centreY = centreY,
            .clippedBottom = clippedBottom};
}

TEST(MirroredViewTest, AMirroredViewGivesTheMirroredResult) {
    tergum_test::LoadWithoutSettings();
    struct Shape {
        const char* name;
        double centreY, semiAxisY, semiAxisX;
        bool clippedBottom;
        bool upsideDown = false; // the phantom turned upside down before it is mirrored
    };
    const Shape shapes[] = {
        {"inside the image", 0.5, 0.4, 0.55, false},
        // An oblique view's breast runs out of the top border at the chest wall.
        {"meeting the top border", 0.3, 0.5, 0.55, false},
        {"running out of the bottom border", 0.45, 0.6, 0.5, true},
        // The oblique view turned upside down: its breast runs out of the bottom border at the chest wall.
        {"meeting the bottom border", 0.3, 0.5, 0.55, false, true},
    };
    const int nx = 2000, ny = 2600;
    const double scale = 10.0; // the working image's scale
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        MammogramPhantom phantom(Options(nx, ny, s.centreY, s.semiAxisY, s.semiAxisX, s.clippedBottom));
        std::vector<std::uint16_t> pixels = s.upsideDown ? Mirrored(phantom.Pixels(), nx, ny, true) : phantom.Pixels();
        // Rows of the detector's answer back to the phantom's.
        auto row = [&](double y) { return s.upsideDown ? ny - 1 - y : y; };
        std::vector<std::uint16_t> mirrored = Mirrored(pixels, nx, ny);
        const Detection left = Detect(pixels, nx, ny, TgmLeft);
        const Detection right = Detect(mirrored, nx, ny, TgmRight);
        EXPECT_EQ(right.status, left.status);
        ASSERT_FALSE(left.line.empty());
        ASSERT_FALSE(right.line.empty());
        // Each line lies along the phantom's skin (the right one mirrored back) and runs from the top
        // chest-wall end to the bottom one; the two have about as many points.
        for (const Detection* d : {&left, &right}) {
            const bool isRight = d == &right;
            SCOPED_TRACE(isRight ? "right" : "left");
            double sum = 0.0;
            int along = 0;
            for (const TgmPoint& p : d->line) {
                const double x = isRight ? nx - 1 - p.x : p.x;
                if (x > 3 * scale) { // the chest-wall column itself is no skin
                    sum += phantom.DistanceToBoundary(x, row(p.y));
                    ++along;
                }
            }
            ASSERT_GT(along, 100);
            // Moved out by the enlarged mask's frame and the dilation: about 3 working pixels.
            EXPECT_LE(sum / along, 4.0 * scale);
            const int wall = isRight ? nx - 1 : 0;
            EXPECT_LE(std::abs(d->line.front().x - wall), 3 * scale);
            EXPECT_LE(std::abs(d->line.back().x - wall), 3 * scale);
            EXPECT_LT(d->line.front().y, d->line.back().y);
            // Never back along the chest-wall column: few points lie on it.
            int onWall = 0;
            for (const TgmPoint& p : d->line)
                onWall += p.x == wall;
            EXPECT_LT(onWall, static_cast<int>(d->line.size()) / 10);
        }
        EXPECT_NEAR(static_cast<double>(right.line.size()), static_cast<double>(left.line.size()),
                    0.05 * static_cast<double>(left.line.size()));
        // The same landmarks found, the nipple at the apex on both sides.
        ASSERT_EQ(left.points.size(), 5u);
        ASSERT_EQ(right.points.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(right.points[i].isDetected, left.points[i].isDetected) << i;
        ASSERT_TRUE(phantom.HasNipple());
        EXPECT_TRUE(left.points[0].isDetected);
        const auto apex = phantom.NippleApex();
        if (left.points[0].isDetected && right.points[0].isDetected) {
            EXPECT_LE(std::hypot(left.points[0].x - apex.x, row(left.points[0].y) - apex.y), 8.0 * scale);
            EXPECT_LE(std::hypot(nx - 1 - right.points[0].x - apex.x, row(right.points[0].y) - apex.y), 8.0 * scale);
        }
        // The point furthest from the chest wall: at the apex's column on both sides.
        EXPECT_NEAR(left.points[4].x, apex.x, 4.0 * scale);
        EXPECT_NEAR(nx - 1 - right.points[4].x, apex.x, 4.0 * scale);
    }
}

// The phantom moved away from the chest wall by a few input pixels (a fraction of a working pixel), and
// that image mirrored: every copy finds the nipple at the apex and its furthest point at the apex's
// column. A sub-pixel move changes which of the nipple's two shallow flanks bends enough to bound the
// main convex region of the outline; neither may cut the nipple off.
TEST(MirroredViewTest, ABreastMovedByAPixelKeepsItsLandmarks) {
    tergum_test::LoadWithoutSettings();
    const int nx = 1400, ny = 1820;
    const double scale = 7.0; // the working image's scale: 1820 / 256 in whole numbers
    struct Shape {
        const char* name;
        bool upsideDown;
    };
    for (const Shape& s : {Shape{"meeting the top border", false}, Shape{"meeting the bottom border", true}}) {
        SCOPED_TRACE(s.name);
        MammogramPhantom phantom(Options(nx, ny, 0.3, 0.5, 0.55, false));
        const std::vector<std::uint16_t> base = s.upsideDown ? Mirrored(phantom.Pixels(), nx, ny, true) : phantom.Pixels();
        const auto apex = phantom.NippleApex();
        const double apexY = s.upsideDown ? ny - 1 - apex.y : apex.y;
        for (int move = 0; move < 5; ++move) {
            SCOPED_TRACE("moved by " + std::to_string(move));
            std::vector<std::uint16_t> moved(base.size());
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    moved[static_cast<std::size_t>(y) * nx + x] = base[static_cast<std::size_t>(y) * nx + std::max(x - move, 0)];
            std::vector<std::uint16_t> mirrored = Mirrored(moved, nx, ny);
            for (int side : {TgmLeft, TgmRight}) {
                SCOPED_TRACE(side == TgmLeft ? "left" : "right");
                const Detection d = Detect(side == TgmLeft ? moved : mirrored, nx, ny, side);
                EXPECT_EQ(d.status, TGM_OK);
                ASSERT_EQ(d.points.size(), 5u);
                auto column = [&](int x) { return side == TgmLeft ? x : nx - 1 - x; };
                EXPECT_TRUE(d.points[0].isDetected);
                if (d.points[0].isDetected) {
                    EXPECT_LE(std::hypot(column(d.points[0].x) - (apex.x + move), d.points[0].y - apexY), 8.0 * scale);
                }
                EXPECT_NEAR(column(d.points[4].x), apex.x + move, 4.0 * scale);
            }
        }
    }
}

} // namespace
