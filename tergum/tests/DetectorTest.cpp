/*
 * Runs the detector's public calls on synthetic images and checks the status, skin line, points,
 * box, log text and release of results. A phantom or a hand-filled pixel array gives an image
 * record, the detector fills a result record, and helpers measure its line against the phantom's
 * known outline or count messages in the log. Settings outlive a single call, so the fixtures load
 * a known state before each test, and the one that writes a log drops its settings again
 * afterwards. Many tolerances grow with the scale, the number of input pixels to one working
 * pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tergum/interface/Tergum.h"
#include "tergum/tests/TergumTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

using tergum_test::MammogramPhantom;
using tergum_test::PhantomOptions;

// The renderer's options: nipple and bottom on, dilation 0.003, quality 1.0, retry on.
TgmAlgorithm RendererOptions() { return TgmAlgorithm{1, 1, 0.003, 1.0, 1}; }

// A result record released when it goes.
struct Result {
    // The braces zero the record, so the destructor has a defined record to release even when
    // detection failed or an ASSERT left the test early, and a test can tell that a failed call
    // filled in nothing.
    TgmResult record{};
    ~Result() { TgmFreeResult(&record); }
    // Index 0 is the nipple, 1 and 2 its two base points, 3 the bottom and 4 the extreme point.
    // The index is not checked, so a test first asserts that numAnatomicalPoints is 5.
    const AnatomicalPoint& Point(int i) const { return record.anatomicalPoints[i]; }
};

// Searches again from one character past each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". The count leaves through the reference, which is reset first; the return value
// is just the searched text.
std::string Occurrences(const std::string& text, const std::string& what, int& count) {
    count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return what;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    Occurrences(text, what, count);
    return count;
}

// How the returned line lies against the phantom's outline, away from the chest-wall ends (5 working
// pixels): its distances (mean, max), and its deviation from the outline moved outward by the margin
// the detector keeps by design (the enlarged mask's dilation of 2 working pixels plus the requested
// dilation), in input pixels.
struct LineScore {
    // The mean and the maximum ignore the side: a point 30 pixels inside the breast and one 30
    // pixels outside weigh the same.
    double mean = 0.0;
    double max = 0.0;
    double outward = 0.0; // mean signed distance, positive outside the breast
    double deviationMean = 0.0;
    double deviationMax = 0.0;
    // Points that passed the chest-wall cut. At zero the other figures stay 0 and would meet an
    // upper limit, so the caller asserts this count before it looks at them.
    int counted = 0;
};

// The scale is input pixels per working pixel and the margin is in working pixels, so margin *
// scale is how far outside the outline the line is expected: 3 * 10 = 30 input pixels for a 2000 x
// 2600 phantom.
LineScore Score(const MammogramPhantom& phantom, const TgmResult& result, double scale, double margin) {
    LineScore score;
    const bool right = phantom.Options().chestWallSide == TgmRight;
    for (int i = 0; i < result.numSkinLinePoints; ++i) {
        const double x = result.skinLinePoints[i].x;
        const double y = result.skinLinePoints[i].y;
        // Mirrors x for a right chest wall, so that 0 is the wall column on both sides. At width
        // 2000, x = 1999 gives 0 and x = 1949 gives 50, the smallest distance kept at scale 10.
        const double fromWall = right ? phantom.Width() - 1 - x : x;
        if (fromWall < 5 * scale)
            continue;
        const double d = phantom.DistanceToBoundary(x, y);
        // With an expected margin of 30, a point 34 pixels outside deviates by 4, but a point 34
        // pixels inside counts as -34 and deviates by 64. The sign keeps a line on the wrong side
        // of the edge from scoring well.
        const double signedDistance = phantom.InsideBreast(x, y) ? -d : d;
        const double deviation = std::fabs(signedDistance - margin * scale);
        score.mean += d;
        score.max = std::max(score.max, d);
        score.outward += signedDistance;
        score.deviationMean += deviation;
        score.deviationMax = std::max(score.deviationMax, deviation);
        ++score.counted;
    }
    if (score.counted > 0) {
        score.mean /= score.counted;
        score.outward /= score.counted;
        score.deviationMean /= score.counted;
    }
    return score;
}

// One row of the parameter table. The name becomes part of the test's name, for which GoogleTest
// takes only letters, digits and underscores, and no duplicates.
struct PhantomCase {
    const char* name;
    int width;
    int height;
    int side;
    bool monochrome1;
    bool padding;
};

class PhantomDetectionTest : public ::testing::TestWithParam<PhantomCase> {
protected:
    // Drops settings that another test in the same process may have loaded, such as a forced
    // threshold type.
    void SetUp() override { tergum_test::LoadWithoutSettings(); }
};

// Judges the line by its deviation from the moved outline, not by its bare distance, because the
// detector places the line outside the breast on purpose. ASSERT guards what later lines index or
// depend on; EXPECT lets the remaining checks and the printed figures go on.
TEST_P(PhantomDetectionTest, TheSkinLineNippleAndPointsFollowThePhantom) {
    const PhantomCase& c = GetParam();
    PhantomOptions options;
    options.width = c.width;
    options.height = c.height;
    options.chestWallSide = c.side;
    options.monochrome1 = c.monochrome1;
    options.padding = c.padding;
    // A seed made from the case's own values is the same on each run, so a failing case can be
    // repeated with the same phantom.
    options.seed = static_cast<std::uint32_t>(c.width + c.side * 7 + c.monochrome1 * 11 + c.padding * 13);
    MammogramPhantom phantom(options);
    TgmImage image = phantom.Record();
    TgmAlgorithm algorithm = RendererOptions();
    Result result;
    // Starts below zero, so the check for a positive time fails if TgmA leaves the place
    // unwritten.
    double seconds = -1.0;
    ASSERT_EQ(TgmA(&image, &algorithm, &result.record, &seconds), TGM_OK);
    EXPECT_GT(seconds, 0.0);

    // The working image's scale, and the outward margin: 2 working pixels of the enlarged mask and the
    // dilation's trunc(0.003 x diagonal) = 1 working pixel.
    const double scale = static_cast<double>(std::max(c.width, c.height) / 256);
    const double margin = 2.0 + 1.0;
    // The division in the scale is done on integers: 2600 / 256 gives 10 and 5120 / 256 gives 20.
    // At scale 10 the limits below are 10 input pixels for the mean deviation and 30 for the
    // largest.
    const LineScore line = Score(phantom, result.record, scale, margin);
    ASSERT_GT(line.counted, 100);
    EXPECT_LE(line.deviationMean, 1.0 * scale);
    EXPECT_LE(line.deviationMax, 3.0 * scale);
    // Rules out a line that lies, on average, inside the breast.
    EXPECT_GT(line.outward, 0.0);

    // The five points in order; the nipple base labels swap for a right chest wall.
    ASSERT_EQ(result.record.numAnatomicalPoints, 5);
    const bool right = c.side == TgmRight;
    const int types[5] = {TgmNipple, right ? TgmNippleBottom : TgmNippleTop, right ? TgmNippleTop : TgmNippleBottom,
                          TgmBottom, TgmExtremePoint};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(result.Point(i).type, types[i]) << i;
    ASSERT_TRUE(result.Point(0).isDetected);
    ASSERT_TRUE(result.Point(1).isDetected);
    ASSERT_TRUE(result.Point(2).isDetected);
    const auto apex = phantom.NippleApex();
    const double nipple = std::hypot(result.Point(0).x - apex.x, result.Point(0).y - apex.y);
    EXPECT_LE(nipple, 2.0 * scale);
    // Whatever the side, the point labelled NippleTop lies above the one labelled NippleBottom.
    const AnatomicalPoint& top = result.Point(right ? 2 : 1);
    // Undoes the label swap: with a right chest wall NippleTop sits at index 2 and NippleBottom at
    // index 1. Rows are numbered downwards, so the upper point has the smaller y.
    const AnatomicalPoint& bottom = result.Point(right ? 1 : 2);
    EXPECT_LT(top.y, apex.y);
    EXPECT_GT(bottom.y, apex.y);
    // The extreme point lies at the nipple, the breast's furthest point from the chest wall.
    EXPECT_TRUE(result.Point(4).isDetected);
    // Compares only the column, because the distance from the chest wall is horizontal; the row is
    // left free. At scale 10 the limit is 60 input pixels.
    EXPECT_LE(std::fabs(result.Point(4).x - apex.x), 6.0 * scale);

    // The line runs from the top chest-wall end to the bottom one.
    const TgmPoint& first = result.record.skinLinePoints[0];
    const TgmPoint& last = result.record.skinLinePoints[result.record.numSkinLinePoints - 1];
    // The wall is column 0 on the left and, for a width of 2000, column 1999 on the right. With
    // 2600 rows the first point must lie above row 520 and the last below row 2080.
    const double wall = right ? c.width - 1 : 0;
    EXPECT_LE(std::fabs(first.x - wall), 3 * scale);
    EXPECT_LE(std::fabs(last.x - wall), 3 * scale);
    EXPECT_LT(first.y, c.height * 0.2);
    EXPECT_GT(last.y, c.height * 0.8);
    // The box holds the line.
    EXPECT_EQ(result.record.area.x, right ? std::min_element(result.record.skinLinePoints,
                                                             result.record.skinLinePoints + result.record.numSkinLinePoints,
                                                             [](const TgmPoint& a, const TgmPoint& b) { return a.x < b.x; })->x
                                          : 0);

    // Reached only when the ASSERTs above held. The measured values show how close a passing case
    // is to its limits.
    std::printf("[ figures  ] %s: %.2f s, line mean %.1f max %.1f px (outward %.1f; from the outline moved out by %.0f "
                "working px: mean %.1f max %.1f), nipple %.1f px; scale %.0f\n",
                c.name, seconds, line.mean, line.max, line.outward, margin, line.deviationMean, line.deviationMax, nipple,
                scale);
}

// Eight of the sixteen combinations of size, side, photometric interpretation and padding; both
// sides appear at both sizes. The last lambda names each test after its row instead of its index.
INSTANTIATE_TEST_SUITE_P(Phantoms, PhantomDetectionTest,
                         ::testing::Values(PhantomCase{"Left2000Monochrome2", 2000, 2600, TgmLeft, false, false},
                                           PhantomCase{"Right2000Monochrome2", 2000, 2600, TgmRight, false, false},
                                           PhantomCase{"Left2000Monochrome1Padded", 2000, 2600, TgmLeft, true, true},
                                           PhantomCase{"Right2000Monochrome1", 2000, 2600, TgmRight, true, false},
                                           PhantomCase{"Left4096Monochrome2Padded", 4096, 5120, TgmLeft, false, true},
                                           PhantomCase{"Right4096Monochrome2Padded", 4096, 5120, TgmRight, false, true},
                                           PhantomCase{"Left4096Monochrome1", 4096, 5120, TgmLeft, true, false},
                                           PhantomCase{"Right4096Monochrome1Padded", 4096, 5120, TgmRight, true, true}),
                         [](const ::testing::TestParamInfo<PhantomCase>& info) { return std::string(info.param.name); });

// GoogleTest makes a new fixture for each test and destroys its members after TearDown. The
// settings that name a file in folder_ are therefore dropped before folder_ itself goes.
class DetectorTest : public ::testing::Test {
protected:
    void SetUp() override { Settings(""); }
    void TearDown() override { tergum_test::LoadWithoutSettings(); }

    // The settings key with a log of every severity, plus the given values.
    void Settings(const std::string& values) {
        log_ = folder_ / "log.txt";
        // The old log goes before the settings are loaded, so a later Log() holds only what was
        // written since this call. Tests that count messages for each case depend on this.
        std::filesystem::remove(log_);
        // The extra values follow the File line in the same section, so each must be a whole line
        // with its own newline, such as ForceOtsu = sz:1.
        tergum_test::LoadWithSettings("[Software\\Lumeta\\Tergum]\nDebug = sz:3\nFile = sz:" + log_.string() + "\n" +
                                      values);
    }
    std::string Log() const { return tergum_test::ReadFile(log_); }

    tergum_test::TempFolder folder_;
    std::filesystem::path log_;
};

// A 400 x 500 image whose chest-wall half is one bright rectangle: its mask fills its box.
std::vector<std::uint16_t> SolidRectangle(int side) {
    std::vector<std::uint16_t> pixels(400u * 500u, 100);
    // The right side is the mirror image: x from 0 to 199 fills columns 399 down to 200.
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 200; ++x)
            pixels[static_cast<std::size_t>(y) * 400u + static_cast<std::size_t>(side == TgmLeft ? x : 399 - x)] = 3000;
    }
    return pixels;
}

// Shows what comes with each kind of status: a failure leaves the record empty, the fallback gives
// a four-point frame, and the phantoms' warnings still carry five points and a long skin line.
TEST_F(DetectorTest, StatusesOfFailuresFallbacksAndWarnings) {
    TgmAlgorithm algorithm = RendererOptions();
    {
        // One constant value: flat after downsampling, 1, the result left empty.
        std::vector<std::uint16_t> pixels(300u * 400u, 777);
        TgmImage image = tergum_test::ImageRecord(300, 400, pixels);
        Result result;
        EXPECT_EQ(TgmDetect(&image, &algorithm, &result.record), TGM_ERROR);
        EXPECT_EQ(result.record.numSkinLinePoints, 0);
        EXPECT_EQ(result.record.skinLinePoints, nullptr);
        EXPECT_EQ(result.record.anatomicalPoints, nullptr);
    }
    for (int side : {TgmLeft, TgmRight}) {
        SCOPED_TRACE(side);
        // A solid rectangle: the fallback frame result with status 4.
        std::vector<std::uint16_t> pixels = SolidRectangle(side);
        TgmImage image = tergum_test::ImageRecord(400, 500, pixels);
        image.chestWallSide = side;
        Result result;
        ASSERT_EQ(TgmDetect(&image, &algorithm, &result.record), TGM_WARN_UNRELIABLE);
        EXPECT_EQ(result.record.area.x, 0);
        EXPECT_EQ(result.record.area.y, 0);
        // Box and frame use the last column and row of the 400 x 500 image, 399 and 499, not its
        // sizes.
        EXPECT_EQ(result.record.area.width, 399);
        EXPECT_EQ(result.record.area.height, 499);
        ASSERT_EQ(result.record.numSkinLinePoints, 4);
        // Clockwise on the screen from the top left corner for a left chest wall. For a right one
        // the same corners come in reverse, starting at 0, 499.
        std::vector<std::pair<int, int>> frame{{0, 0}, {399, 0}, {399, 499}, {0, 499}};
        if (side == TgmRight)
            std::reverse(frame.begin(), frame.end());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(result.record.skinLinePoints[i].x, frame[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(result.record.skinLinePoints[i].y, frame[static_cast<std::size_t>(i)].second);
        }
        ASSERT_EQ(result.record.numAnatomicalPoints, 5);
        // Only the extreme point is marked as detected. Its row 249 is half of the box's height of
        // 499, rounded down.
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(result.Point(i).isDetected);
        EXPECT_TRUE(result.Point(4).isDetected);
        EXPECT_EQ(result.Point(4).x, side == TgmLeft ? 398 : 0); // the box's width minus 1, or its x
        EXPECT_EQ(result.Point(4).y, 249);
    }
    struct Case {
        const char* what;
        PhantomOptions options;
        int status;
    };
    // Applies a change to a fresh 1000 x 1300 phantom, so that a row of the table states only what
    // differs from the plain breast.
    auto options = [](auto change) {
        PhantomOptions o;
        o.width = 1000;
        o.height = 1300;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"holes", options([](PhantomOptions& o) { o.holes = true; }), TGM_WARN_SHAPE},
        {"a straight edge on the far border", options([](PhantomOptions& o) { o.paddleEdge = true; }), TGM_WARN_BORDER},
        {"the same for a right chest wall",
         options([](PhantomOptions& o) { o.paddleEdge = true, o.chestWallSide = TgmRight; }), TGM_WARN_BORDER},
        {"clipped at the bottom", options([](PhantomOptions& o) { o.clippedBottom = true; }), TGM_WARN_BORDER},
        {"a label and collimator bands (pruned)",
         options([](PhantomOptions& o) { o.label = true, o.collimatorBands = true; }), TGM_OK},
        {"a jagged skin line", options([](PhantomOptions& o) { o.skinRipple = 10; }), TGM_WARN_UNRELIABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MammogramPhantom phantom(c.options);
        TgmImage image = phantom.Record();
        Result result;
        EXPECT_EQ(TgmDetect(&image, &algorithm, &result.record), c.status);
        EXPECT_EQ(result.record.numAnatomicalPoints, 5);
        EXPECT_GT(result.record.numSkinLinePoints, 100);
    }
}

// The strategy, seen through the log: one pipeline run logs the input record once.
TEST_F(DetectorTest, TheStrategyRetriesAsItsSettingsAndTheFirstRunSay) {
    // Texts looked for in the log. They must match the detector's wording character by character,
    // or the counts drop to 0.
    const std::string runs = "---TgmImage------------";
    const std::string otsu = "Retrying with Otsu threshold type";
    const std::string entropy = "Retrying with MinEntropy threshold type";
    std::vector<std::uint16_t> constant(300u * 400u, 777);
    std::vector<std::uint16_t> rectangle = SolidRectangle(TgmLeft);
    PhantomOptions jagged;
    jagged.width = 1000;
    jagged.height = 1300;
    jagged.skinRipple = 10;
    MammogramPhantom ripple(jagged);
    struct Case {
        const char* what;
        std::string settings;
        std::vector<std::uint16_t>* pixels; // null: the jagged phantom
        bool retry;
        int status;
        // The member shares its name with the marker text above: c.runs is the expected number,
        // plain runs the text that is counted.
        int runs;
        bool otsuRetry;
        bool entropyRetry;
    };
    // The constant image fails on each run, so with retry on it gets a first run and both
    // threshold types, 3 runs. The rectangle is tried again only with the type not used first, 2
    // runs. The jagged line's re-run writes neither retry text and does not depend on the retry
    // flag; DetectionStrategy 1 turns it off.
    const Case cases[] = {
        {"a constant image: Otsu, then minimum entropy", "", &constant, true, TGM_ERROR, 3, true, true},
        {"retry off", "", &constant, false, TGM_ERROR, 1, false, false},
        {"a filled box after minimum entropy: Otsu only", "", &rectangle, true, TGM_WARN_UNRELIABLE, 2, true, false},
        {"a filled box after Otsu (ForceOtsu): minimum entropy only", "ForceOtsu = sz:1\n", &rectangle, true,
         TGM_WARN_UNRELIABLE, 2, false, true},
        {"a jagged line: one quality re-run with Otsu", "", nullptr, true, TGM_WARN_UNRELIABLE, 2, false, false},
        {"a jagged line with retry off: the quality re-run all the same", "", nullptr, false, TGM_WARN_UNRELIABLE, 2,
         false, false},
        {"a jagged line with DetectionStrategy 1: no re-run", "DetectionStrategy = sz:1\n", nullptr, true,
         TGM_WARN_UNRELIABLE, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also starts a new log, so the counts below belong to this case alone.
        Settings(c.settings);
        // The size must fit the vector's length, and the pointer tells which vector it is: 300 x
        // 400 for the constant image, 400 x 500 for the rectangle.
        TgmImage image = c.pixels == nullptr ? ripple.Record()
                                             : tergum_test::ImageRecord(c.pixels == &constant ? 300 : 400,
                                                                        c.pixels == &constant ? 400 : 500, *c.pixels);
        TgmAlgorithm algorithm = RendererOptions();
        algorithm.retry = c.retry ? 1 : 0;
        Result result;
        EXPECT_EQ(TgmDetect(&image, &algorithm, &result.record), c.status);
        const std::string log = Log();
        EXPECT_EQ(Count(log, runs), c.runs);
        EXPECT_EQ(Count(log, otsu), c.otsuRetry ? 1 : 0);
        EXPECT_EQ(Count(log, entropy), c.entropyRetry ? 1 : 0);
        // Leaves out the DetectionStrategy 1 row, whose single run has no re-run to look for.
        if (c.pixels == nullptr && c.runs == 2) {
            // The quality re-run forces Otsu.
            EXPECT_NE(log.rfind("useMinEntropy=0 useOtsu=1"), std::string::npos);
        }
        EXPECT_NE(log.find("TgmDetect () run in ( secs ) = "), std::string::npos);
    }
}

TEST_F(DetectorTest, InvalidRecordsAreRefusedWithTheirMessagesAndNothingTouched) {
    std::vector<std::uint16_t> pixels(64u * 64u, 5);
    // Each case works on a copy of this record, so a field broken in one case does not reach the
    // next.
    const TgmImage valid = tergum_test::ImageRecord(64, 64, pixels);
    const TgmAlgorithm good = RendererOptions();
    struct Case {
        const char* what;
        bool nullImage;
        // Null where the image stays as it is. The lambdas in the table capture nothing, which
        // lets them convert to a plain function pointer.
        void (*breakImage)(TgmImage&);
        bool nullAlgorithm;
        double dilation;
        bool nullResult;
        // The expected log lines, in order. The row with a bad side and no pixels expects both
        // messages, so the check must go on after the first finding; a null image ends it before
        // the result pointer is reported.
        std::vector<const char*> messages;
    };
    const Case cases[] = {
        {"null image", true, nullptr, false, 0.003, false, {"TGMImage image is a NULL pointer"}},
        {"bad side and no pixels", false, [](TgmImage& i) { i.chestWallSide = 2, i.pixelData = nullptr; }, false, 0.003,
         false, {"Chest Wall Side is invalid", "pixelData is NULL"}},
        {"image type", false, [](TgmImage& i) { i.imageType = -1; }, false, 0.003, false, {"Unsupported Image Type"}},
        {"photometric interpretation", false, [](TgmImage& i) { i.photoInterpretation = 2; }, false, 0.003, false,
         {"Unsupported Photometric Interpretation"}},
        {"pixel type", false, [](TgmImage& i) { i.pixelType = 3; }, false, 0.003, false, {"Unsupported pixel type"}},
        {"null algorithm", false, nullptr, true, 0.003, false, {"TGMAlgorithm algorithm is a NULL pointer"}},
        {"dilation -0.1", false, nullptr, false, -0.1, false, {"Unsupported Dilation : -0.100000"}},
        {"dilation 1.001", false, nullptr, false, 1.001, false, {"Unsupported Dilation : 1.001000"}},
        {"dilation not a number", false, nullptr, false, std::nan(""), false, {"Unsupported Dilation : nan"}},
        {"null result", false, nullptr, false, 0.003, true, {"Output variable for results is equal to NULL"}},
        {"null image and null result: only the image is reported", true, nullptr, false, 0.003, true,
         {"TGMImage image is a NULL pointer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes only the file and keeps the settings loaded. The test relies on the logger
        // creating the file again at the same path, so that the lines read below come from this
        // case.
        std::filesystem::remove(log_);
        TgmImage image = valid;
        if (c.breakImage != nullptr)
            c.breakImage(image);
        TgmAlgorithm algorithm = good;
        algorithm.dilation = c.dilation;
        // A bare record, not a Result: the fill pattern also lands in its pointers, and a Result's
        // destructor would hand them to TgmFreeResult. Comparing the bytes afterwards shows that a
        // refused call writes nothing to the record.
        TgmResult result;
        std::memset(&result, 0x5A, sizeof result);
        const TgmResult before = result;
        // A start value the refused call must overwrite: the time is set to 0 even though no
        // detection runs.
        double seconds = 42.0;
        EXPECT_EQ(TgmA(c.nullImage ? nullptr : &image, c.nullAlgorithm ? nullptr : &algorithm,
                       c.nullResult ? nullptr : &result, &seconds),
                  TGM_PARAM_ERROR);
        EXPECT_EQ(seconds, 0.0);
        EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
        // Read before the TgmDetect call below can add lines of its own, so the number of lines
        // covers the TgmA call alone.
        std::vector<std::string> lines = tergum_test::Lines(Log());
        ASSERT_EQ(lines.size(), c.messages.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.messages[i]);
        EXPECT_EQ(TgmDetect(c.nullImage ? nullptr : &image, c.nullAlgorithm ? nullptr : &algorithm,
                            c.nullResult ? nullptr : &result),
                  TGM_PARAM_ERROR);
    }
    // Dilations of exactly 0 and 1 are accepted (a flat image then fails later, with 1).
    for (double dilation : {0.0, 1.0}) {
        TgmImage image = valid;
        TgmAlgorithm algorithm = good;
        algorithm.dilation = dilation;
        Result result;
        EXPECT_EQ(TgmDetect(&image, &algorithm, &result.record), TGM_ERROR) << dilation;
    }
}

TEST_F(DetectorTest, ResultsAreReleasedOnceAndRecordsCanBeFilledAgain) {
    EXPECT_EQ(TgmFreeResult(nullptr), 0);
    PhantomOptions options;
    options.width = 1000;
    options.height = 1300;
    MammogramPhantom phantom(options);
    TgmImage image = phantom.Record();
    TgmAlgorithm algorithm = RendererOptions();
    // A bare record, because this test makes the release calls itself and looks at the record
    // between them.
    TgmResult result{};
    ASSERT_EQ(TgmDetect(&image, &algorithm, &result), TGM_OK);
    // Kept before the release sets the count to 0. Later detections on the same image must give
    // the same number.
    const int points = result.numSkinLinePoints;
    EXPECT_EQ(TgmFreeResult(&result), 0);
    EXPECT_EQ(result.anatomicalPoints, nullptr);
    EXPECT_EQ(result.skinLinePoints, nullptr);
    EXPECT_EQ(result.numAnatomicalPoints, 0);
    EXPECT_EQ(result.numSkinLinePoints, 0);
    EXPECT_EQ(result.area.width, 0);
    EXPECT_EQ(TgmFreeResult(&result), 0); // twice: nothing more
    // The released record filled again (LeakSanitizer checks that nothing of either filling stays).
    double seconds = 0.0;
    ASSERT_EQ(TgmA(&image, &algorithm, &result, &seconds), TGM_OK);
    EXPECT_EQ(result.numSkinLinePoints, points);
    EXPECT_GT(seconds, 0.0);
    // Without a place for the time the detection still runs.
    TgmResult again{};
    EXPECT_EQ(TgmA(&image, &algorithm, &again, nullptr), TGM_OK);
    EXPECT_EQ(again.numSkinLinePoints, points);
    TgmFreeResult(&again);
    TgmFreeResult(&result);
}

// Copies what the record's pointers lead to into one list, so that results can be compared with ==
// after their records are released. A line of 200 points with five anatomical points gives 400 +
// 20 + 4 = 424 values.
std::vector<std::int16_t> Flatten(const TgmResult& result) {
    std::vector<std::int16_t> values;
    for (int i = 0; i < result.numSkinLinePoints; ++i) {
        values.push_back(result.skinLinePoints[i].x);
        values.push_back(result.skinLinePoints[i].y);
    }
    for (int i = 0; i < result.numAnatomicalPoints; ++i) {
        values.push_back(static_cast<std::int16_t>(result.anatomicalPoints[i].isDetected));
        values.push_back(static_cast<std::int16_t>(result.anatomicalPoints[i].type));
        values.push_back(result.anatomicalPoints[i].x);
        values.push_back(result.anatomicalPoints[i].y);
    }
    values.push_back(result.area.x);
    values.push_back(result.area.y);
    values.push_back(static_cast<std::int16_t>(result.area.width));
    values.push_back(static_cast<std::int16_t>(result.area.height));
    return values;
}

TEST_F(DetectorTest, TwoThreadsGetTheResultsOfTwoSingleCalls) {
    // With pictures on, the process-wide picture folder and number are in play too.
    Settings("DumpDir = sz:" + (folder_ / "pictures").string() + "\n");
    PhantomOptions left;
    left.width = 1000;
    left.height = 1300;
    PhantomOptions right = left;
    right.chestWallSide = TgmRight;
    right.monochrome1 = true;
    MammogramPhantom first(left);
    MammogramPhantom second(right);
    TgmAlgorithm algorithm = RendererOptions();
    std::vector<std::int16_t> expected[2];
    int statuses[2];
    // The single calls run one after the other before any thread starts; their statuses and values
    // are the reference for the threaded rounds.
    for (int k = 0; k < 2; ++k) {
        TgmImage image = (k == 0 ? first : second).Record();
        Result result;
        statuses[k] = TgmDetect(&image, &algorithm, &result.record);
        expected[k] = Flatten(result.record);
    }
    // Counts files and folders alike. At this point there has been one call for each of the two
    // images, so the figure covers that pair of calls.
    const int picturesOfOne = static_cast<int>(
        std::distance(std::filesystem::recursive_directory_iterator(folder_ / "pictures"), {}));
    // Each thread writes only to its own row k, so the slots need no lock. The main thread reads
    // them after both joins.
    std::vector<std::int16_t> got[2][3];
    int gotStatus[2][3];
    std::thread threads[2];
    for (int k = 0; k < 2; ++k) {
        // k is captured by value because the loop changes it while the thread may already be
        // running. The rest is captured by reference, which holds because the joins come before
        // those variables go out of scope.
        threads[k] = std::thread([&, k] {
            for (int round = 0; round < 3; ++round) {
                TgmImage image = (k == 0 ? first : second).Record();
                TgmResult result{};
                gotStatus[k][round] = TgmDetect(&image, &algorithm, &result);
                got[k][round] = Flatten(result);
                TgmFreeResult(&result);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int k = 0; k < 2; ++k) {
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(gotStatus[k][round], statuses[k]);
            EXPECT_EQ(got[k][round], expected[k]) << k << " " << round;
        }
    }
    // Every run wrote its pictures into a folder of its own, none lost to another.
    const int pictures = static_cast<int>(
        std::distance(std::filesystem::recursive_directory_iterator(folder_ / "pictures"), {}));
    // The threads add 2 x 3 = 6 calls to the 2 single ones: 8 calls, or four rounds of the pair,
    // hence the factor 4. Calls that wrote the same names into one folder would leave the total
    // short.
    EXPECT_EQ(pictures, picturesOfOne * 4);
}

// The renderer calls from Java threads, whose stacks may be as small as 320 KiB: a whole detection,
// with the log and the pictures on, runs on one.
TEST_F(DetectorTest, ADetectionRunsOnAJavaSizedStack) {
    Settings("DumpDir = sz:" + (folder_ / "pictures").string() + "\n");
    PhantomOptions options;
    options.width = 2000;
    options.height = 2600;
    options.label = true;
    MammogramPhantom phantom(options);
    TgmImage image = phantom.Record();
    int status = -1;
    int points = 0;
    // The phantom and its image record are made outside, so the small stack carries the detection
    // and the release but not the rendering. Status and count come back through captured
    // variables, whose start values fail the checks below if the call never ran.
    ASSERT_TRUE(tergum_test::RunOnJavaSizedStack([&] {
        TgmAlgorithm algorithm = RendererOptions();
        TgmResult result{};
        status = TgmDetect(&image, &algorithm, &result);
        points = result.numSkinLinePoints;
        TgmFreeResult(&result);
    }));
    EXPECT_EQ(status, TGM_OK);
    EXPECT_GT(points, 100);
}

TEST_F(DetectorTest, BadSizesAndPaddingGiveAStatusNeverACrash) {
    struct Case {
        const char* what;
        int nx;
        int ny;
        int padding; // 0 none, 1 every pixel is padding, 2 a padding interval wider than the pixels
        int pixelType;
        int status;  // -1: any status the detector returns
    };
    // The widest accepted side is 32768, because its last index, 32767, is the largest signed
    // 16-bit value. With 32768 columns the scale is 32768 / 256 = 128, and 2 / 128 leaves no rows.
    // With 1000 rows it is 3, so 3 columns shrink to 1 and 1000 rows to 333, the size named in a
    // message checked at the end.
    const Case cases[] = {
        {"0 x 100", 0, 100, 0, TgmUnsigned16, TGM_ERROR},
        {"100 x 0", 100, 0, 0, TgmUnsigned16, TGM_ERROR},
        {"1 x 100", 1, 100, 0, TgmUnsigned16, TGM_ERROR},
        {"100 x 1", 100, 1, 0, TgmUnsigned16, TGM_ERROR},
        {"negative", -5, 100, 0, TgmUnsigned16, TGM_ERROR},
        {"32768 x 1", 32768, 1, 0, TgmUnsigned16, TGM_ERROR},
        {"32768 x 2: a working image of no rows", 32768, 2, 0, TgmUnsigned16, TGM_ERROR},
        // Sizes whose columns or rows the result's 16-bit coordinates cannot hold are refused before any work.
        {"32769 x 300", 32769, 300, 0, TgmUnsigned16, TGM_PARAM_ERROR},
        {"40000 x 300", 40000, 300, 0, TgmUnsigned16, TGM_PARAM_ERROR},
        {"300 x 40000", 300, 40000, 0, TgmSigned16, TGM_PARAM_ERROR},
        {"65535 x 1", 65535, 1, 0, TgmUnsigned16, TGM_PARAM_ERROR},
        {"3 x 1000: a working image of one column", 3, 1000, 0, TgmUnsigned16, TGM_ERROR},
        {"2 x 2", 2, 2, 0, TgmUnsigned16, -1},
        {"3 x 3", 3, 3, 0, TgmSigned16, -1},
        {"8 x 8", 8, 8, 0, TgmUnsigned16, -1},
        {"every pixel is padding", 300, 300, 1, TgmUnsigned16, TGM_ERROR},
        {"a padding interval wider than the pixels", 300, 300, 2, TgmSigned16, TGM_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A zero or negative side gets one pixel, so the vector is never empty and a negative
        // product never turns into a huge unsigned size.
        const std::size_t count =
            c.nx > 0 && c.ny > 0 ? static_cast<std::size_t>(c.nx) * static_cast<std::size_t>(c.ny) : 1;
        std::vector<std::uint16_t> pixels(count);
        // Either the constant that is also the padding value, or a spread over 0 to 3999. 7919 and
        // 4000 share no factor, so 4000 pixels in a row take each value once: 0, 3919, 3838 and so
        // on.
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<std::uint16_t>(c.padding == 1 ? 1234 : (i * 7919) % 4000);
        TgmImage image = tergum_test::ImageRecord(c.nx, c.ny, pixels, c.pixelType);
        if (c.padding != 0) {
            image.hasPixelPadding = 1;
            // Value and range are the two ends of the padding interval. Equal ends cover 1234
            // alone; 100000 and -100000, the high end given first, reach past what a 16-bit pixel
            // can hold.
            image.pixelPaddingValue = c.padding == 1 ? 1234 : 100000;
            image.pixelPaddingRange = c.padding == 1 ? 1234 : -100000;
        }
        TgmAlgorithm algorithm = RendererOptions();
        Result result;
        const int status = TgmDetect(&image, &algorithm, &result.record);
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status);
        } else {
            // The tiny sizes may end in any of these statuses, but not in TGM_PARAM_ERROR.
            EXPECT_TRUE(status == TGM_OK || status == TGM_ERROR || status == TGM_WARN_UNRELIABLE ||
                        status == TGM_WARN_SHAPE || status == TGM_WARN_BORDER)
                << status;
        }
        // An error leaves the line empty, while a warning must come with points. This also holds
        // the rows without a fixed status to a consistent record.
        if (status == TGM_ERROR || status == TGM_PARAM_ERROR) {
            EXPECT_EQ(result.record.numSkinLinePoints, 0);
        } else {
            EXPECT_GT(result.record.numSkinLinePoints, 0);
        }
    }
    // The too-small images say why.
    EXPECT_NE(Log().find("The image of 1 x 100 pixels is too small to analyse, return TGM_ERROR"), std::string::npos);
    // SetUp cleared the log once and the loop does not clear it, so messages from earlier rows are
    // still there to be found.
    EXPECT_NE(Log().find("The working image of 1 x 333 pixels is too small to analyse, return TGM_ERROR"),
              std::string::npos);
    EXPECT_NE(Log().find("Unsupported image size 40000 x 300"), std::string::npos);
}

} // namespace

namespace {

// A breast at the chest wall beside a detached disc. A disc larger than the breast is taken for it (the
// chest-wall gap is measured on the largest component, so the disc counts as touching): the result says
// the shape is not to be trusted. A smaller disc is left out and the outline keeps to the breast.
TEST_F(DetectorTest, ADetachedBlobLargerThanTheBreastGivesTheShapeWarning) {
    // The breast is a half disc of radius 220 at the wall, about 76,000 pixels. A disc of radius
    // 150 has about 70,700 and one of 280 about 246,000. Centred 620 columns from the wall, the
    // larger one spans columns 340 to 900, clear of the breast and inside the image.
    const int nx = 1000, ny = 800;
    for (int side : {TgmLeft, TgmRight}) {
        for (double radius : {150.0, 280.0}) {
            SCOPED_TRACE(std::string(side == TgmLeft ? "left" : "right") + " disc of radius " + std::to_string(radius));
            // Without this, the search for the component message below could find one from an
            // earlier case.
            std::filesystem::remove(log_);
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(nx) * ny, 200);
            // Seeded anew for each case, so the noise is repeatable. Only the bright pixels draw
            // from it; the background stays at exactly 200.
            std::mt19937 rng(3);
            std::normal_distribution<double> noise(0, 30);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // Counted from the chest wall, so one formula draws both sides while the pixel
                    // is still written at x.
                    const int column = side == TgmLeft ? x : nx - 1 - x;
                    if (std::hypot(column, y - 400.0) < 220 || std::hypot(column - 620.0, y - 400.0) < radius)
                        pixels[static_cast<std::size_t>(y) * nx + x] = static_cast<std::uint16_t>(3000 + noise(rng));
                }
            TgmImage image = tergum_test::ImageRecord(nx, ny, pixels);
            image.chestWallSide = side;
            TgmAlgorithm algorithm = RendererOptions();
            Result result;
            const int status = TgmDetect(&image, &algorithm, &result.record);
            // Only tells the two radii of this test apart. By area the turning point is 220 /
            // sqrt(2), about 156, because the breast is a half disc.
            const bool larger = radius > 200;
            EXPECT_EQ(status, larger ? TGM_WARN_SHAPE : TGM_OK);
            EXPECT_EQ(Log().find("The largest component stands off the chest wall") != std::string::npos, larger);
            // The outline must stay less than 40 pixels beyond the breast's radius of 220, far
            // short of column 470, where the smaller disc begins.
            if (!larger) {
                for (int i = 0; i < result.record.numSkinLinePoints; ++i) {
                    const int column = side == TgmLeft ? result.record.skinLinePoints[i].x
                                                       : nx - 1 - result.record.skinLinePoints[i].x;
                    ASSERT_LT(column, 260) << i;
                }
            }
        }
    }
}

} // namespace

namespace {

// What real views hold beside the breast: a digitised film's bright edge strips along the top and bottom, a
// burnt-in label, a black marker in the air; on either side. The detector keeps to the breast: no failure,
// the outline along the phantom's edge. The figures go to the test's output.
TEST_F(DetectorTest, FilmStripsLabelsAndMarkersLeaveTheOutlineOnTheBreast) {
    struct Variant {
        const char* name;
        bool strips, label, marker;
    };
    const Variant variants[] = {{"plain", false, false, false},
                                {"film edge strips", true, false, false},
                                {"burnt-in label", false, true, false},
                                {"black marker", false, false, true},
                                {"strips, label and marker", true, true, true}};
    for (const Variant& v : variants) {
        for (int side : {TgmLeft, TgmRight}) {
            SCOPED_TRACE(std::string(v.name) + (side == TgmLeft ? ", left" : ", right"));
            PhantomOptions options;
            options.width = 2000;
            options.height = 2600;
            options.chestWallSide = side;
            options.filmEdgeStrips = v.strips;
            options.label = v.label;
            options.marker = v.marker;
            MammogramPhantom phantom(options);
            TgmImage image = phantom.Record();
            TgmAlgorithm algorithm = RendererOptions();
            Result result;
            double seconds = 0.0;
            const int status = TgmA(&image, &algorithm, &result.record, &seconds);
            // A shape or border warning is let through; an unreliable result or an error fails.
            EXPECT_TRUE(status == TGM_OK || status == TGM_WARN_SHAPE || status == TGM_WARN_BORDER) << status;
            // Distances of the outline from the phantom's edge, the chest-wall column left out.
            std::vector<double> distances;
            for (int i = 0; i < result.record.numSkinLinePoints; ++i) {
                const TgmPoint& p = result.record.skinLinePoints[i];
                // Distance from the wall on either side. The cut at 30 input pixels is 3 working
                // pixels at this size's scale of 2600 / 256 = 10.
                const int fromWall = side == TgmLeft ? p.x : options.width - 1 - p.x;
                if (fromWall > 30)
                    distances.push_back(phantom.DistanceToBoundary(p.x, p.y));
            }
            // Also keeps the division for the mean and the percentile's index valid.
            ASSERT_GT(distances.size(), 100u);
            std::sort(distances.begin(), distances.end());
            double sum = 0.0;
            for (double d : distances)
                sum += d;
            const double mean = sum / static_cast<double>(distances.size());
            // Needs the sorted order. Of 1000 distances it takes index 950, which leaves 49 after
            // it, so a few far points do not decide the figure.
            const double p95 = distances[distances.size() * 95 / 100];
            // The outline lies 3 to 5 working pixels (of 10 input pixels) outside the edge by design.
            EXPECT_LE(mean, 60.0);
            EXPECT_LE(p95, 80.0);
            std::printf("[ figures  ] %s, %s: status %d, %.3f s, distance from the edge mean %.1f px, 95th percentile "
                        "%.1f px\n",
                        v.name, side == TgmLeft ? "left" : "right", status, seconds, mean, p95);
        }
    }
}

} // namespace
