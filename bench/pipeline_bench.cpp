// The renderer's pipeline on a full-size mammogram (4096 x 5120, 14 bits stored) into a 1024 x 1280 output:
// the first render at fit (table build, lookup pass, zoom, section bitmap), a window-level change (a new
// centre through setPresentationState, then renderInMemory), a zoom or pan change with the table already in
// the cache, an annotation-only redraw, and a 128 x 128 thumbnail from the full image.
//
// The Google Benchmark figures above are in process (the renderer's own classes, no file written): they have
// no dcmtk peer. Then the render program Rastrorender against dcmtk's dcm2pnm on the same file in the same run,
// whole process against whole process with the runs interleaved, each round with a new window centre: Part 10
// load, window and an 8-bit PGM 1024 pixels wide (Rastrorender --window c w --width 1024, dcm2pnm +Ww c w +Sxv
// 1024 +op) and at full size, each one's time and peak resident size as ratios; the start-up of each on a tiny
// file is printed beside them.
//
// Run from the release build: build/release/bin/pipeline_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>


#include "bench/BenchProcess.h"
#include "rastro/image/QNImage.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "rastro/renderer/QNThumbnailRenderer.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"

namespace {

constexpr int kWidth = 4096, kHeight = 5120, kOutWidth = 1024, kOutHeight = 1280;

// The mammogram as a data set and decoded-pixel record, made once.
struct Mammogram {
    DICOMDataObject dataSet;
    std::vector<std::uint16_t> pixels;
    Renderable record{};

    Mammogram() : pixels(static_cast<std::size_t>(kWidth) * kHeight) {
        std::mt19937 random(5);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<std::size_t>(y) * kWidth + x] =
                    static_cast<std::uint16_t>((x * 3 + y * 2 + (random() & 255)) & 0x3FFF);
        auto text = [&](unsigned short g, unsigned short e, const char* value) {
            dataSet.Push(new VR(g, e, value, static_cast<unsigned>(std::char_traits<char>::length(value)),
                                TCEndian::LittleEndian));
        };
        text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2");
        text(0x0008, 0x0060, "MG");
        text(0x0028, 0x0004, "MONOCHROME2");
        record.imageKind = 1;
        record.photometric = 2;
        record.rows = kHeight;
        record.columns = kWidth;
        record.bitsAllocated = 16;
        record.bitsStored = 14;
        record.highBit = 13;
        record.pixelData = pixels.data();
        record.pixelDataLength = pixels.size() * 2;
    }
};

Mammogram& TheMammogram() {
    static Mammogram mammogram;
    return mammogram;
}

QNGrayscalePresentationState* State(double centre, double width, double zoom = 0.0, int panX = 0) {
    auto* state = new QNGrayscalePresentationState();
    state->setWindow(width, centre);
    state->setZoomFactor(zoom);
    state->setPan(panX, 0);
    state->setOverlayPlanesBurntIn(false);
    return state;
}

void Render(QNBufferRenderer& renderer, benchmark::State& state) {
    std::int64_t size = 0;
    const std::uint8_t* pixels = renderer.renderInMemory(kOutWidth, kOutHeight, size);
    if (!pixels)
        state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels);
}

// A new renderer, its image and state, and the first render at fit; the table cache emptied each time.
void BM_FirstRenderAtFit(benchmark::State& state) {
    Mammogram& m = TheMammogram();
    for (auto _ : state) {
        QNBufferRenderer renderer;
        renderer.setImageModel(&m.dataSet, &m.record);
        renderer.setPresentationState(State(7000, 9000));
        Render(renderer, state);
        state.PauseTiming();
        QNLUTCache::freeLUTCache();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRenderAtFit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A renderer of the mammogram that has rendered once at fit.
std::unique_ptr<QNBufferRenderer> Rendered(benchmark::State& state) {
    Mammogram& m = TheMammogram();
    auto renderer = std::make_unique<QNBufferRenderer>();
    renderer->setImageModel(&m.dataSet, &m.record);
    renderer->setPresentationState(State(7000, 9000));
    Render(*renderer, state);
    return renderer;
}

// A new centre each time: the table is built, the full image looked up and zoomed again.
void BM_WindowLevelChange(benchmark::State& state) {
    std::unique_ptr<QNBufferRenderer> rendered = Rendered(state);
    QNBufferRenderer& renderer = *rendered;
    double centre = 7000;
    for (auto _ : state) {
        centre += 1;
        renderer.setPresentationState(State(centre, 9000));
        Render(renderer, state);
    }
    QNLUTCache::freeLUTCache();
}
BENCHMARK(BM_WindowLevelChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two zooms and pans in turn: the window's table comes from the cache, the pipeline runs again.
void BM_ZoomPanChangeWithCachedTable(benchmark::State& state) {
    std::unique_ptr<QNBufferRenderer> rendered = Rendered(state);
    QNBufferRenderer& renderer = *rendered;
    int n = 0;
    for (auto _ : state) {
        ++n;
        renderer.setPresentationState(State(7000, 9000, n % 2 ? 0.5 : 0.25, n % 3 * 10));
        Render(renderer, state);
    }
    QNLUTCache::freeLUTCache();
}
BENCHMARK(BM_ZoomPanChangeWithCachedTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Only the annotations-shown switch changes: no pipeline, the annotations burnt in again.
void BM_AnnotationOnlyRedraw(benchmark::State& state) {
    std::unique_ptr<QNBufferRenderer> rendered = Rendered(state);
    QNBufferRenderer& renderer = *rendered;
    bool shown = true;
    for (auto _ : state) {
        shown = !shown;
        QNGrayscalePresentationState* next = State(7000, 9000);
        next->setAnnotationsShown(shown);
        renderer.setPresentationState(next);
        Render(renderer, state);
    }
    QNLUTCache::freeLUTCache();
}
BENCHMARK(BM_AnnotationOnlyRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A 128 x 128 thumbnail of the full image (zoom first, then the window), into a caller's buffer.
void BM_Thumbnail128(benchmark::State& state) {
    Mammogram& m = TheMammogram();
    std::vector<std::uint8_t> out(128 * 128);
    for (auto _ : state) {
        QNThumbnailRenderer renderer;
        renderer.setImageModel(&m.dataSet, &m.record);
        if (!renderer.getRenderedPixelData(128, 128, out.data(), static_cast<std::int64_t>(out.size())))
            state.SkipWithError("thumbnail failed");
    }
}
BENCHMARK(BM_Thumbnail128)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The render program against dcm2pnm on the same file, whole process against whole process, the runs
// interleaved and each round with a window centre of its own: an 8-bit PGM 1024 pixels wide and one at full
// size, with each one's peak resident size, and each one's start-up on a tiny file.
void CompareWithDcmtk(const std::string& binaryDir) {
    const std::string dir = (std::filesystem::temp_directory_path() / "pipeline_bench").string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/mammogram.dcm", tiny = dir + "/tiny.dcm";
    const std::string maker = "/usr/bin/python3 " QN_SOURCE_DIR "/tests/interop/luts/lut_image.py ";
    if (std::system((maker + file + " " + std::to_string(kHeight) + " " + std::to_string(kWidth) + " MONOCHROME2 0")
                        .c_str()) != 0 ||
        std::system((maker + tiny + " 4 4 MONOCHROME2 0").c_str()) != 0) {
        std::printf("dcmtk comparison skipped: the images could not be written\n");
        return;
    }
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> ourOptions, theirOptions;
    };
    const Case cases[] = {
        {"1024 wide", file, {"--width", "1024"}, {"+Sxv", "1024"}},
        {"full size", file, {}, {}},
        {"start-up, 4 x 4", tiny, {}, {}},
    };
    const double pixelKilobytes = static_cast<double>(kWidth) * kHeight / 1024.0;
    std::printf("Part 10 load + window + 8-bit PGM of a %d x %d 14-bit mammogram, whole processes, medians of 7 "
                "interleaved runs, a new window centre each round:\n",
                kWidth, kHeight);
    for (const Case& c : cases) {
        const ProgramPair pair = ComparePrograms(7, [&](int round) {
            const std::string centre = std::to_string(7000 + round);
            std::vector<std::string> ours = {binaryDir + "/Rastrorender", "--window", centre, "9000"};
            std::vector<std::string> theirs = {"dcm2pnm", "+Ww", centre, "9000", "+op"};
            ours.insert(ours.end(), c.ourOptions.begin(), c.ourOptions.end());
            theirs.insert(theirs.end(), c.theirOptions.begin(), c.theirOptions.end());
            ours.insert(ours.end(), {c.input, dir + "/ours.pgm"});
            theirs.insert(theirs.end(), {c.input, dir + "/dcmtk.pgm"});
            return std::make_pair(ours, theirs);
        });
        if (!pair.succeeded)
            return;
        PrintProgramPair(c.what, "Rastrorender", "dcm2pnm", pair);
        if (c.input == file && c.ourOptions.empty())
            std::printf(" (peak %.2f x the full-size picture's bytes, dcm2pnm %.2f x)",
                        pair.ourPeakKilobytes / pixelKilobytes, pair.theirPeakKilobytes / pixelKilobytes);
        std::printf("\n");
    }
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    const std::string binaryDir = std::filesystem::path(argv[0]).parent_path().string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")))
        std::printf("the data dictionary did not load\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("The figures above are in process (this program's own classes): they have no dcmtk peer.\n");
    CompareWithDcmtk(binaryDir);
    return 0;
}
