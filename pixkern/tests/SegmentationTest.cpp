// Thresholds, Otsu, marker labelling and counting against plain loops, a brute-force Otsu and an
// independent breadth-first labeller.
#include "pixkern/Pixkern.h"
#include "pixkern/tests/TestPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

using pixtest::Plane;
using pixtest::Shape;
using pixtest::describe;
using pixtest::shapes;

namespace {

// The expectation is computed on samples widened to int, so neither t nor value can wrap in it.
// The comparison is strict: a sample equal to t keeps its value. Each destination row carries one
// padding sample, which would lose its sentinel if a primitive wrote past the row.
template <class T, class F> void checkGTVal(F threshold, T t, T value) {
    std::mt19937 rng(51);
    for (const Shape& s : shapes()) {
        Plane<T> src(s.width, s.height, 1, s.pad), dst(s.width, s.height, 1, 1);
        src.randomize(rng);
        ASSERT_EQ(PIX_OK, threshold(src.data(), src.step(), dst.data(), dst.step(), src.size(), t, value));
        std::vector<int> expected = src.samples();
        for (int& v : expected)
            v = v > t ? value : v;
        EXPECT_EQ(expected, dst.samples()) << describe(s);
        EXPECT_TRUE(dst.paddingIntact());
    }
}

TEST(PixkernThreshold, GreaterThanBecomesTheValue) {
    checkGTVal<uint8_t>(ippiThreshold_GTVal_8u_C1R, 0, 255); // the body part's black-and-white step
    // The replacement may lie below the threshold, so this is no clamp: 201 becomes 7 while 200
    // stays 200.
    checkGTVal<uint8_t>(ippiThreshold_GTVal_8u_C1R, 200, 7);
    // With the threshold equal to the value the call acts as an upper limit: 5000 becomes 4095.
    checkGTVal<uint16_t>(ippiThreshold_GTVal_16u_C1R, 4095, 4095);
    // A negative threshold needs a signed comparison: -99 becomes 100, while -100 and all below it
    // stay.
    checkGTVal<int16_t>(ippiThreshold_GTVal_16s_C1R, -100, 100);
}

TEST(PixkernThreshold, BelowAndAbove) {
    std::mt19937 rng(52);
    for (const Shape& s : shapes()) {
        Plane<uint8_t> src(s.width, s.height, 1, s.pad), dst(s.width, s.height, 1, 1);
        src.randomize(rng);
        // Both replacements are 0, so samples 0 to 30 and 255 turn to 0, while the bounds 31 and
        // 254 themselves stay.
        ASSERT_EQ(PIX_OK, ippiThreshold_LTValGTVal_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), 31,
                                                          0, 254, 0));
        std::vector<int> expected = src.samples();
        for (int& v : expected)
            v = v < 31 || v > 254 ? 0 : v;
        EXPECT_EQ(expected, dst.samples()) << describe(s);
        EXPECT_TRUE(dst.paddingIntact());
    }
    // Every sample equals both thresholds, and the replacements 1 and 9 differ from 5 and from
    // each other, so a comparison that wrongly included equality would show, and on which side.
    Plane<uint8_t> img(3, 3), out(3, 3);
    img.fill(5);
    ASSERT_EQ(PIX_OK, ippiThreshold_LTValGTVal_8u_C1R(img.data(), img.step(), out.data(), out.step(), img.size(), 5, 1,
                                                      5, 9));
    EXPECT_EQ(std::vector<int>(9, 5), out.samples()) << "equal to both thresholds stays";
    // A lower threshold of 6 above an upper one of 5 must be refused, since a sample could then
    // lie beyond both.
    EXPECT_EQ(PIX_ERR_THRESHOLD, ippiThreshold_LTValGTVal_8u_C1R(img.data(), img.step(), out.data(), out.step(),
                                                                 img.size(), 6, 0, 5, 0));
}

// Otsu by the textbook formula in double precision, first maximum.
int bruteOtsu(const std::vector<int>& samples) {
    std::vector<double> hist(256, 0.0);
    for (int v : samples)
        hist[v] += 1;
    const double n = static_cast<double>(samples.size());
    // These starting values are also the answer for an image of one value: no split leaves both
    // classes filled, so nothing replaces threshold 0.
    int best = 0;
    double bestVar = 0;
    for (int t = 0; t < 256; ++t) {
        double n0 = 0, s0 = 0, n1 = 0, s1 = 0;
        // The lower class includes t itself, in keeping with a threshold step that replaces only
        // samples greater than t.
        for (int v = 0; v < 256; ++v)
            (v <= t ? n0 : n1) += hist[v], (v <= t ? s0 : s1) += hist[v] * v;
        // An empty class has no mean; going on would divide by zero.
        if (n0 == 0 || n1 == 0)
            continue;
        const double w0 = n0 / n, w1 = n1 / n, m0 = s0 / n0, m1 = s1 / n1;
        // For equal numbers of 10 and 200 the weights are 0.5 each and the means 190 apart, so the
        // variance is 0.25 x 190 x 190 = 9025 for each t from 10 to 199.
        const double var = w0 * w1 * (m0 - m1) * (m0 - m1);
        // The strict comparison keeps the first of equal maxima; with >= the last one would win,
        // 199 instead of 10 in an image of 10 and 200.
        if (var > bestVar)
            best = t, bestVar = var;
    }
    return best;
}

TEST(PixkernOtsu, EqualsTheBruteForceBetweenClassMaximum) {
    std::mt19937 rng(53);
    for (int trial = 0; trial < 200; ++trial) {
        // There are seven shapes and four kinds of image; as 7 and 4 share no factor, every 28
        // trials pair each shape with each kind.
        const Shape& s = shapes()[trial % shapes().size()];
        Plane<uint8_t> img(s.width, s.height, 1, s.pad);
        switch (trial % 4) {
        case 0:
            img.randomize(rng);
            break;
        case 1: // two clusters, as background and tissue
            // Dark samples fall in 20 to 49 and bright ones in 150 to 229. No threshold inside the
            // gap changes the split, so these images also test that the first of a run of equal
            // maxima is answered.
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    img.at(x, y) = static_cast<uint8_t>(rng() % 2 ? 20 + rng() % 30 : 150 + rng() % 80);
            break;
        case 2:
            // Only the values 0 to 4 occur, so the histogram is nearly empty and the smallest
            // shapes may hold a single value.
            img.randomize(rng, 0, 4);
            break;
        default:
            img.randomize(rng, 100, 140);
        }
        uint8_t t = 99;
        ASSERT_EQ(PIX_OK, ippiComputeThreshold_Otsu_8u_C1R(img.data(), img.step(), img.size(), &t));
        EXPECT_EQ(bruteOtsu(img.samples()), t) << "trial " << trial;
    }
}

TEST(PixkernOtsu, TiesGoToTheFirstThreshold) {
    // Two values: every t between them splits alike; the first is 10. One value: 0. Three equal clusters
    // 10, 20, 30: splits after 10 and after 20 tie exactly; the first wins.
    struct Case {
        std::vector<int> values;
        int expected;
    };
    // For 10, 20, 30 the split after 10 gives 1/3 x 2/3 x (10 - 25)² = 50, and the split after 20
    // gives 2/3 x 1/3 x (15 - 30)² = 50 as well.
    const Case cases[] = {{{10, 200}, 10}, {{77}, 0}, {{10, 20, 30}, 10}, {{0, 255}, 0}};
    for (const Case& c : cases) {
        // The width is a multiple of the number of values, so the cycling below gives each value
        // the same number of pixels; unequal clusters would break the tie.
        Plane<uint8_t> img(static_cast<int>(c.values.size()) * 4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < img.width(); ++x)
                img.at(x, y) = static_cast<uint8_t>(c.values[x % c.values.size()]);
        // None of the expected answers is 99, so a call that left t unwritten would fail.
        uint8_t t = 99;
        ASSERT_EQ(PIX_OK, ippiComputeThreshold_Otsu_8u_C1R(img.data(), img.step(), img.size(), &t));
        EXPECT_EQ(c.expected, t);
    }
}

// Independent labeller: breadth-first search from each unvisited marker in raster order.
struct BfsResult {
    std::vector<int> labels; // per pixel, component number from 0, -1 for background
    int components = 0;
};

BfsResult bfsLabel(const Plane<uint8_t>& img, bool eight) {
    const int w = img.width(), h = img.height();
    BfsResult r;
    r.labels.assign(static_cast<size_t>(w) * h, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (img.at(x, y) == 0 || r.labels[y * w + x] >= 0)
                continue;
            // Numbers follow the raster order of each component's first pixel. checkLabels
            // compares exact labels, so the primitive has to number its components in the same
            // order.
            const int id = r.components++;
            std::deque<std::pair<int, int>> queue{{x, y}};
            // A pixel is labelled when it is queued, not when it is taken out; otherwise several
            // neighbours could queue it again.
            r.labels[y * w + x] = id;
            while (!queue.empty()) {
                const auto [cx, cy] = queue.front();
                queue.pop_front();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // The centre is skipped, and so are the four diagonal neighbours unless
                        // eight-connectivity is asked for.
                        if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0))
                            continue;
                        const int nx = cx + dx, ny = cy + dy;
                        // The bounds are tested before the image and the labels are read, so a
                        // neighbour outside the region is never indexed.
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || img.at(nx, ny) == 0 || r.labels[ny * w + nx] >= 0)
                            continue;
                        r.labels[ny * w + nx] = id;
                        queue.emplace_back(nx, ny);
                    }
            }
        }
    return r;
}

// Labels a random mask and compares with the breadth-first labeller; answers the component count.
int checkLabels(std::mt19937& rng, int w, int h, int pad, int density, int norm, int minLabel, int maxLabel,
                const std::string& what) {
    Plane<uint8_t> img(w, h, 1, pad);
    // About density percent of the pixels become markers, with random values from 1 to 255.
    // Touching markers of different values still belong to one component.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) = static_cast<uint8_t>(static_cast<int>(rng() % 100) < density ? 1 + rng() % 255 : 0);
    // The reference has to be taken first, because the primitive writes its labels over the mask.
    const BfsResult ref = bfsLabel(img, norm == PIX_NORM_INF);
    int bytes = 0;
    EXPECT_EQ(PIX_OK, ippiLabelMarkersGetBufferSize_8u_C1R(img.size(), &bytes));
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    int number = -1;
    EXPECT_EQ(PIX_OK, ippiLabelMarkers_8u_C1IR(img.data(), img.step(), img.size(), minLabel, maxLabel, norm, &number,
                                               buffer.data()));
    // The number of labels available: 5 to 9 gives 5, and 254 to 254 gives 1.
    const int cap = maxLabel - minLabel + 1;
    EXPECT_EQ(std::min(ref.components, cap), number) << what;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = ref.labels[y * w + x];
            // Component 0 gets minLabel, and those past the range share maxLabel. With labels 5 to
            // 9, component 3 gets 8, while component 4 and all later ones get 9.
            const int expected = c < 0 ? 0 : minLabel + std::min(c, cap - 1);
            // Mismatches are summed so that a bad labelling gives one failure for the image
            // instead of one for each pixel.
            wrong += expected != img.at(x, y);
        }
    EXPECT_EQ(0, wrong) << what;
    EXPECT_TRUE(img.paddingIntact()) << what;
    // The count is returned uncapped, so a caller can tell whether the mask had more components
    // than labels.
    return ref.components;
}

TEST(PixkernLabelMarkers, EqualsABreadthFirstLabellerOn500RandomMasks) {
    std::mt19937 rng(54);
    for (int trial = 0; trial < 500; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 30);
        const int density = 10 + static_cast<int>(rng() % 80);
        // Every fifth trial uses the L1 norm, where only horizontal and vertical neighbours
        // connect; the others connect diagonals too.
        const int norm = trial % 5 == 4 ? PIX_NORM_L1 : PIX_NORM_INF;
        checkLabels(rng, w, h, static_cast<int>(rng() % 4), density, norm, 1, 254,
                    "trial " + std::to_string(trial) + " " + std::to_string(w) + "x" + std::to_string(h));
    }
}

TEST(PixkernLabelMarkers, ComponentsBeyondTheLastLabelShareIt) {
    std::mt19937 rng(55);
    // Each lower bound is the number of labels in the range. Without more components than that,
    // the sharing of the last label would not be exercised at all.
    EXPECT_GT(checkLabels(rng, 120, 90, 1, 12, PIX_NORM_INF, 1, 254, "cap 254"), 254);
    EXPECT_GT(checkLabels(rng, 60, 40, 0, 20, PIX_NORM_INF, 5, 9, "labels 5 to 9"), 5);
    EXPECT_GT(checkLabels(rng, 60, 40, 0, 30, PIX_NORM_L1, 254, 254, "one label"), 1);
    // A checkerboard is one component under the infinity norm and every square alone under L1.
    Plane<uint8_t> board(9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            board.at(x, y) = (x + y) % 2 ? 0 : 255;
    // Labelling overwrites its image, so the second norm needs its own untouched board.
    Plane<uint8_t> copy = board;
    int bytes = 0, number = 0;
    ASSERT_EQ(PIX_OK, ippiLabelMarkersGetBufferSize_8u_C1R(board.size(), &bytes));
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    ASSERT_EQ(PIX_OK, ippiLabelMarkers_8u_C1IR(board.data(), board.step(), board.size(), 1, 254, PIX_NORM_INF, &number,
                                               buffer.data()));
    EXPECT_EQ(1, number);
    ASSERT_EQ(PIX_OK, ippiLabelMarkers_8u_C1IR(copy.data(), copy.step(), copy.size(), 1, 254, PIX_NORM_L1, &number,
                                               buffer.data()));
    // Of the 63 squares, the 32 with an even x + y are markers, as all four corners are.
    EXPECT_EQ(32, number);
}

TEST(PixkernLabelMarkers, LabelRangeAndNorm) {
    Plane<uint8_t> img(4, 4);
    img.fill(1);
    std::vector<uint8_t> buffer(4096);
    // No labelling can yield -7, so finding it again at the end shows that the refused calls did
    // not write the count.
    int number = -7;
    struct Case {
        int minLabel, maxLabel, norm, status;
    };
    // The ranges refused are one that starts at 0, the background's value, one that ends at 255,
    // and one whose first label lies above its last. The two norm cases use the valid range 1 to
    // 254, so only the norm can be the reason.
    const Case cases[] = {{0, 254, 0, PIX_ERR_LABEL}, {1, 255, 0, PIX_ERR_LABEL}, {10, 9, 0, PIX_ERR_LABEL},
                          {1, 254, 2, PIX_ERR_NORM},  {1, 254, -1, PIX_ERR_NORM}};
    for (const Case& c : cases)
        EXPECT_EQ(c.status, ippiLabelMarkers_8u_C1IR(img.data(), img.step(), img.size(), c.minLabel, c.maxLabel, c.norm,
                                                     &number, buffer.data()));
    EXPECT_EQ(-7, number);
    EXPECT_EQ(std::vector<int>(16, 1), img.samples()) << "a refused labelling leaves the image";
    EXPECT_EQ(PIX_ERR_NULL_PTR,
              ippiLabelMarkers_8u_C1IR(img.data(), img.step(), img.size(), 1, 254, 0, &number, nullptr));
    int bytes = 0;
    // 65535 x 65535 is 4294836225 pixels, more than the int that returns the buffer size can
    // express.
    EXPECT_EQ(PIX_ERR_SIZE, ippiLabelMarkersGetBufferSize_8u_C1R({65535, 65535}, &bytes));
    EXPECT_EQ(PIX_ERR_SIZE, ippiLabelMarkersGetBufferSize_8u_C1R({0, 10}, &bytes));
}

TEST(PixkernCountInRange, CountsInclusiveBounds) {
    std::mt19937 rng(56);
    for (const Shape& s : shapes()) {
        Plane<uint8_t> img(s.width, s.height, 1, s.pad);
        // Samples lie in 0 to 9, so the range 0 to 9 must count every pixel, 10 to 255 none, and 3
        // to 3 a single value, which counts only if both bounds are inclusive.
        img.randomize(rng, 0, 9);
        for (const std::pair<int, int>& range : {std::pair{3, 3}, {0, 9}, {2, 7}, {10, 255}}) {
            const int lo = range.first, hi = range.second;
            int count = -1;
            ASSERT_EQ(PIX_OK, ippiCountInRange_8u_C1R(img.data(), img.step(), img.size(), &count,
                                                      static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)));
            const std::vector<int> v = img.samples();
            EXPECT_EQ(std::count_if(v.begin(), v.end(), [&](int x) { return x >= lo && x <= hi; }), count);
        }
    }
    Plane<uint8_t> img(2, 2);
    int count = -1;
    EXPECT_EQ(PIX_ERR_THRESHOLD, ippiCountInRange_8u_C1R(img.data(), img.step(), img.size(), &count, 5, 4));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiCountInRange_8u_C1R(img.data(), img.step(), img.size(), nullptr, 0, 4));
    // Neither the reversed range nor the null pointer call may have touched the count.
    EXPECT_EQ(-1, count);
}

} // namespace
