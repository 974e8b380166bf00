// The CAD SR XML dump against dcmtk's dcm2xml (default settings: element names, no binary data) on the same
// files in the same run: a large Mammography CAD SR (20000 findings, each a nested content item with a
// concept code, a 64-point SCOORD graphic and a numeric value; about 17 MB), and a tiny one for each tool's
// start-up. dcm2xml runs as a program; its start-up, measured on the tiny file, is taken off before the
// ratio is printed. The object dump (an object already in memory) is timed too.
//
// Run from the release build: build/release/bin/cadtrans_bench

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchMedian.h"
#include "cadtrans/src/Cadtrans.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace fs = std::filesystem;

namespace {

// Two synthetic reports are built in memory and saved once to a temporary folder, and both
// converters then read those same files. The benchmarks reach the files through Made(), which also
// records that they exist. When the registered benchmarks are done, main takes separate medians
// for the printed ratio and then deletes the folder. The object benchmark loads the large report
// before its loop, so it times the XML writing alone.
constexpr int kFindings = 20000;

// Pads the value to the even length DICOM requires, with a NUL for UI and a space for the other
// types: "DCM" goes in as the four bytes "DCM ". The length passed on is the padded one.
VR* Text(unsigned short group, unsigned short element, const char* code, const std::string& text) {
    std::string value = text;
    if (value.size() % 2)
        value.push_back(std::strcmp(code, "UI") == 0 ? '\0' : ' ');
    VR* made = new VR(group, element, TCEndian::LittleEndian);
    made->SetData(reinterpret_cast<const unsigned char*>(value.data()), static_cast<unsigned>(value.size()), ' ');
    made->SetTypeCode(VR::MakeTypeCode(code[0], code[1]));
    return made;
}

// Hands the numbers over as they lie in memory, so the bytes agree with the little-endian label on
// a little-endian machine. T has to fit the type code: float for FL, double for FD. No padding is
// needed, since 128 floats make 512 bytes and two doubles 16.
template <class T>
VR* Numbers(unsigned short group, unsigned short element, const char* code, const std::vector<T>& values) {
    VR* made = new VR(group, element, TCEndian::LittleEndian);
    made->SetData(reinterpret_cast<const unsigned char*>(values.data()), static_cast<unsigned>(values.size() * sizeof(T)), '\0');
    made->SetTypeCode(VR::MakeTypeCode(code[0], code[1]));
    return made;
}

SequenceVR* Sequence(unsigned short group, unsigned short element, std::vector<DICOMDataObject*> items) {
    auto* sequence = new SequenceVR(group, element);
    sequence->SetTypeCode(VR::MakeTypeCode('S', 'Q'));
    for (DICOMDataObject* item : items)
        sequence->AddSequenceItem(item);
    return sequence;
}

DICOMDataObject* Code(const char* value, const char* meaning) {
    auto* item = new DICOMDataObject;
    item->Push(Text(0x0008, 0x0100, "SH", value));
    item->Push(Text(0x0008, 0x0102, "SH", "DCM"));
    item->Push(Text(0x0008, 0x0104, "LO", meaning));
    return item;
}

// The number of findings is all that differs between the large and the tiny report; the header
// elements and the shape of a finding are the same.
void Report(DICOMDataObject& report, int findings) {
    report.Push(Text(0x0008, 0x0005, "CS", "ISO_IR 100"));
    report.Push(Text(0x0008, 0x0016, "UI", Cadtrans::MammographyCADSRStorageUID));
    report.Push(Text(0x0008, 0x0018, "UI", "1.2.840.987654.77.1"));
    report.Push(Text(0x0008, 0x0060, "CS", "SR"));
    report.Push(Text(0x0010, 0x0010, "PN", "BENCH^MAMMO"));
    report.Push(Text(0x0040, 0xA040, "CS", "CONTAINER"));
    report.Push(Sequence(0x0040, 0xA043, {Code("111036", "Mammography CAD Report")}));
    std::vector<DICOMDataObject*> content;
    for (int i = 0; i < findings; ++i) {
        std::vector<float> points(128);
        // The values are the same in every run and wrap at 4096: finding 2 at p = 3 gives 26 + 21
        // = 47, stored as 47.25, and finding 400 at p = 0 gives 5200 % 4096 = 1104, stored as
        // 1104.25. A quarter is exact in a float.
        for (size_t p = 0; p < points.size(); ++p)
            points[p] = static_cast<float>((i * 13 + p * 7) % 4096) + 0.25f;
        auto* graphic = new DICOMDataObject;
        graphic->Push(Text(0x0040, 0xA010, "CS", "INFERRED FROM"));
        graphic->Push(Text(0x0040, 0xA040, "CS", "SCOORD"));
        graphic->Push(Numbers<float>(0x0070, 0x0022, "FL", points));
        graphic->Push(Text(0x0070, 0x0023, "CS", "POLYLINE"));
        auto* number = new DICOMDataObject;
        number->Push(Text(0x0040, 0xA010, "CS", "HAS PROPERTIES"));
        number->Push(Text(0x0040, 0xA040, "CS", "NUM"));
        // The first value follows the finding, so finding 7 carries 7.5 and 2.75.
        number->Push(Numbers<double>(0x0040, 0xA161, "FD", {0.5 + i, 2.75}));
        auto* finding = new DICOMDataObject;
        finding->Push(Text(0x0040, 0xA010, "CS", "CONTAINS"));
        finding->Push(Text(0x0040, 0xA040, "CS", "CODE"));
        finding->Push(Sequence(0x0040, 0xA043, {Code("111059", "Single Image Finding")}));
        finding->Push(Sequence(0x0040, 0xA168, {Code("F-01796", "Mammography breast density")}));
        finding->Push(Sequence(0x0040, 0xA730, {graphic, number}));
        content.push_back(finding);
    }
    report.Push(Sequence(0x0040, 0xA730, content));
}

struct Files {
    std::string dir, large, tiny;
};

// The lambda runs on the first call and its result stays in the static, so later calls return the
// same paths without writing the files again.
const Files& TheFiles() {
    static Files files = [] {
        Files f;
        // The process id keeps two runs at the same time out of each other's folder.
        f.dir = fs::temp_directory_path().string() + "/qn-cadtrans-bench-" + std::to_string(getpid());
        fs::create_directories(f.dir);
        // Two steps up from this source file is the source root, so the dictionary is found only
        // while the tree is still where it was compiled.
        std::string source = fs::path(__FILE__).parent_path().parent_path().string();
        TCKInitializer::SetDataDictionary(RWCString((source + "/data/datadict.txt").c_str()));
        f.large = f.dir + "/large-cad-sr.dcm";
        f.tiny = f.dir + "/tiny-cad-sr.dcm";
        DICOMDataObject large, tiny;
        Report(large, kFindings);
        Report(tiny, 1);
        large.SaveToFile(f.large.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
        tiny.SaveToFile(f.tiny.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
        return f;
    }();
    return files;
}

// Lets main tell whether a benchmark asked for the files; asking TheFiles() itself would create
// them.
bool gFilesMade = false;

// Benchmarks must come through here and not call TheFiles() directly, or main would skip the
// comparison and leave the folder behind.
const Files& Made() {
    gFilesMade = true;
    return TheFiles();
}

// True only for a normal exit with code 0. If the shell cannot find dcm2xml it exits with 127,
// which counts as a failure.
bool Dcm2xml(const std::string& in, const std::string& out) {
    std::string command = "dcm2xml -q " + in + " " + out + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_CadtransFile(benchmark::State& state, bool large) {
    // Fetched before the loop, so making the files on first use is not timed.
    const std::string& path = large ? Made().large : Made().tiny;
    for (auto _ : state) {
        if (!Cadtrans().WriteFileAsXML(RWCString(path.c_str())))
            state.SkipWithError("dump failed");
    }
    // The rate counts the bytes of the DICOM input, not of the XML, which makes it comparable
    // between the two tools.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
    state.counters["xml_MB"] = fs::file_size(path + ".xml") / 1048576.0;
}

void BM_CadtransObject(benchmark::State& state) {
    DICOMDataObject object;
    object.LoadFromFile(Made().large.c_str());
    const std::string out = Made().dir + "/object";
    for (auto _ : state) {
        if (!Cadtrans().WriteObjectAsXML(object, RWCString(out.c_str())))
            state.SkipWithError("dump failed");
    }
}

void BM_Dcm2xml(benchmark::State& state, bool large) {
    const std::string& path = large ? Made().large : Made().tiny;
    // A name of its own keeps this output from overwriting the Cadtrans dump, which lies at the
    // input path plus ".xml".
    const std::string out = path + ".dcm2xml.xml";
    for (auto _ : state) {
        if (!Dcm2xml(path, out))
            state.SkipWithError("dcm2xml failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
    state.counters["xml_MB"] = fs::file_size(out) / 1048576.0;
}

BENCHMARK_CAPTURE(BM_CadtransFile, tiny, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Dcm2xml, tiny, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_CadtransFile, large, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Dcm2xml, large, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CadtransObject)->Unit(benchmark::kMillisecond)->Iterations(5);

// Measures afresh instead of reusing the benchmark results, so the ratio does not depend on which
// benchmarks a filter let through.
void PrintComparison() {
    const Files& f = Made();
    double ours = Median(5, [&] { Cadtrans().WriteFileAsXML(RWCString(f.large.c_str())); });
    double theirs = Median(5, [&] { Dcm2xml(f.large, f.large + ".dcm2xml.xml"); });
    double startUp = Median(11, [&] { Dcm2xml(f.tiny, f.tiny + ".dcm2xml.xml"); });
    // With 300 ms for Cadtrans, 1000 ms for dcm2xml and 100 ms of start-up, the ratios are 0.30
    // and 300 / 900 = 0.33. The floor of 0.001 keeps the divisor positive if the start-up measures
    // as long as the whole run.
    std::printf("\nCAD SR of %.1f MB to XML: Cadtrans %.1f ms, dcm2xml %.1f ms (%.1f ms of it start-up): "
                "ratio Cadtrans / dcm2xml = %.2f (start-up taken off: %.2f)\n",
                fs::file_size(f.large) / 1048576.0, ours, theirs, startUp, ours / theirs,
                ours / std::max(theirs - startUp, 0.001));
}

} // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarks(argc, argv))
        return 1;
    // If no benchmark ran, there are no files, and the comparison is not worth building them for.
    if (gFilesMade) {
        PrintComparison();
        fs::remove_all(TheFiles().dir);
    }
    return 0;
}
