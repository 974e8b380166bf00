// Level-table lookup against a search over the levels, pass-through outside them, and the window-level
// shape the renderer builds (one level per stored value, then a saturating conversion).
#include "pixkern/Pixkern.h"
#include "pixkern/tests/TestPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

using pixtest::Plane;
using pixtest::Shape;
using pixtest::describe;
using pixtest::shapes;

namespace {

// The looked-up value of v by a plain search over the levels.
template <class T> int referenceLookup(int v, const std::vector<int32_t>& values, const std::vector<int32_t>& levels) {
    // The levels bound levels.size() - 1 half-open intervals, so values holds one entry fewer than
    // levels. With non-decreasing levels at most one interval can hold v. A repeated level makes
    // an empty interval that no v satisfies, so the value belonging to it is skipped.
    for (size_t k = 0; k + 1 < levels.size(); ++k)
        if (v >= levels[k] && v < levels[k + 1])
            return std::clamp<int>(values[k], std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    // Reached when v lies below the first level or at or above the last one. v started as a sample
    // of type T, so it needs no clamp, unlike the table values above.
    return v;
}

// Random non-decreasing levels, some outside the type's range and some repeated, with random values.
void randomTable(std::mt19937& rng, int lo, int hi, int n, std::vector<int32_t>& values, std::vector<int32_t>& levels) {
    // The extra 50 puts some levels beyond the sample type, and the extra 1000 makes some values
    // need saturation. For uint8_t, levels fall in -50 .. 305 and values in -1000 .. 1255.
    std::uniform_int_distribution<int> level(lo - 50, hi + 50), value(lo - 1000, hi + 1000);
    levels.resize(n);
    for (int& l : levels)
        l = level(rng);
    // The lookup refuses decreasing levels, so the draws must be sorted before use. Duplicates are
    // kept on purpose of coverage: they form empty intervals.
    std::sort(levels.begin(), levels.end());
    // n levels enclose n - 1 intervals, so n has to be at least 2 for the table to hold a value.
    values.resize(n - 1);
    for (int& v : values)
        v = value(rng);
}

// Runs one lookup entry point over the test shapes with tables of 2, 3, 17 and 300 levels, first
// into a separate plane and then onto its own source. The fixed seed repeats the same planes and
// tables on each run, so a failure can be reproduced.
template <class T, class F> void checkLookup(F lut) {
    std::mt19937 rng(31);
    const int lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    for (const Shape& s : shapes())
        for (int n : {2, 3, 17, 300}) {
            std::vector<int32_t> values, levels;
            randomTable(rng, lo, hi, n, values, levels);
            Plane<T> src(s.width, s.height, 1, s.pad), dst(s.width, s.height, 1, 1);
            src.randomize(rng);
            // ASSERT_EQ returns from this helper alone, so after a failure the calling test still
            // goes on to its next sample type. It also requires the helper to return void.
            ASSERT_EQ(PIX_OK, lut(src.data(), src.step(), dst.data(), dst.step(), src.size(), values.data(),
                                  levels.data(), n));
            // The expected samples must be taken here, while src still holds its input; the
            // in-place call further down overwrites it.
            std::vector<int> expected = src.samples();
            for (int& v : expected)
                v = referenceLookup<T>(v, values, levels);
            EXPECT_EQ(expected, dst.samples()) << describe(s) << " levels " << n;
            EXPECT_TRUE(dst.paddingIntact());
            // In place gives the same.
            ASSERT_EQ(PIX_OK, lut(src.data(), src.step(), src.data(), src.step(), src.size(), values.data(),
                                  levels.data(), n));
            EXPECT_EQ(expected, src.samples());
        }
}

TEST(PixkernLookup, MatchesASearchOverTheLevels) {
    checkLookup<uint8_t>(ippiLUT_8u_C1R);
    checkLookup<uint16_t>(ippiLUT_16u_C1R);
    checkLookup<int16_t>(ippiLUT_16s_C1R);
}

TEST(PixkernLookup, ValuesOutsideTheLevelsPassThroughUnchanged) {
    // Levels 100 .. 104 (four values): 99 and 104 and above are untouched; the closing level is exclusive.
    const int32_t values[] = {-7, 1000, 70000, 3};
    // Five levels for four values: the last level only closes the interval that starts at 103.
    const int32_t levels[] = {100, 101, 102, 103, 104};
    Plane<uint16_t> u(8, 1);
    const uint16_t in[] = {0, 99, 100, 101, 102, 103, 104, 65535};
    // The plane is a single row, so the samples can be copied from data() onwards without regard
    // to the step.
    std::copy(std::begin(in), std::end(in), u.data());
    Plane<uint16_t> out(8, 1);
    ASSERT_EQ(PIX_OK, ippiLUT_16u_C1R(u.data(), u.step(), out.data(), out.step(), u.size(), values, levels, 5));
    // 100 maps to -7 and is raised to 0, 101 maps to 1000, 102 maps to 70000 and is cut to 65535,
    // and 103 maps to 3. The first two and last two samples keep their input.
    EXPECT_EQ((std::vector<int>{0, 99, 0, 1000, 65535, 3, 104, 65535}), out.samples()) << "saturated to 16 bits";

    Plane<int16_t> s(6, 1);
    const int16_t sin[] = {-32768, -2049, -2048, 0, 2047, 2048};
    std::copy(std::begin(sin), std::end(sin), s.data());
    // Signed 12-bit window table: levels -2048 .. 2047 and the closing level 2048, all mapped to 5.
    std::vector<int32_t> lv(4097), vv(4096, 5);
    // The bound is inclusive because there is one level more than there are values: i = 0 gives
    // -2048 and i = 4096 gives the closing level 2048.
    for (int i = 0; i <= 4096; ++i)
        lv[i] = -2048 + i;
    Plane<int16_t> sout(6, 1);
    ASSERT_EQ(PIX_OK, ippiLUT_16s_C1R(s.data(), s.step(), sout.data(), sout.step(), s.size(), vv.data(), lv.data(), 4097));
    // -2048 and 2047 are the first and last samples the table replaces; their neighbours -2049 and
    // 2048 come out as they went in.
    EXPECT_EQ((std::vector<int>{-32768, -2049, 5, 5, 5, 2048}), sout.samples());
}

TEST(PixkernLookup, ThreeChannelsEachWithItsTable) {
    std::mt19937 rng(32);
    for (const Shape& s : shapes()) {
        std::vector<int32_t> values[3], levels[3];
        // The channels get tables of 257, 5 and 2 levels, so using one channel's count or table
        // for another would change the result. Two levels, with one interval between them, is the
        // smallest table accepted.
        int n[3] = {256 + 1, 5, 2};
        for (int c = 0; c < 3; ++c)
            randomTable(rng, 0, 255, n[c], values[c], levels[c]);
        // The three-channel call takes arrays of table pointers. They point into the vectors
        // above, which must not be resized until the call is done.
        const int32_t* pv[3] = {values[0].data(), values[1].data(), values[2].data()};
        const int32_t* pl[3] = {levels[0].data(), levels[1].data(), levels[2].data()};
        Plane<uint8_t> src(s.width, s.height, 3, s.pad), dst(s.width, s.height, 3, 2);
        src.randomize(rng);
        ASSERT_EQ(PIX_OK, ippiLUT_8u_C3R(src.data(), src.step(), dst.data(), dst.step(), src.size(), pv, pl, n));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(referenceLookup<uint8_t>(src.at(x, y, c), values[c], levels[c]), dst.at(x, y, c));
        EXPECT_TRUE(dst.paddingIntact());
    }
}

TEST(PixkernLookup, WindowTableOf16384LevelsThenSaturatingConversion) {
    // The renderer's 14-bit window: entry i of 16384 for stored value i, levels 0 .. 16384. Values at
    // and above 16384 pass through the lookup and saturate to 255 in the conversion.
    std::vector<int32_t> levels(16385), values(16384);
    // Levels one apart give each stored value i its own interval [i, i + 1), so this lookup
    // behaves like direct indexing.
    for (int i = 0; i <= 16384; ++i)
        levels[i] = i;
    // A linear ramp in integer arithmetic: 4000 and below give 0, 8000 gives 4000 * 255 / 8000 =
    // 127, and 12000 and above give 255. The largest product, 12383 * 255, stays well inside int.
    for (int i = 0; i < 16384; ++i)
        values[i] = std::clamp((i - 4000) * 255 / 8000, 0, 255);
    std::mt19937 rng(33);
    Plane<uint16_t> src(37, 13, 1, 3), mapped(37, 13, 1, 1);
    // Drawing up to 20000 mixes samples the table covers with samples from 16384 upwards that it
    // does not.
    src.randomize(rng, 0, 20000);
    Plane<uint8_t> out(37, 13, 1, 5);
    ASSERT_EQ(PIX_OK, ippiLUT_16u_C1R(src.data(), src.step(), mapped.data(), mapped.step(), src.size(), values.data(),
                                      levels.data(), 16385));
    ASSERT_EQ(PIX_OK, ippiConvert_16u8u_C1R(mapped.data(), mapped.step(), out.data(), out.step(), src.size()));
    std::vector<int> expected = src.samples();
    // Table results already lie in 0 .. 255, so the conversion changes just the samples that
    // passed through.
    for (int& v : expected)
        v = v < 16384 ? values[v] : 255;
    EXPECT_EQ(expected, out.samples());
    EXPECT_TRUE(out.paddingIntact());
}

TEST(PixkernLookup, LevelsThatDecreaseOrAreTooFewAreRefused) {
    Plane<uint8_t> src(3, 3), dst(3, 3);
    src.fill(1);
    const int32_t values[] = {9, 9, 9};
    const int32_t decreasing[] = {0, 5, 4, 10};
    const int32_t equal[] = {0, 5, 5, 10};
    EXPECT_EQ(PIX_ERR_LUT_LEVELS, ippiLUT_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), values,
                                                 decreasing, 4));
    // The count of 1 is what is refused here: a single level encloses no interval. The array
    // itself is longer and in order.
    EXPECT_EQ(PIX_ERR_LUT_LEVELS, ippiLUT_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), values,
                                                 equal, 1));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiLUT_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), nullptr,
                                               equal, 4));
    // This check has to stand before the accepted call below, which fills dst; until then the
    // refused calls must have left the sentinel in place.
    EXPECT_EQ(std::vector<int>(9, Plane<uint8_t>::kSentinel), dst.samples());
    // Equal neighbours make an empty interval: 1 lies in [0, 5) and takes the first value.
    ASSERT_EQ(PIX_OK, ippiLUT_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), values, equal, 4));
    EXPECT_EQ(std::vector<int>(9, 9), dst.samples());
    // The first two channels are in order and the third has one level, so a single bad channel is
    // enough to refuse the whole call.
    const int n[3] = {4, 4, 1};
    const int32_t* pv[3] = {values, values, values};
    const int32_t* pl[3] = {equal, equal, equal};
    Plane<uint8_t> rgb(2, 2, 3), rgbOut(2, 2, 3);
    EXPECT_EQ(PIX_ERR_LUT_LEVELS, ippiLUT_8u_C3R(rgb.data(), rgb.step(), rgbOut.data(), rgbOut.step(), rgb.size(), pv,
                                                 pl, n));
}

TEST(PixkernLookup, PaletteIntoBytesMasksTheSampleToTheTableBits) {
    std::mt19937 rng(35);
    // 65536 entries serve the widest case, 16 bits; the narrower cases read just the front of the
    // same table.
    std::vector<uint8_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
    Plane<uint16_t> src(29, 11, 1, 3);
    src.randomize(rng, 0, 65535);
    for (int bits : {16, 14, 1}) {
        SCOPED_TRACE(bits);
        Plane<uint8_t> out(29, 11, 1, 5);
        ASSERT_EQ(PIX_OK, ippiLUTPalette_16u8u_C1R(src.data(), src.step(), out.data(), out.step(), src.size(),
                                                   table.data(), bits));
        std::vector<int> expected = src.samples();
        // With 14 bits the mask is 16383, so sample 16385 reads entry 1; with 1 bit the choice is
        // between entries 0 and 1.
        for (int& v : expected)
            v = table[static_cast<size_t>(v) & ((1u << bits) - 1u)];
        EXPECT_EQ(expected, out.samples());
        EXPECT_TRUE(out.paddingIntact());
    }
    Plane<uint8_t> bytes(5, 4, 1, 2), out(5, 4, 1, 1);
    bytes.randomize(rng);
    ASSERT_EQ(PIX_OK, ippiLUTPalette_8u_C1R(bytes.data(), bytes.step(), out.data(), out.step(), bytes.size(),
                                            table.data(), 8));
    std::vector<int> expected = bytes.samples();
    for (int& v : expected)
        v = table[static_cast<size_t>(v)];
    EXPECT_EQ(expected, out.samples());
    EXPECT_EQ(PIX_ERR_SIZE, ippiLUTPalette_8u_C1R(bytes.data(), bytes.step(), out.data(), out.step(), bytes.size(),
                                                  table.data(), 9));
    // bytes.size() is 5 x 4, which fits in both planes, so the bit count of 0 is the one bad
    // argument.
    EXPECT_EQ(PIX_ERR_SIZE, ippiLUTPalette_16u8u_C1R(src.data(), src.step(), out.data(), out.step(), bytes.size(),
                                                     table.data(), 0));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiLUTPalette_8u_C1R(bytes.data(), bytes.step(), out.data(), out.step(),
                                                      bytes.size(), nullptr, 8));
}

// Planes of a few million samples are cut into bands of rows worked side by side: every row, the last odd
// one included, comes out as the plain pass gives it, and the padding between rows stays untouched.
TEST(PixkernLookup, PaletteOverALargePlaneEqualsThePlainPassRowForRow) {
    std::mt19937 rng(36);
    std::vector<uint8_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>((i * 13) ^ (i >> 7));
    // The planes hold 4,202,499, 8,415,247 and 4,200,000 samples. The heights 2051 and 2053 are
    // odd, so the rows cannot be split evenly in two, and the one-column plane has very many rows
    // of a single sample.
    for (const auto& [width, height] : {std::pair{2049, 2051}, std::pair{4099, 2053}, std::pair{1, 4200000}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Plane<uint16_t> src(width, height, 1, 1);
        src.randomize(rng, 0, 65535);
        Plane<uint8_t> out(width, height, 1, 3);
        ASSERT_EQ(PIX_OK, ippiLUTPalette_16u8u_C1R(src.data(), src.step(), out.data(), out.step(), src.size(),
                                                   table.data(), 14));
        std::vector<int> expected = src.samples();
        // 0x3fff is the mask for the 14 bits passed to the call, so the expected values come from
        // the first 16384 entries of the larger table.
        for (int& v : expected)
            v = table[static_cast<size_t>(v) & 0x3fffu];
        EXPECT_EQ(expected, out.samples());
        EXPECT_TRUE(out.paddingIntact());
    }
}

} // namespace
