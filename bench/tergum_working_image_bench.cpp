// The skin-line detector's work on the full image: the reduction of a 4096 x 5120 mammogram to its
// working image (the only step that reads every input pixel), against one pass that only reads the
// same pixels as the floor; then the smoothing of the working image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tergum/imaging/DownSampling.h"
#include "tergum/imaging/Preprocessing.h"

namespace {

// Builds one synthetic mammogram on first use, wraps it in a TgmImage and times the reduction, the
// preprocessing and the median filter on it. Every benchmark borrows the same pixel buffer and
// fetches it before its timed loop, so the cost of making it stays out of the results. The two
// filter benchmarks reduce the image once themselves and then time only the work on that small
// copy.
constexpr int kWidth = 4096;
constexpr int kHeight = 5120;

// A 14-bit half-ellipse breast on a dark background with noise, as a detector input.
const std::vector<std::uint16_t>& Mammogram() {
    static const std::vector<std::uint16_t> pixels = [] {
        std::vector<std::uint16_t> p(static_cast<std::size_t>(kWidth) * kHeight);
        std::mt19937 random(1);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The half-ellipse is centred on the left edge at mid-height and reaches 0.7 *
                // 4096, about 2867 columns, and 2304 rows up and down.
                const double u = static_cast<double>(x) / (0.7 * kWidth);
                const double v = (y - kHeight / 2.0) / (0.45 * kHeight);
                const bool inside = u * u + v * v < 1.0;
                // Tissue peaks at 9000 + 699 + 255 = 9954, below the 14-bit limit of 16383, and
                // the background runs from 300 to 555.
                p[static_cast<std::size_t>(y) * kWidth + x] =
                    static_cast<std::uint16_t>((inside ? 9000 + (x % 700) : 300) + (random() & 255));
            }
        }
        return p;
    }();
    return pixels;
}

TgmImage Input(int pixelType, int photo, bool padded) {
    TgmImage image{};
    image.nx = kWidth;
    image.ny = kHeight;
    image.pixelType = pixelType;
    // The image points into the shared static buffer and does not own it; a step that wrote
    // through this pointer would change the input of every later benchmark.
    image.pixelData = const_cast<std::uint16_t*>(Mammogram().data());
    image.photoInterpretation = photo;
    image.hasPixelPadding = padded;
    image.pixelPaddingValue = 0;
    // The darkest pixel is 300, so no pixel lies between 0 and 299.
    image.pixelPaddingRange = 299;
    return image;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight * 2);
}

// The floor: one pass that only reads every pixel (their sum).
void BM_ReadFloor(benchmark::State& state) {
    const auto& pixels = Mammogram();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint16_t p : pixels)
            sum += p;
        benchmark::DoNotOptimize(sum);
    }
    SetBytes(state);
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

void BM_DownSample(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    const TgmImage image = Input(variant == 2 ? TgmSigned16 : TgmUnsigned16, variant == 1 ? TgmMonochrome1 : TgmMonochrome2,
                                 variant == 3);
    // Both operands are integers: 5120 / 256 = 20, which makes the working image about 205 x 256.
    const double scale = std::max(kWidth, kHeight) / 256;
    for (auto _ : state) {
        // Declared inside the loop, so allocating and freeing the result is part of the measured
        // time.
        tergum::Image16 working;
        tergum::DownSampling::DownSampleByPixelType(image, scale, working);
        benchmark::DoNotOptimize(working.pixels);
    }
    SetBytes(state);
    state.SetLabel(variant == 0 ? "unsigned" : variant == 1 ? "unsigned MONOCHROME1" : variant == 2 ? "signed" : "unsigned padded");
}
BENCHMARK(BM_DownSample)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Preprocess(benchmark::State& state) {
    tergum::Image16 working;
    tergum::DownSampling::DownSampleByPixelType(Input(TgmUnsigned16, TgmMonochrome2, false), 20, working);
    for (auto _ : state) {
        // Each iteration starts from an unprocessed copy, and the time includes making that copy.
        tergum::Image16 image(working);
        tergum::Preprocessing::Preprocess(image);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetLabel(std::to_string(working.width) + "x" + std::to_string(working.height));
}
BENCHMARK(BM_Preprocess)->Unit(benchmark::kMillisecond);

void BM_MedianFilter(benchmark::State& state) {
    tergum::Image16 working;
    // Factor 10 instead of 20 leaves about 410 x 512 pixels, four times as many as BM_Preprocess
    // gets.
    tergum::DownSampling::DownSampleByPixelType(Input(TgmUnsigned16, TgmMonochrome2, false), 10, working);
    const int radius = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tergum::Image16 median = tergum::Preprocessing::MedianFilter(working, radius);
        benchmark::DoNotOptimize(median.pixels);
    }
    state.SetLabel(std::to_string(working.width) + "x" + std::to_string(working.height));
}
BENCHMARK(BM_MedianFilter)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
