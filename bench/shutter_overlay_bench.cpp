// Polygonal shutters and overlay planes in the containers. The vertices of a polygonal shutter, 10 000 to
// 1 000 000 values of an IS element, read into a display shutter module (create) and written back (save):
// the time per value stays the same as the count grows, and reading is compared with pydicom turning the
// same IS text into integers (pydicom.values.convert_IS_string, in its own process), the ratio printed. Then
// a 4096 x 4096 overlay plane (2 MB of one-bit data in 16-bit words) read and saved in either byte order.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/BenchContainers.h"
#include "bench/BenchMedian.h"
#include "bench/BenchPython.h"
#include "modulon/presentation/DisplayShutterModule.h"
#include "modulon/presentation/OverlayPlaneModule.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The IS text of n vertices, i * 7 - 350000 for i from 0, padded to an even length.
std::string VertexText(unsigned n) {
    std::string text;
    text.reserve(static_cast<size_t>(n) * 8);
    for (unsigned i = 0; i < n; ++i) {
        if (i)
            text += '\\';
        text += std::to_string(static_cast<long>(i) * 7 - 350000);
    }
    if (text.size() % 2)
        text += ' ';
    return text;
}

std::unique_ptr<DICOMDataObject> Vertices(unsigned n) {
    return OneElement(0x0018, 0x1620, VertexText(n), "IS");
}

// Reading the vertices, ours against pydicom, and the time per value of both of our directions, for each
// count: the medians of five runs after one to warm up (pydicom: five after one).
void CompareVertices() {
    LoadDictionary();
    const char* script =
        "import sys, time\n"
        "from pydicom.values import convert_IS_string\n"
        "n = int(sys.argv[1])\n"
        "text = '\\\\'.join(str(i * 7 - 350000) for i in range(n))\n"
        "if len(text) % 2:\n"
        "    text += ' '\n"
        "raw = text.encode('ascii')\n"
        "times = []\n"
        "for run in range(6):\n"
        "    start = time.perf_counter()\n"
        "    values = convert_IS_string(raw, True)\n"
        "    times.append(time.perf_counter() - start)\n"
        "times = sorted(times[1:])\n"
        "print(times[2], len(values))\n";
    for (unsigned n : {10000u, 100000u, 1000000u}) {
        std::unique_ptr<DICOMDataObject> source = Vertices(n);
        unsigned read = 0;
        Median(1, [&] { std::unique_ptr<DisplayShutterModule>(DisplayShutterModule::create(*source)); });
        const double create = Median(5, [&] {
            std::unique_ptr<DisplayShutterModule> module(DisplayShutterModule::create(*source));
            read = module->getVerticesOfPolygonalShutterElementLength();
        });
        std::unique_ptr<DisplayShutterModule> module(DisplayShutterModule::create(*source));
        Median(1, [&] {
            DICOMDataObject target;
            module->save(target);
        });
        const double save = Median(5, [&] {
            DICOMDataObject target;
            module->save(target);
        });
        std::printf("%7u vertices: create %.2f ms (%.1f ns a value), save %.2f ms (%.1f ns a value)", n, create,
                    create * 1e6 / n, save, save * 1e6 / n);
        double theirs = 0;
        unsigned theirCount = 0;
        if (RunPythonTiming("vertices-bench", script, std::to_string(n), theirs, theirCount))
            std::printf("; pydicom %.2f ms (%u values), ratio %.1f (pydicom / ours; above 1 means we are faster)",
                        theirs * 1e3, theirCount, theirs * 1e3 / create);
        std::printf("%s\n", read == n ? "" : " -- VALUE COUNT WRONG");
    }
    std::printf("\n");
}

void BM_VerticesCreate(benchmark::State& state) {
    LoadDictionary();
    const unsigned n = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Vertices(n);
    for (auto _ : state) {
        std::unique_ptr<DisplayShutterModule> module(DisplayShutterModule::create(*source));
        benchmark::DoNotOptimize(module->getVerticesOfPolygonalShutterElement());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VerticesCreate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_VerticesSave(benchmark::State& state) {
    LoadDictionary();
    const unsigned n = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Vertices(n);
    std::unique_ptr<DisplayShutterModule> module(DisplayShutterModule::create(*source));
    for (auto _ : state) {
        DICOMDataObject target;
        module->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0018, 0x1620));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VerticesSave)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const unsigned kOverlayBytes = 4096 * 4096 / 8;

std::unique_ptr<DICOMDataObject> Overlay(TCEndian::EndianType order) {
    std::vector<unsigned char> bits(kOverlayBytes);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<unsigned char>(i * 37 + (i >> 11));
    return OneElement(0x6000, 0x3000, bits.data(), kOverlayBytes, "OW", '\0', order);
}

TCEndian::EndianType Order(const benchmark::State& state) {
    return state.range(0) ? TCEndian::BigEndian : TCEndian::LittleEndian;
}

void BM_OverlayCreate(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Overlay(Order(state));
    for (auto _ : state) {
        std::unique_ptr<OverlayPlaneModule> module(OverlayPlaneModule::create(*source));
        benchmark::DoNotOptimize(module->getOverlayDataElement());
    }
    state.SetBytesProcessed(state.iterations() * kOverlayBytes);
}
BENCHMARK(BM_OverlayCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OverlaySave(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Overlay(TCEndian::LittleEndian);
    std::unique_ptr<OverlayPlaneModule> module(OverlayPlaneModule::create(*source));
    for (auto _ : state) {
        DICOMDataObject target(Order(state));
        module->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x6000, 0x3000));
    }
    state.SetBytesProcessed(state.iterations() * kOverlayBytes);
}
BENCHMARK(BM_OverlaySave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    CompareVertices();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
