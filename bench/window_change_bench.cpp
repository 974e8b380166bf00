// A window change on a full-field mammogram (4096 x 5120, 14 bits stored), in process: a new centre through
// setPresentationState, then renderInMemory, the lookup table never in the cache (every render has a centre
// of its own). Into 1024 x 1280 (fit) and at full size (zoom 1), each without and with a caption drawn over
// the picture. (Either way the picture is 24 bits a pixel: the lossy caption's colour counts as an annotation
// for every state.)
//
// No independent program does this work in process, so the peer is the renderer's own general road
// (QNFastPaths off: the zoom resamples at zoom 1, the picture goes through a device-dependent bitmap, a
// section bitmap and a copy): the two roads render in turn in the same run, and the medians and their
// ratio are printed, with each road's processor time (all its threads) beside the wall time: on a shared
// machine the wall time waits for cores, the processor time is the work. Both roads give the same bytes;
// the benchmark checks that too.
//
// Run from the release build: build/release/bin/window_change_bench [rounds [case]], case a word of the case's
// name ("1024", "full", "annotated") to run only the cases that hold it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench/LargeImage.h"
#include "rastro/base/QNFastPaths.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"

namespace {

constexpr int kWidth = 4096, kHeight = 5120;

// The mammogram as a data set (14 bits stored, explicit little endian) and its decoded-pixel record: a smooth
// breast over a background ramp, with noise. The same pixels also as an image "for processing", whose caption
// "NOT FOR DIAGNOSTIC INTERPRETATION" is drawn over the picture.
struct Mammogram {
    DICOMDataObject dataSet;
    RenderableFiller filler;

    explicit Mammogram(const char* sopClass) {
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        std::mt19937 random(5);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double dx = x / (0.8 * kWidth), dy = (y - kHeight / 2.0) / (0.45 * kHeight);
                const double tissue = std::clamp(1.0 - dx * dx - dy * dy, 0.0, 1.0);
                const int value = static_cast<int>(500 + 15000 * tissue + 800.0 * x / kWidth) + (random() & 127);
                pixels[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint16_t>(std::min(value, 16383));
            }
        using bench_image::Text;
        using bench_image::US;
        for (VR* element : {Text(0x0008, 0x0016, sopClass), Text(0x0008, 0x0060, "MG"),
                            Text(0x0028, 0x0004, "MONOCHROME2"), US(0x0028, 0x0002, 1), US(0x0028, 0x0010, kHeight),
                            US(0x0028, 0x0011, kWidth), US(0x0028, 0x0100, 16), US(0x0028, 0x0101, 14),
                            US(0x0028, 0x0102, 13), US(0x0028, 0x0103, 0)})
            dataSet.Push(element);
        VR* data = new VR(0x7FE0, 0x0010, TCEndian::LittleEndian);
        data->SetData(reinterpret_cast<const unsigned char*>(pixels.data()), static_cast<unsigned>(pixels.size() * 2),
                      '\0');
        data->SetTypeCode(VR::MakeTypeCode('O', 'W'));
        dataSet.Push(data);
        if (!filler.fill(dataSet))
            std::printf("the mammogram could not be decoded: %s\n", filler.getFailure());
    }
    Renderable* record() { return filler.getRenderable(); }
};

QNGrayscalePresentationState* State(double centre) {
    auto* state = new QNGrayscalePresentationState();
    state->setWindow(9000, centre);
    state->setZoomFactor(0.0);
    state->setOverlayPlanesBurntIn(false);
    return state;
}

struct Case {
    const char* what;
    int width, height;
    bool annotated;
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The process's processor time so far (user + system, every thread), in milliseconds: the work a render
// does whatever else the machine runs.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const std::string only = argc > 2 ? argv[2] : "";
    if (!MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")))
        std::printf("the data dictionary did not load\n");
    Mammogram forPresentation("1.2.840.10008.5.1.4.1.1.1.2"), forProcessing("1.2.840.10008.5.1.4.1.1.1.2.1");
    const Case cases[] = {
        {"into 1024 x 1280", 1024, 1280, false},
        {"into 1024 x 1280, annotated", 1024, 1280, true},
        {"full size", kWidth, kHeight, false},
        {"full size, annotated", kWidth, kHeight, true},
    };
    std::printf("Window change on a %d x %d 14-bit mammogram, in process, a new centre every render; medians of %d "
                "renders per road, the roads in turn:\n",
                kWidth, kHeight, rounds);
    bool same = true;
    for (const Case& c : cases) {
        if (!only.empty() && std::string(c.what).find(only) == std::string::npos)
            continue;
        // One renderer per road, each rendered once at the size first.
        QNBufferRenderer fast, general;
        QNBufferRenderer* renderers[2] = {&fast, &general};
        double centre = 7000;
        for (QNBufferRenderer* r : renderers) {
            QNFastPaths::setEnabled(r == &fast);
            Mammogram& m = c.annotated ? forProcessing : forPresentation;
            r->setImageModel(&m.dataSet, m.record());
            r->setPresentationState(State(centre));
            std::int64_t size = 0;
            r->renderInMemory(c.width, c.height, size);
        }
        std::vector<double> times[2], cpu[2];
        int bytesPerPixel = 0;
        for (int n = 0; n < rounds; ++n) {
            centre += 1; // never in the cache: each road gets its own centre
            std::vector<std::uint8_t> pictures[2];
            for (int k = 0; k < 2; ++k) {
                QNFastPaths::setEnabled(k == 0);
                const double ownCentre = centre + (k ? 0.5 : 0.0);
                const double cpuStart = CpuMs();
                const auto start = std::chrono::steady_clock::now();
                renderers[k]->setPresentationState(State(ownCentre));
                std::int64_t size = 0;
                const std::uint8_t* pixels = renderers[k]->renderInMemory(c.width, c.height, size);
                times[k].push_back(Ms(std::chrono::steady_clock::now() - start));
                cpu[k].push_back(CpuMs() - cpuStart);
                if (!pixels) {
                    std::printf("  %s: render failed\n", c.what);
                    return 1;
                }
                bytesPerPixel = static_cast<int>(size / (std::int64_t{c.width} * c.height));
                if (n == 0) {
                    // The same centre again on the other road's renderer is compared once, outside the timing.
                    pictures[k].assign(pixels, pixels + size);
                }
            }
            if (n == 0) {
                QNFastPaths::setEnabled(false);
                general.setPresentationState(State(centre));
                std::int64_t size = 0;
                const std::uint8_t* pixels = general.renderInMemory(c.width, c.height, size);
                same = same && pixels && static_cast<std::size_t>(size) == pictures[0].size() &&
                       std::memcmp(pixels, pictures[0].data(), pictures[0].size()) == 0;
            }
        }
        const double ours = MedianOf(times[0]), theirs = MedianOf(times[1]);
        const double ourCpu = MedianOf(cpu[0]), theirCpu = MedianOf(cpu[1]);
        std::printf("  %-28s %d byte(s)/pixel: %8.2f ms (processor %7.2f ms) | general road %8.2f ms (processor "
                    "%7.2f ms) | ratio %.3f (processor %.3f)\n",
                    c.what, bytesPerPixel, ours, ourCpu, theirs, theirCpu, ours / theirs, ourCpu / theirCpu);
        QNLUTCache::freeLUTCache();
    }
    QNFastPaths::setEnabled(true);
    std::printf("  pictures of the two roads %s\n", same ? "byte for byte the same" : "DIFFER");
    return same ? 0 : 1;
}
