// The skin-line detector end to end: TgmA on the 4096 x 5120 14-bit phantom (the largest mammogram
// view), with diagnostics off (goal: at most 300 ms per view) and, measured apart, with the log and
// the pictures on. The downsampling is timed on its own, as it is the only step that touches the whole
// image; everything after it works on the working image of about 256 pixels a side.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/imaging/DownSampling.h"
#include "tergum/interface/Tergum.h"
#include "tergum/library/TergumLibrary.h"
#include "tergum/registry/SettingsRegistry.h"
#include "tergum/registry/SettingsStore.h"
#include "tergum/settings/Settings.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

tergum_test::PhantomOptions Options(int width, int height, bool rightMonochrome1Padded) {
    tergum_test::PhantomOptions options;
    options.width = width;
    options.height = height;
    if (rightMonochrome1Padded) {
        options.chestWallSide = TgmRight;
        options.monochrome1 = true;
        options.padding = true;
    }
    return options;
}

// The phantoms, made once.
tergum_test::MammogramPhantom& Phantom(int width, int height, bool rightMonochrome1Padded) {
    static tergum_test::MammogramPhantom large(Options(4096, 5120, false));
    static tergum_test::MammogramPhantom largeInverted(Options(4096, 5120, true));
    static tergum_test::MammogramPhantom small(Options(2000, 2600, false));
    if (width == 2000 && height == 2600)
        return small;
    return rightMonochrome1Padded ? largeInverted : large;
}

void DiagnosticsOff() {
    unsetenv(tergum::SettingsRegistry::kFileVariable);
    tergum::TergumLibrary::Load();
}

// TgmA over and over on one image, with the renderer's options.
void Run(benchmark::State& state, TgmImage image) {
    DiagnosticsOff();
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1}; // the renderer's options
    double reported = 0.0;
    int status = -1;
    bool nipple = false;
    for (auto _ : state) {
        TgmResult result{};
        status = TgmA(&image, &algorithm, &result, &reported);
        benchmark::DoNotOptimize(result.skinLinePoints);
        nipple = result.numAnatomicalPoints > 0 && result.anatomicalPoints[0].isDetected;
        TgmFreeResult(&result);
    }
    state.counters["status"] = status;
    state.counters["nipple"] = nipple;
    state.counters["TgmA_ms"] = reported * 1000.0;
    state.counters["goal_ms"] = 300;
}

void Detect(benchmark::State& state, int width, int height, bool monochrome1) {
    Run(state, Phantom(width, height, monochrome1).Record());
}

void BM_TgmA_4096x5120(benchmark::State& state) { Detect(state, 4096, 5120, false); }
BENCHMARK(BM_TgmA_4096x5120)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TgmA_4096x5120_RightMonochrome1Padded(benchmark::State& state) { Detect(state, 4096, 5120, true); }
BENCHMARK(BM_TgmA_4096x5120_RightMonochrome1Padded)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TgmA_2000x2600(benchmark::State& state) { Detect(state, 2000, 2600, false); }
BENCHMARK(BM_TgmA_2000x2600)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A right view whose breast runs out of the bottom border at the chest wall: an oblique left phantom
// turned through half a circle. Its nipple's flanks bend unequally, which takes the landmark search
// through its whole-skin path.
void BM_TgmA_2000x2600_RightTurnedOver(benchmark::State& state) {
    static tergum_test::MammogramPhantom phantom([] {
        tergum_test::PhantomOptions options = Options(2000, 2600, false);
        options.centreY = 0.3;
        options.semiAxisY = 0.5;
        return options;
    }());
    static std::vector<std::uint16_t> turned(phantom.Pixels().rbegin(), phantom.Pixels().rend());
    TgmImage image = phantom.Record();
    image.pixelData = turned.data();
    image.chestWallSide = TgmRight;
    Run(state, image);
}
BENCHMARK(BM_TgmA_2000x2600_RightTurnedOver)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The only full-resolution step: the 4096 x 5120 image reduced to 256 x 320.
void BM_DownSample_4096x5120(benchmark::State& state) {
    DiagnosticsOff();
    TgmImage image = Phantom(4096, 5120, false).Record();
    for (auto _ : state) {
        tergum::Image16 working;
        tergum::DownSampling::DownSampleByPixelType(image, 16, working);
        benchmark::DoNotOptimize(working.pixels);
    }
}
BENCHMARK(BM_DownSample_4096x5120)->Unit(benchmark::kMillisecond);

// With the log (every severity) and the pictures written into a temporary folder.
void BM_TgmA_4096x5120_LogAndPictures(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tergum-detect-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    tergum::SettingsRegistry::Install(tergum::SettingsStore::Parse(
        "[Software\\Lumeta\\Tergum]\nDebug = sz:3\nFile = sz:" + (folder / "TergumLog.txt").string() +
            "\nDumpDir = sz:" + (folder / "pictures").string() + "\n",
        nullptr));
    tergum::Diagnostics::Reset();
    tergum::Settings::OpenKey();
    TgmImage image = Phantom(4096, 5120, false).Record();
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
    double reported = 0.0;
    for (auto _ : state) {
        TgmResult result{};
        TgmA(&image, &algorithm, &result, &reported);
        TgmFreeResult(&result);
    }
    state.counters["pictures_per_run"] =
        static_cast<double>(tergum::Diagnostics::PictureNumberForTesting());
    std::filesystem::remove_all(folder);
    DiagnosticsOff();
}
BENCHMARK(BM_TgmA_4096x5120_LogAndPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
