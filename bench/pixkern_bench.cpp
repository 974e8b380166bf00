// The imaging primitives on a 4096 x 5120 mammogram-sized image (14-bit, 42 MB), each figure also given
// as a share of the renderer's budget it belongs to:
//   "wl"   a window-level change, at most 16 ms (lookup, conversion, turn, mirror, zoom, sharpening);
//   "body" the own body-part analysis, at most 3 s (median 9 x 9 and dilation 31 x 31 at full size,
//          and the whole chain of primitives the analysis runs).
// Single-threaded, as the renderer runs them. The mask-size series (median 3..15, dilation 3..61) show
// that the cost per pixel does not grow with the mask.
#include "bench/BenchMain.h"
#include "pixkern/Pixkern.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 4096, kH = 5120;
constexpr int kOutW = 1024, kOutH = 1280;
constexpr int kBits = 14;
constexpr int kLevels = 1 << kBits;

// An image owned through the primitives' allocator.
template <class T> struct Image {
    T* data = nullptr;
    int step = 0;
    int width = 0, height = 0;
    // Every byte is written once, so that timings see memory the process has already touched (the cost of
    // fresh memory is measured on its own by BM_FreshImage).
    Image(int w, int h, T* (*alloc)(int, int, int*)) : width(w), height(h) {
        data = alloc(w, h, &step);
        if (data != nullptr)
            std::memset(data, 0, static_cast<size_t>(step) * h);
    }
    ~Image() { ippiFree(data); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    PixSize size() const { return {width, height}; }
    PixRect rect() const { return {0, 0, width, height}; }
    T* row(int y) const { return reinterpret_cast<T*>(reinterpret_cast<char*>(data) + static_cast<ptrdiff_t>(step) * y); }
};

using Image8 = Image<uint8_t>;
using Image16 = Image<uint16_t>;
Image8* new8(int w, int h) { return new Image8(w, h, ippiMalloc_8u_C1); }
Image16* new16(int w, int h) { return new Image16(w, h, ippiMalloc_16u_C1); }

// A 14-bit phantom: background near 60, a half-ellipse breast on the left with a skin falloff and a
// smooth density gradient, noise everywhere, a bright label in the far corner.
const Image16& phantom() {
    static Image16* img = [] {
        Image16* p = new16(kW, kH);
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0.0, 40.0);
        const double cx = 0, cy = kH / 2.0, rx = kW * 0.62, ry = kH * 0.46;
        for (int y = 0; y < kH; ++y) {
            uint16_t* r = p->row(y);
            for (int x = 0; x < kW; ++x) {
                const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
                double v = 60;
                if (d < 1.0)
                    v = 1500 + 9000 * std::min(1.0, (1.0 - d) * 6.0) * (0.6 + 0.4 * std::sin(x * 0.003 + y * 0.002));
                if (x > kW - 500 && y < 300)
                    v = 15000;
                r[x] = static_cast<uint16_t>(std::clamp(v + noise(rng), 0.0, kLevels - 1.0));
            }
        }
        return p;
    }();
    return *img;
}

// The renderer's linear window over 2^14 stored values: levels 0 .. 16384, one value per level.
struct WindowTable {
    std::vector<int32_t> values = std::vector<int32_t>(kLevels);
    std::vector<int32_t> levels = std::vector<int32_t>(kLevels + 1);
    WindowTable(double centre, double width) {
        for (int i = 0; i <= kLevels; ++i)
            levels[i] = i;
        for (int i = 0; i < kLevels; ++i)
            values[i] = static_cast<int32_t>(std::clamp((i - (centre - width / 2)) * 255.0 / width, 0.0, 255.0));
    }
};

const Image8& display() {
    static Image8* img = [] {
        const Image16& src = phantom();
        Image16 tmp(kW, kH, ippiMalloc_16u_C1);
        Image8* out = new8(kW, kH);
        const WindowTable t(6000, 9000);
        ippiLUT_16u_C1R(src.data, src.step, tmp.data, tmp.step, src.size(), t.values.data(), t.levels.data(), kLevels + 1);
        ippiConvert_16u8u_C1R(tmp.data, tmp.step, out->data, out->step, src.size());
        return out;
    }();
    return *img;
}

void check(PixStatus s, benchmark::State& state) {
    if (s != PIX_OK)
        state.SkipWithError(ippGetStatusString(s));
}

void perPixel(benchmark::State& state, int64_t pixels, const char* budget) {
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetLabel(budget);
}

// A fresh full-size 16-bit image each time, filled once and released, as each render step makes its
// output: with released blocks kept by the allocator, only the first one faults its pages in.
void BM_FreshImage(benchmark::State& state) {
    for (auto _ : state) {
        int step = 0;
        int16_t* p = ippiMalloc_16s_C1(kW, kH, &step);
        check(ippiSet_16s_C1R(1, p, step, {kW, kH}), state);
        benchmark::DoNotOptimize(p);
        ippiFree(p);
    }
    perPixel(state, int64_t{kW} * kH, "wl");
}
BENCHMARK(BM_FreshImage)->Unit(benchmark::kMillisecond);

// Window level: 16-bit lookup with 16 385 levels into a 16-bit image, then saturating conversion; over
// the full image and over a window-sized part of it.
void BM_WindowLevelLookupThenConvert(benchmark::State& state) {
    const Image16& src = phantom();
    const PixSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    Image16 tmp(size.width, size.height, ippiMalloc_16u_C1);
    Image8 out(size.width, size.height, ippiMalloc_8u_C1);
    double centre = 5000;
    for (auto _ : state) {
        const WindowTable t(centre += 1, 8000); // a new window each time, as a drag makes it
        check(ippiLUT_16u_C1R(src.data, src.step, tmp.data, tmp.step, size, t.values.data(), t.levels.data(),
                              kLevels + 1),
              state);
        check(ippiConvert_16u8u_C1R(tmp.data, tmp.step, out.data, out.step, size), state);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{size.width} * size.height, "wl");
}
BENCHMARK(BM_WindowLevelLookupThenConvert)->Args({kW, kH})->Args({kOutW, kOutH})->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond);

// The same result in one pass: the level table and the conversion are first composed into one 8-bit
// table over all 65 536 inputs (by the same two primitives on a ramp), then each pixel is one load.
void BM_WindowLevelFused(benchmark::State& state) {
    const Image16& src = phantom();
    Image8 out(kW, kH, ippiMalloc_8u_C1);
    std::vector<uint16_t> ramp(65536), mapped(65536);
    for (int i = 0; i < 65536; ++i)
        ramp[i] = static_cast<uint16_t>(i);
    std::vector<uint8_t> table(65536);
    const PixSize line{65536, 1};
    double centre = 5000;
    for (auto _ : state) {
        const WindowTable t(centre += 1, 8000);
        check(ippiLUT_16u_C1R(ramp.data(), 131072, mapped.data(), 131072, line, t.values.data(), t.levels.data(),
                              kLevels + 1),
              state);
        check(ippiConvert_16u8u_C1R(mapped.data(), 131072, table.data(), 65536, line), state);
        const uint8_t* tab = table.data();
        for (int y = 0; y < kH; ++y) {
            const uint16_t* s = src.row(y);
            uint8_t* d = out.row(y);
            for (int x = 0; x < kW; ++x)
                d[x] = tab[s[x]];
        }
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{kW} * kH, "wl");
}
BENCHMARK(BM_WindowLevelFused)->Unit(benchmark::kMillisecond);

// Fit to a 1024 x 1280 window: super-sampling by 1/4 of the 8-bit display image (zoomPan's call).
void BM_SuperSampleTo1024x1280(benchmark::State& state) {
    const Image8& src = display();
    Image8 out(kOutW, kOutH, ippiMalloc_8u_C1);
    const double s = 0.25;
    const double cx = (kOutW / 2.0 - 0) / s, cy = kH - (kOutH / 2.0 - 0) / s;
    for (auto _ : state) {
        check(ippiResizeCenter_8u_C1R(src.data, src.size(), src.step, src.rect(), out.data, out.step, out.size(), s, s,
                                      cx, cy, PIX_INTER_SUPER),
              state);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{kW} * kH, "wl");
}
BENCHMARK(BM_SuperSampleTo1024x1280)->Unit(benchmark::kMillisecond);

// Zoomed in twice into a 1024 x 1280 window with linear interpolation.
void BM_LinearZoom2xTo1024x1280(benchmark::State& state) {
    const Image8& src = display();
    Image8 out(kOutW, kOutH, ippiMalloc_8u_C1);
    for (auto _ : state) {
        check(ippiResizeCenter_8u_C1R(src.data, src.size(), src.step, src.rect(), out.data, out.step, out.size(), 2, 2,
                                      kW / 2.0, kH / 2.0, PIX_INTER_LINEAR),
              state);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{kOutW} * kOutH, "wl");
}
BENCHMARK(BM_LinearZoom2xTo1024x1280)->Unit(benchmark::kMillisecond);

// Clockwise quarter turn of the full image, 8-bit (the display image) and 16-bit.
template <class T> void quarterTurn(benchmark::State& state, const Image<T>& src, T* (*alloc)(int, int, int*),
                                    PixStatus (*rotate)(const T*, PixSize, int, PixRect, T*, int, PixRect, double,
                                                        double, double, int)) {
    Image<T> out(kH, kW, alloc);
    for (auto _ : state) {
        check(rotate(src.data, src.size(), src.step, src.rect(), out.data, out.step, out.rect(), 270.0, kH - 1, 0, 0),
              state);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{kW} * kH, "wl");
}
void BM_QuarterTurn8u(benchmark::State& state) { quarterTurn<uint8_t>(state, display(), ippiMalloc_8u_C1, ippiRotate_8u_C1R); }
void BM_QuarterTurn16u(benchmark::State& state) {
    quarterTurn<uint16_t>(state, phantom(), ippiMalloc_16u_C1, ippiRotate_16u_C1R);
}
BENCHMARK(BM_QuarterTurn8u)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurn16u)->Unit(benchmark::kMillisecond);

// Left-right mirror in place (the renderer's horizontal flip).
void BM_Mirror8u(benchmark::State& state) {
    const Image8& src = display();
    Image8 img(kW, kH, ippiMalloc_8u_C1);
    ippiCopy_8u_C1R(src.data, src.step, img.data, img.step, src.size());
    for (auto _ : state)
        check(ippiMirror_8u_C1IR(img.data, img.step, img.size(), PIX_AXIS_VERTICAL), state);
    perPixel(state, int64_t{kW} * kH, "wl");
}
void BM_Mirror16u(benchmark::State& state) {
    const Image16& src = phantom();
    Image16 img(kW, kH, ippiMalloc_16u_C1);
    ippiCopy_16s_C1R(reinterpret_cast<const int16_t*>(src.data), src.step, reinterpret_cast<int16_t*>(img.data),
                     img.step, src.size());
    for (auto _ : state)
        check(ippiMirror_16u_C1IR(img.data, img.step, img.size(), PIX_AXIS_VERTICAL), state);
    perPixel(state, int64_t{kW} * kH, "wl");
}
BENCHMARK(BM_Mirror8u)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror16u)->Unit(benchmark::kMillisecond);

// Sharpening as the renderer does it: bordered copy, then the kernel (3 x 3 level 2, 5 x 5 level 3),
// at full size and at the 1024 x 1280 window size where the pipeline runs it.
void BM_Sharpen(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const Image8& full = display();
    std::vector<int32_t> kernel(static_cast<size_t>(k) * k, -1);
    kernel[kernel.size() / 2] = k * k;
    Image8 bordered(w + k - 1, h + k - 1, ippiMalloc_8u_C1);
    Image8 out(w, h, ippiMalloc_8u_C1);
    const PixSize size{w, h};
    for (auto _ : state) {
        check(ippiCopyReplicateBorder_8u_C1R(full.data, full.step, size, bordered.data, bordered.step, bordered.size(),
                                             k / 2, k / 2),
              state);
        check(ippiFilter_8u_C1R(bordered.row(k / 2) + k / 2, bordered.step, out.data, out.step, size, kernel.data(),
                                {k, k}, {k / 2, k / 2}, 1),
              state);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{w} * h, "wl");
}
BENCHMARK(BM_Sharpen)->Args({3, kW, kH})->Args({5, kW, kH})->Args({3, kOutW, kOutH})->Args({5, kOutW, kOutH})
    ->ArgNames({"k", "w", "h"})->Unit(benchmark::kMillisecond);

// A binary-ish 8-bit image as the body-part analysis feeds the median (thresholded display image).
const Image8& thresholded() {
    static Image8* img = [] {
        const Image8& src = display();
        Image8* out = new8(kW, kH);
        ippiThreshold_LTValGTVal_8u_C1R(src.data, src.step, out->data, out->step, src.size(), 12, 0, 254, 0);
        return out;
    }();
    return *img;
}

// Median over a full-size image, the bordered copy included (getFilterMedianAppliedImage's work).
void BM_Median(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const bool natural = state.range(1) != 0;
    const Image8& src = natural ? display() : thresholded();
    Image8 bordered(kW + k - 1, kH + k - 1, ippiMalloc_8u_C1);
    Image8 out(kW, kH, ippiMalloc_8u_C1);
    for (auto _ : state) {
        check(ippiCopyReplicateBorder_8u_C1R(src.data, src.step, src.size(), bordered.data, bordered.step,
                                             bordered.size(), k / 2, k / 2),
              state);
        check(ippiFilterMedian_8u_C1R(bordered.row(k / 2) + k / 2, bordered.step, out.data, out.step, out.size(),
                                      {k, k}, {k / 2, k / 2}),
              state);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{kW} * kH, "body");
}
BENCHMARK(BM_Median)->Args({9, 0})->Args({9, 1})->Args({3, 0})->Args({15, 0})->ArgNames({"k", "grey"})
    ->Unit(benchmark::kMillisecond);

// Dilation of the black-and-white image with a k x k mask of ones, state made and freed each time.
void BM_Dilate(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const Image8& grey = thresholded();
    Image8 src(kW, kH, ippiMalloc_8u_C1), out(kW, kH, ippiMalloc_8u_C1);
    ippiThreshold_GTVal_8u_C1R(grey.data, grey.step, src.data, src.step, grey.size(), 0, 255);
    std::vector<uint8_t> mask(static_cast<size_t>(k) * k, 1);
    for (auto _ : state) {
        PixMorphState* st = nullptr;
        check(ippiMorphologyInitAlloc_8u_C1R(kW, mask.data(), {k, k}, {k / 2, k / 2}, &st), state);
        check(ippiDilateBorderReplicate_8u_C1R(src.data, src.step, out.data, out.step, src.size(), PIX_BORDER_REPLICATE,
                                               st),
              state);
        ippiMorphologyFree(st);
        benchmark::DoNotOptimize(out.data);
    }
    perPixel(state, int64_t{kW} * kH, "body");
}
BENCHMARK(BM_Dilate)->Arg(31)->Arg(3)->Arg(61)->ArgName("k")->Unit(benchmark::kMillisecond);

// The own body-part analysis as a chain of primitives on the 14-bit image, every image allocated as the
// renderer does: range table to 8 bits (lookup + conversion), Otsu, band threshold, bordered 9 x 9
// median, black and white, 31 x 31 dilation, marker labelling, the most populous label.
void BM_BodyPartChain(benchmark::State& state) {
    const Image16& src = phantom();
    const int minV = 0, maxV = kLevels - 1;
    std::vector<int32_t> table(kLevels), levels(kLevels + 1);
    for (int s = 0; s < kLevels; ++s) {
        table[s] = static_cast<int32_t>(std::ceil((s - minV) * 255.0 / (maxV - minV))) % 256;
        levels[s] = s;
    }
    levels[kLevels] = kLevels;
    std::vector<uint8_t> ones(31 * 31, 1);
    for (auto _ : state) {
        Image16 tmp(kW, kH, ippiMalloc_16u_C1);
        Image8 lut(kW, kH, ippiMalloc_8u_C1);
        check(ippiLUT_16u_C1R(src.data, src.step, tmp.data, tmp.step, src.size(), table.data(), levels.data(),
                              kLevels + 1),
              state);
        check(ippiConvert_16u8u_C1R(tmp.data, tmp.step, lut.data, lut.step, src.size()), state);
        uint8_t t = 255;
        check(ippiComputeThreshold_Otsu_8u_C1R(lut.data, lut.step, lut.size(), &t), state);
        const uint8_t low = static_cast<uint8_t>(std::max<int>(t, 1) / 8);
        Image8 band(kW, kH, ippiMalloc_8u_C1);
        check(ippiThreshold_LTValGTVal_8u_C1R(lut.data, lut.step, band.data, band.step, lut.size(), low, 0, 254, 0),
              state);
        Image8 bordered(kW + 8, kH + 8, ippiMalloc_8u_C1);
        check(ippiCopyReplicateBorder_8u_C1R(band.data, band.step, band.size(), bordered.data, bordered.step,
                                             bordered.size(), 4, 4),
              state);
        Image8 median(kW, kH, ippiMalloc_8u_C1);
        check(ippiFilterMedian_8u_C1R(bordered.row(4) + 4, bordered.step, median.data, median.step, median.size(),
                                      {9, 9}, {4, 4}),
              state);
        Image8 binary(kW, kH, ippiMalloc_8u_C1);
        check(ippiThreshold_GTVal_8u_C1R(median.data, median.step, binary.data, binary.step, median.size(), 0, 255),
              state);
        Image8 dilated(kW, kH, ippiMalloc_8u_C1);
        PixMorphState* st = nullptr;
        check(ippiMorphologyInitAlloc_8u_C1R(kW, ones.data(), {31, 31}, {15, 15}, &st), state);
        check(ippiDilateBorderReplicate_8u_C1R(binary.data, binary.step, dilated.data, dilated.step, binary.size(),
                                               PIX_BORDER_REPLICATE, st),
              state);
        ippiMorphologyFree(st);
        int bytes = 0, labels = 0;
        check(ippiLabelMarkersGetBufferSize_8u_C1R(dilated.size(), &bytes), state);
        void* work = ippMalloc(bytes);
        check(ippiLabelMarkers_8u_C1IR(dilated.data, dilated.step, dilated.size(), 1, 254, PIX_NORM_INF, &labels,
                                       static_cast<uint8_t*>(work)),
              state);
        ippFree(work);
        int best = 0, bestCount = 0;
        for (int label = 1; label <= labels; ++label) {
            int count = 0;
            check(ippiCountInRange_8u_C1R(dilated.data, dilated.step, dilated.size(), &count,
                                          static_cast<uint8_t>(label), static_cast<uint8_t>(label)),
                  state);
            if (count > bestCount)
                best = label, bestCount = count;
        }
        benchmark::DoNotOptimize(best);
        state.counters["labels"] = labels;
    }
    perPixel(state, int64_t{kW} * kH, "body");
}
BENCHMARK(BM_BodyPartChain)->Unit(benchmark::kMillisecond);

// Prints each run's time beside the budget it belongs to after the usual table.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Single runs, or with --benchmark_repetitions the median of the repetitions.
        for (const Run& r : runs)
            if (!r.error_occurred &&
                (r.run_type == Run::RT_Iteration ? r.repetitions <= 1 : r.aggregate_name == "median"))
                itsRows.push_back({r.benchmark_name(), r.report_label,
                                   r.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit)});
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::map<std::string, double> budgets = {{"wl", 16.0}, {"body", 3000.0}};
        std::printf("\n%-58s %10s %10s %8s\n", "primitive (4096 x 5120 unless named)", "ms", "budget ms", "share");
        for (const Row& row : itsRows) {
            const auto b = budgets.find(row.label);
            if (b == budgets.end())
                continue;
            std::printf("%-58s %10.2f %10.0f %7.1f%%\n", row.name.c_str(), row.ms, b->second, 100.0 * row.ms / b->second);
        }
    }

private:
    struct Row {
        std::string name, label;
        double ms;
    };
    std::vector<Row> itsRows;
};

} // namespace

int main(int argc, char** argv) {
    BudgetReporter reporter;
    return RunBenchmarks(argc, argv, &reporter) ? 0 : 1;
}
