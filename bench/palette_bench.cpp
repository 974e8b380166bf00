// Palette data and icon images in the containers: 16 MB of palette data read into a palette module, copied
// and saved, in either byte order; the renderer's 128 x 128 thumbnail item saved and read back. Before the
// benchmarks, the peak memory of reading and copying the 16 MB is measured (the process's peak resident
// size, reset before each step), and the reading is compared with pydicom turning the same element's bytes
// into an array of its own (numpy, in its own process), the ratio printed.
#include <benchmark/benchmark.h>

#include "bench/BenchPython.h"
#include "bench/BenchMedian.h"
#include "modulon/patient/IconImageSequenceItem.h"
#include "modulon/presentation/PaletteColorLookupTableModule.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCResult.h"

#include <cstdio>
#include <fstream>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace {

const unsigned kPaletteBytes = 16u << 20;

void LoadDictionary() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    (void)loaded;
}

// A data set whose Red Palette Color Lookup Table Data holds 16 MB of words, in the byte order given.
std::unique_ptr<DICOMDataObject> Palette(TCEndian::EndianType order) {
    std::vector<unsigned char> bytes(kPaletteBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    auto dataSet = std::make_unique<DICOMDataObject>(order);
    auto* element = new VR(0x0028, 0x1201, order);
    element->SetData(bytes.data(), kPaletteBytes, '\0');
    element->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    dataSet->ReplaceVR(element);
    return dataSet;
}

// The process's peak resident size in kB, and its reset to the current size.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Peak memory above the data set while the module reads the 16 MB, and while a copy is made of it.
void MeasurePeakMemory() {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Palette(TCEndian::LittleEndian);
    if (!ResetPeak()) {
        std::printf("peak memory: /proc/self/clear_refs not writable, not measured\n");
        return;
    }
    const long base = PeakKilobytes();
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
    const long created = PeakKilobytes();
    ResetPeak();
    const long beforeCopy = PeakKilobytes();
    PaletteColorLookupTableModule copy(*module);
    const long copied = PeakKilobytes();
    std::printf("peak memory, 16 MB of palette data (16384 kB): create +%ld kB above the data set, a copy +%ld kB "
                "above the module\n",
                created - base, copied - beforeCopy);
}

// Turning the element's 16 MB into words of one's own: ours (create) against pydicom with numpy on the
// same value in a file (read once, outside the time), each the median of five runs after five to warm up.
void CompareWithPydicom() {
    LoadDictionary();
    const std::string path = "/tmp/qn-palette-bench.dcm";
    std::unique_ptr<DICOMDataObject> source = Palette(TCEndian::LittleEndian);
    {
        // A file needs its SOP class and instance.
        for (const auto& [element, uid] : {std::pair<unsigned short, const char*>{0x0016, "1.2.840.10008.5.1.4.1.1.11.3"},
                                          std::pair<unsigned short, const char*>{0x0018, "1.2.826.0.1.3680043.2.1143.4"}}) {
            auto* text = new VR(0x0008, element, uid, 0, source->GetEndian());
            text->SetTypeCode(VR::MakeTypeCode('U', 'I'));
            source->ReplaceVR(text);
        }
        TCResultCode result;
        int systemError = 0;
        if (!source->SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian, result, systemError, 0, nullptr)) {
            std::printf("could not write %s: no comparison\n", path.c_str());
            return;
        }
    }
    const char* script =
        "import sys, time\n"
        "import numpy as np\n"
        "import pydicom\n"
        "ds = pydicom.dcmread(sys.argv[1])\n"
        "value = ds.RedPaletteColorLookupTableData\n"
        "times = []\n"
        "for run in range(10):\n"
        "    start = time.perf_counter()\n"
        "    words = np.frombuffer(value, dtype='<u2').copy()\n"
        "    times.append(time.perf_counter() - start)\n"
        "times = sorted(times[5:])\n"
        "print(times[2], words.size)\n";
    double theirs = 0;
    unsigned theirWords = 0;
    if (!RunPythonTiming("palette-bench", script, path, theirs, theirWords))
        return;
    // Both sides timed once warm: the first runs of each touch fresh pages of the heap.
    unsigned ourWords = 0;
    Median(5, [&] { std::unique_ptr<PaletteColorLookupTableModule>(PaletteColorLookupTableModule::create(*source)); });
    const double ours = Median(5, [&] {
        std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
        ourWords = module->getRedPaletteColorLookupTableDataElementLength() / 2;
    });
    std::printf("16 MB of palette data into words of one's own: ours %.2f ms (%u words), pydicom + numpy %.2f ms "
                "(%u words), ratio %.2f (pydicom / ours; above 1 means we are faster)\n\n",
                ours, ourWords, theirs * 1e3, theirWords, theirs * 1e3 / ours);
    std::remove(path.c_str());
}

TCEndian::EndianType Order(const benchmark::State& state) {
    return state.range(0) ? TCEndian::BigEndian : TCEndian::LittleEndian;
}

void BM_PaletteCreate(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Palette(Order(state));
    for (auto _ : state) {
        std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
        benchmark::DoNotOptimize(module->getRedPaletteColorLookupTableDataElement());
    }
    state.SetBytesProcessed(state.iterations() * kPaletteBytes);
}
BENCHMARK(BM_PaletteCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PaletteCopy(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Palette(TCEndian::LittleEndian);
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
    for (auto _ : state) {
        PaletteColorLookupTableModule copy(*module);
        benchmark::DoNotOptimize(copy.getRedPaletteColorLookupTableDataElement());
    }
    state.SetBytesProcessed(state.iterations() * kPaletteBytes);
}
BENCHMARK(BM_PaletteCopy)->Unit(benchmark::kMillisecond);

void BM_PaletteSave(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Palette(TCEndian::LittleEndian);
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
    for (auto _ : state) {
        DICOMDataObject target(Order(state));
        module->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0028, 0x1201));
    }
    state.SetBytesProcessed(state.iterations() * kPaletteBytes);
}
BENCHMARK(BM_PaletteSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The renderer's grayscale thumbnail: the item filled with its buffer, saved, deleted; then read back.
void BM_ThumbnailSaveAndRead(benchmark::State& state) {
    LoadDictionary();
    std::vector<unsigned char> pixels(128 * 128, 0x5A);
    for (auto _ : state) {
        DICOMDataObject written;
        {
            IconImageSequenceItem item;
            item.setRowsElement(128);
            item.setColumnsElement(128);
            item.setBitsAllocatedElement(8);
            item.setBitsStoredElement(8);
            item.setHighBitElement(7);
            item.setSamplesPerPixelElement(1);
            item.setPixelRepresentationElement(0);
            item.setPhotometricInterpretationElement("MONOCHROME2");
            item.setPixelDataElementActualDataTypeCode("OB");
            item.setPixelDataElement(pixels.data(), static_cast<unsigned>(pixels.size()));
            item.save(written);
        }
        std::unique_ptr<IconImageSequenceItem> read(IconImageSequenceItem::create(written));
        benchmark::DoNotOptimize(read->getPixelDataElement());
    }
}
BENCHMARK(BM_ThumbnailSaveAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    MeasurePeakMemory();
    CompareWithPydicom();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
