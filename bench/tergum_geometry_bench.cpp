// The skin-line detector's geometry on a working-size mask (the breast of a 4096 x 5120 image reduced
// to 256 x 320, with two labels and specks): components, fills, tracing, the dilated skin line, the
// corner finder and the jaggedness measure of the traced outline. A mask per component is fresh memory
// each time (the allocator returns it between calls), so BM_Components measures the cost of first
// touching it as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "tergum/geometry/ContourOps.h"
#include "tergum/geometry/CriticalPointDetector.h"
#include "tergum/geometry/CurvatureProfile.h"
#include "tergum/model/BinaryMask.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 320;

const tergum::BinaryMask& Breast() {
    static const tergum::BinaryMask mask = [] {
        tergum::BinaryMask m(kWidth, kHeight);
        std::mt19937 random(7);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double u = x / 180.0;
                const double v = (y - kHeight / 2.0) / 140.0;
                const bool breast = u * u + v * v < 1.0 + 0.02 * std::sin(y * 0.3);
                const bool label = x > 200 && x < 240 && y > 20 && y < 50;
                const bool speck = random() % 400 == 0;
                m.Set(x, y, breast || label || speck ? 1 : 0);
            }
        }
        return m;
    }();
    return mask;
}

tergum::Contour Outline() {
    std::vector<tergum::BinaryMask> masks;
    std::vector<int> areas;
    std::vector<tergum::Rect> rects;
    Breast().Components(masks, areas, rects, true, 0);
    std::size_t largest = 0;
    for (std::size_t i = 1; i < areas.size(); ++i)
        largest = areas[i] > areas[largest] ? i : largest;
    tergum::Contour contour;
    tergum::ContourOps::TraceContour(masks[largest], true, true, contour);
    tergum::ContourOps::EightConnect(contour);
    return contour;
}

void BM_Components(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<tergum::BinaryMask> masks;
        std::vector<int> areas;
        std::vector<tergum::Rect> rects;
        Breast().Components(masks, areas, rects, true, 0);
        benchmark::DoNotOptimize(masks.data());
        state.counters["components"] = static_cast<double>(masks.size());
    }
}
BENCHMARK(BM_Components)->Unit(benchmark::kMicrosecond);

// The areas and rectangles alone, without a mask per component.
void BM_ComponentAreas(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int> areas;
        std::vector<tergum::Rect> rects;
        Breast().Components(areas, rects, true, 0);
        benchmark::DoNotOptimize(areas.data());
    }
}
BENCHMARK(BM_ComponentAreas)->Unit(benchmark::kMicrosecond);

void BM_FillHolesAndTrace(benchmark::State& state) {
    for (auto _ : state) {
        tergum::BinaryMask filled;
        Breast().FillHoles(filled);
        tergum::Contour contour;
        tergum::ContourOps::TraceContour(filled, true, true, contour);
        benchmark::DoNotOptimize(contour.data());
    }
}
BENCHMARK(BM_FillHolesAndTrace)->Unit(benchmark::kMicrosecond);

void BM_DilatedSkinLine(benchmark::State& state) {
    const tergum::Contour outline = Outline();
    const tergum::Image16 image(kWidth, kHeight);
    for (auto _ : state) {
        tergum::Contour line = outline;
        tergum::ContourOps::DilatedSkinLine(line, 1, kWidth, kHeight, image, 0);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_DilatedSkinLine)->Unit(benchmark::kMicrosecond);

void BM_CriticalPoints(benchmark::State& state) {
    const tergum::Contour outline = Outline();
    for (auto _ : state) {
        tergum::CriticalPointDetector detector;
        std::vector<int> indices;
        detector.FindCriticalPoints(outline, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetLabel(std::to_string(outline.size()) + " points");
}
BENCHMARK(BM_CriticalPoints)->Unit(benchmark::kMicrosecond);

void BM_Jaggedness(benchmark::State& state) {
    const tergum::Contour outline = Outline();
    for (auto _ : state)
        benchmark::DoNotOptimize(tergum::CurvatureProfile::Jaggedness(kWidth, kHeight, outline));
}
BENCHMARK(BM_Jaggedness)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
