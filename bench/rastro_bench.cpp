// The renderer's image queries on a mammogram-sized image (4096 x 5120, 16-bit, 14 bits of noise over a
// smooth ramp, 42 MB): statistics in the ellipse inscribed in a 3000 x 4000 box (with and without padding
// replacement), in the same box as a rectangle, and the minimum/maximum scan of the whole image (unsigned
// and signed samples). Single-threaded, as the renderer runs them.
//
// Compared in the same run with numpy (Debian's python3-numpy) on the same pixels: a[mask].min/max/mean/std
// for the ellipse (the mask built beforehand, outside the timing) and a.min(), a.max() for the scan; numpy's
// results are checked against ours and the ratio of the medians is printed.
//
// Run from the release build: build/release/bin/rastro_bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchMedian.h"
#include "bench/BenchPython.h"
#include "pixkern/Pixkern.h"
#include "rastro/image/QNImage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 4096, kH = 5120;
constexpr int kBoxX = 548, kBoxY = 560, kBoxW = 3000, kBoxH = 4000;

// The phantom, as unsigned or signed 16-bit samples in an image that owns its aligned buffer.
std::unique_ptr<QNImage> MakePhantom(bool isSigned) {
    auto image = std::make_unique<QNImage>();
    int step = 0;
    std::uint16_t* data = ippiMalloc_16u_C1(kW, kH, &step);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 300.0);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(reinterpret_cast<char*>(data) + static_cast<std::ptrdiff_t>(y) * step);
        for (int x = 0; x < kW; ++x) {
            const double v = 2000.0 + 10000.0 * x / kW + noise(random);
            const int sample = static_cast<int>(std::clamp(v, 0.0, 16383.0));
            row[x] = static_cast<std::uint16_t>(isSigned ? sample - 8192 : sample);
        }
    }
    image->setData(static_cast<void*>(data));
    image->setWidth(kW);
    image->setHeight(kH);
    image->setStepBytes(step);
    image->setColorModel(MONOCHROME2_16);
    image->setSigned(isSigned);
    image->setBitsAllocated(16);
    image->setBitsStored(14);
    image->setHighBit(13);
    image->setMinMaxPixelValues(isSigned ? -8192 : 0, isSigned ? 8191 : 16383);
    return image;
}

QNImage& Phantom(bool isSigned) {
    static std::unique_ptr<QNImage> images[2];
    std::unique_ptr<QNImage>& image = images[isSigned ? 1 : 0];
    if (!image)
        image = MakePhantom(isSigned);
    return *image;
}

// Pixels in the ellipse inscribed in the box (about pi / 4 of it).
constexpr double kEllipsePixels = 3.14159265358979 / 4 * kBoxW * kBoxH;

void BM_EllipseStatistics(benchmark::State& state, int padding) {
    QNImage& image = Phantom(false);
    image.setPixelPaddingValue(padding);
    int stats[4];
    for (auto _ : state) {
        if (!image.getStatisticsInEllipse(kBoxX, kBoxY, kBoxW, kBoxH, stats))
            state.SkipWithError("statistics failed");
        benchmark::DoNotOptimize(stats);
    }
    image.setPixelPaddingValue(0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEllipsePixels));
}

void BM_RectangleStatistics(benchmark::State& state) {
    QNImage& image = Phantom(false);
    int stats[4];
    for (auto _ : state) {
        if (!image.getStatisticsInRectangle(kBoxX, kBoxY, kBoxW, kBoxH, stats))
            state.SkipWithError("statistics failed");
        benchmark::DoNotOptimize(stats);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBoxW) * kBoxH);
}

void BM_MinMaxScan(benchmark::State& state, bool isSigned) {
    QNImage& image = Phantom(isSigned);
    for (auto _ : state) {
        if (!image.updateMinMaxPixelValue())
            state.SkipWithError("scan failed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kW) * kH);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kW) * kH * 2);
}

// Padding 20000 lies above the stored maximum, so the replacement is active (no pixel holds it).
BENCHMARK_CAPTURE(BM_EllipseStatistics, plain, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EllipseStatistics, padding_replaced, 20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MinMaxScan, unsigned16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MinMaxScan, signed16, true)->Unit(benchmark::kMillisecond);

// numpy on the same pixels: builds the ellipse's mask row by row from the same midpoint scan (outside the
// timing), then prints its results and median times: "min max mean std ellipse_ms scan_min scan_max scan_ms".
const char* kNumpy = R"PY(
import sys, time, numpy as np
path, w, h, bx, by, bw, bh = sys.argv[1], *map(int, sys.argv[2:8])
a = np.fromfile(path, dtype=np.uint16).reshape(h, w)
mask = np.zeros((h, w), dtype=bool)
A, B = bw // 2, bh // 2
cx, cy = bx + A, by + B
err = k = 0; n = B; top = cy - B; step = A * A * B; col = 0
def row(y, l, r):
    if 0 <= y < h: mask[y, max(l, 0):min(r, w - 1) + 1] = True
while n > 0 or k < A:
    if err < 0:
        row(top, cx - k, cx + k); row(cy + n, cx - k, cx + k)
        err += step; step -= A * A; top += 1; n -= 1
        if err < 0: continue
    col += B * B; err -= col; k += 1
row(cy, cx - k, cx + k)
def median(f, runs):
    t = []
    for _ in range(runs):
        s = time.perf_counter(); r = f(); t.append(time.perf_counter() - s)
    return r, sorted(t)[len(t) // 2] * 1000
def ellipse():
    v = a[mask]
    return int(v.min()), int(v.max()), float(v.mean()), float(v.std())
(mn, mx, mean, std), te = median(ellipse, 5)
(smn, smx), ts = median(lambda: (int(a.min()), int(a.max())), 7)
print(mn, mx, mean, std, te, smn, smx, ts)
)PY";

void PrintComparison() {
    QNImage& image = Phantom(false);
    int stats[4];
    const double ellipse = Median(7, [&] { image.getStatisticsInEllipse(kBoxX, kBoxY, kBoxW, kBoxH, stats); });
    const double scan = Median(7, [&] { image.updateMinMaxPixelValue(); });

    const fs::path dir = fs::temp_directory_path() / ("rastro_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path pixels = dir / "phantom.u16";
    {
        std::ofstream out(pixels, std::ios::binary);
        for (int y = 0; y < kH; ++y)
            out.write(static_cast<const char*>(image.getData()) + static_cast<std::ptrdiff_t>(y) * image.getStepBytes(),
                      kW * 2);
    }
    const std::string arguments = pixels.string() + " " + std::to_string(kW) + " " + std::to_string(kH) + " " +
                                  std::to_string(kBoxX) + " " + std::to_string(kBoxY) + " " + std::to_string(kBoxW) +
                                  " " + std::to_string(kBoxH);
    double mn = 0, mx = 0, mean = 0, deviation = 0, numpyEllipse = 0, smn = 0, smx = 0, numpyScan = 0;
    const bool read = RunPython("rastro-bench", kNumpy, arguments,
                                {&mn, &mx, &mean, &deviation, &numpyEllipse, &smn, &smx, &numpyScan});
    fs::remove_all(dir);
    if (!read) {
        std::printf("\nnumpy comparison skipped (/usr/bin/python3 with numpy needed)\n");
        return;
    }
    const bool same = stats[0] == static_cast<int>(mn) && stats[1] == static_cast<int>(mx) &&
                      stats[2] == static_cast<int>(mean + 0.5) && stats[3] == static_cast<int>(deviation + 0.5) &&
                      image.getMinPixelValue() == static_cast<int>(smn) && image.getMaxPixelValue() == static_cast<int>(smx);
    std::printf("\nEllipse statistics, 3000 x 4000 box of a 4096 x 5120 16-bit image: Rastro %.2f ms, numpy %.2f ms "
                "(a[mask] min/max/mean/std): ratio Rastro / numpy = %.3f\n",
                ellipse, numpyEllipse, ellipse / numpyEllipse);
    std::printf("Minimum/maximum scan, 4096 x 5120 16-bit: Rastro %.2f ms, numpy %.2f ms (a.min(), a.max()): "
                "ratio Rastro / numpy = %.3f\n",
                scan, numpyScan, scan / numpyScan);
    std::printf("Results %s numpy's (min %d max %d mean %d sd %d; numpy %.0f %.0f %.2f %.2f)\n",
                same ? "equal" : "DIFFER FROM", stats[0], stats[1], stats[2], stats[3], mn, mx, mean, deviation);
}

} // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarks(argc, argv))
        return 1;
    PrintComparison();
    return 0;
}
