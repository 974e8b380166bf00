// The window-level change on a full-size mammogram (4096 x 5120, 14 bits stored): a new window whose table
// (16384 entries) must be built, then the lookup pass over the image into the 8-bit display image (a cache
// miss), and a window that another renderer already holds (a cache hit: the pass only). The table build and
// the pass are also timed alone, and so are the sigmoid and a 16384-entry VOI table.
//
// These figures are in process (the renderer's classes in this program, no file read or written): they have no
// dcmtk peer.
//
// Then the windowing as a user runs it, whole process against whole process on the same file written by
// pydicom, in the same run: the render program (Rastrorender --window c w, full size, zoom 1) against dcmtk's
// dcm2pnm (+Ww c w +op), each loading the file, windowing it and writing the 8-bit PGM, with a linear window
// and with the VOI LUT Function SIGMOID in the file (dcm2pnm +Wfs; the two pictures are equal). The runs are
// interleaved, every round with a new window centre; the medians of time and peak resident size are printed
// with their ratios. The same load, window and PGM in this process is printed beside them as an in-process
// figure, without a ratio (it has no start-up, no dictionary load and no zoom step).
//
// Run from the release build: build/release/bin/luts_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMedian.h"
#include "bench/BenchProcess.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/lut/QNWLLookupTable.h"
#include "rastro/lut/QNWLProcessor.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNPresentationState.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"

namespace {

constexpr int kWidth = 4096, kHeight = 5120;

QNImage& Mammogram() {
    static std::unique_ptr<QNImage> image = [] {
        std::unique_ptr<QNImage> made(QNProcessor::create(kWidth, kHeight, MONOCHROME2_16, false));
        made->setBitsAllocated(16);
        made->setBitsStored(14);
        made->setHighBit(13);
        std::mt19937 random(5);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(static_cast<char*>(made->getData()) +
                                                         static_cast<std::ptrdiff_t>(y) * made->getStepBytes());
            for (int x = 0; x < kWidth; ++x)
                row[x] = static_cast<std::uint16_t>((x * 3 + y * 2 + (random() & 255)) & 0x3FFF);
        }
        return made;
    }();
    return *image;
}

// A table holding the window 3000 / 5000 of the mammogram.
void HoldWindow(QNWLLookupTable& table) {
    QNPresentationState ps;
    ps.setWindow(3000, 5000);
    table.get(&Mammogram(), &ps);
}

// A new window at every iteration: the table is built (the last user's node deleted) and the image mapped.
void BM_WindowChangeCacheMiss(benchmark::State& state) {
    QNImage& image = Mammogram();
    QNWLProcessor processor;
    QNPresentationState ps;
    double centre = 4000;
    for (auto _ : state) {
        ps.setWindow(3000, centre += 1);
        std::unique_ptr<QNImage> shown(processor.apply(&image, &ps));
        benchmark::DoNotOptimize(shown.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight);
}
BENCHMARK(BM_WindowChangeCacheMiss)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two windows that two other renderers hold: each change finds its table in the cache.
void BM_WindowChangeCacheHit(benchmark::State& state) {
    QNImage& image = Mammogram();
    QNWLProcessor holderA, holderB, processor;
    QNPresentationState a, b;
    a.setWindow(3000, 5000);
    b.setWindow(2000, 7000);
    std::unique_ptr<QNImage>(holderA.apply(&image, &a));
    std::unique_ptr<QNImage>(holderB.apply(&image, &b));
    bool first = true;
    for (auto _ : state) {
        std::unique_ptr<QNImage> shown(processor.apply(&image, first ? &a : &b));
        first = !first;
        benchmark::DoNotOptimize(shown.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight);
}
BENCHMARK(BM_WindowChangeCacheHit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The table alone: 16384 entries and the display table over every 16-bit sample value.
void BM_TableBuild(benchmark::State& state) {
    QNImage& image = Mammogram();
    QNWLLookupTable table;
    QNPresentationState ps;
    double centre = 4000;
    for (auto _ : state) {
        ps.setWindow(3000, centre += 1);
        benchmark::DoNotOptimize(table.get(&image, &ps));
    }
}
BENCHMARK(BM_TableBuild)->Unit(benchmark::kMicrosecond);

// The cache hit's lookup alone (same window as the table already holds: nothing is looked up).
void BM_UnchangedWindowLookup(benchmark::State& state) {
    QNImage& image = Mammogram();
    QNWLLookupTable table;
    HoldWindow(table);
    QNPresentationState ps;
    ps.setWindow(3000, 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.get(&image, &ps));
}
BENCHMARK(BM_UnchangedWindowLookup)->Unit(benchmark::kMicrosecond);

// The pass alone.
void BM_LookupPass(benchmark::State& state) {
    QNImage& image = Mammogram();
    QNWLLookupTable table;
    HoldWindow(table);
    for (auto _ : state) {
        std::unique_ptr<QNImage> shown(QNProcessor::applyDisplayTable(&image, table.getDisplayTable()));
        benchmark::DoNotOptimize(shown.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight * 2);
}
BENCHMARK(BM_LookupPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The two-pass form the primitives also offer: a level-table lookup into a 16-bit image, then a saturating
// conversion to 8 bits.
void BM_LevelLookupThenConversion(benchmark::State& state) {
    QNImage& image = Mammogram();
    QNWLLookupTable table;
    HoldWindow(table);
    for (auto _ : state) {
        std::unique_ptr<QNImage> shown(
            QNProcessor::getLUTAppliedImage(&image, table.getValues(), table.getLevels(), table.getSize()));
        benchmark::DoNotOptimize(shown.get());
    }
}
BENCHMARK(BM_LevelLookupThenConversion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The sigmoid of a new window at every iteration (its table is rebuilt at each apply).
void BM_SigmoidWindowChange(benchmark::State& state) {
    QNImage& image = Mammogram();
    DICOMDataObject set;
    VR* function = new VR(0x0028, 0x1056, 8, 1);
    std::memcpy(function->GetData(), "SIGMOID ", 8);
    function->SetTypeCode(VR::MakeTypeCode('C', 'S'));
    set.Push(function);
    QNValuesOfInterestLUT voi;
    voi.initializeValuesOfInterestLUT(&set);
    QNPresentationState ps;
    double centre = 4000;
    for (auto _ : state) {
        ps.setWindow(3000, centre += 1);
        std::unique_ptr<QNImage> shown(voi.applyVoiLUT(&image, &ps));
        benchmark::DoNotOptimize(shown.get());
    }
}
BENCHMARK(BM_SigmoidWindowChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Load, window, PGM: the render program against dcm2pnm on the same files, whole process against whole process;
// the same work in this process beside it, without a ratio.
void CompareWithDcmtk(const std::string& binaryDir) {
    const std::string dir = (std::filesystem::temp_directory_path() / "luts_bench").string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/mammogram.dcm", sigmoid = dir + "/sigmoid.dcm";
    const std::string ours = dir + "/ours.pgm", theirs = dir + "/dcmtk.pgm";
    const std::string make = "/usr/bin/python3 " QN_SOURCE_DIR "/tests/interop/luts/lut_image.py " + file + " " +
                             std::to_string(kHeight) + " " + std::to_string(kWidth) + " MONOCHROME2 0";
    if (std::system(make.c_str()) != 0 ||
        std::system(("cp " + file + " " + sigmoid + " && dcmodify -nb -i '(0028,1056)=SIGMOID' " + sigmoid).c_str()) !=
            0 ||
        !MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"))) {
        std::printf("dcmtk comparison skipped: the mammogram could not be written\n");
        return;
    }
    std::printf("Load + window + 8-bit PGM of a %d x %d 14-bit mammogram at full size, whole processes, medians of "
                "7 interleaved runs, a new window centre each round:\n",
                kWidth, kHeight);
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> theirOptions;
    };
    const Case cases[] = {{"linear window", file, {}}, {"sigmoid window", sigmoid, {"+Wfs"}}};
    for (const Case& c : cases) {
        const ProgramPair pair = ComparePrograms(7, [&](int round) {
            const std::string centre = std::to_string(7000 + round);
            std::vector<std::string> theirCommand = {"dcm2pnm", "+Ww", centre, "9000", "+op"};
            theirCommand.insert(theirCommand.end(), c.theirOptions.begin(), c.theirOptions.end());
            theirCommand.insert(theirCommand.end(), {c.input, theirs});
            return std::make_pair(
                std::vector<std::string>{binaryDir + "/Rastrorender", "--window", centre, "9000", c.input, ours},
                theirCommand);
        });
        if (!pair.succeeded)
            return;
        PrintProgramPair(c.what, "Rastrorender", "dcm2pnm", pair);
        std::printf("\n");
    }
    double centre = 7000;
    const double inProcess = Median(7, [&] {
        DICOMDataObject set;
        set.LoadFromFile(file.c_str());
        RenderableFiller filler;
        filler.fill(set);
        QNImageModel model;
        std::unique_ptr<QNImage> image(model.createImage(&set, filler.getRenderable()));
        QNPresentationState ps;
        ps.setWindow(9000, centre += 1);
        QNWLProcessor processor;
        std::unique_ptr<QNImage> shown(processor.apply(image.get(), &ps));
        FILE* out = std::fopen(ours.c_str(), "wb");
        std::fprintf(out, "P5\n%d %d\n255\n", shown->getWidth(), shown->getHeight());
        for (int y = 0; y < shown->getHeight(); ++y)
            std::fwrite(static_cast<const char*>(shown->getData()) + static_cast<std::ptrdiff_t>(y) * shown->getStepBytes(),
                        1, static_cast<std::size_t>(shown->getWidth()), out);
        std::fclose(out);
    });
    std::printf("  in process (load, image, linear window, PGM; no start-up, no zoom step), a new centre each run: "
                "%.1f ms (no dcmtk peer: compare the whole processes above)\n",
                inProcess);
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    const std::string binaryDir = std::filesystem::path(argv[0]).parent_path().string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("The figures above are in process (this program's own classes): they have no dcmtk peer.\n");
    CompareWithDcmtk(binaryDir);
    return 0;
}
