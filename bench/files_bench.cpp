// Loading and saving Part 10 files against dcmtk's dcmconv on the same files in the same run: a 4096 x 5120
// 16-bit image (about 40 MB) in explicit VR little endian, implicit VR little endian and explicit VR big
// endian, and 1000 small files. dcmconv runs as a program, so its start-up (measured on a tiny file) is
// reported and taken off. Peak memory of a large load is reported against the file size.
//
// Run from the release build: build/release/bin/files_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/LargeImage.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace fs = std::filesystem;

namespace {

// Times DICOMDataObject loading, saving and converting files in process, and dcmconv doing the
// same conversions as a child process. The input files are made in a temporary folder on the first
// call of TheFiles, and later benchmarks share them. A letter (e, i or b) runs through the code:
// it picks the large file, forms dcmconv's +t option and, through TypeOf, sets the syntax to save
// in. Benchmarks that use the folder set gFilesMade, by hand or through Large, and main deletes
// the folder only when that flag is set.
const int Rows = 4096, Columns = 5120;

// The source tree: two folders above this file.
std::string SourceDir() { return fs::path(__FILE__).parent_path().parent_path().string(); }
const char* const Small = "/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_small.dcm";

// Paths only. TheFiles fills it once and hands it out as const, so references into it stay valid
// for the whole run.
struct Files {
    std::string dir;
    std::map<std::string, std::string> large; // by dcmconv letter: e, i, b
    std::string tiny;
    std::vector<std::string> small;
};

// Returns the command's exit code, or -1 when it did not exit normally, for instance when a signal
// ended it. std::system goes through a shell, so a timed Run includes the start of that shell too.
int Run(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lambda initialises a function-local static, so it runs once, on the first call, and that
// call pays for making every file.
const Files& TheFiles() {
    static Files files = [] {
        Files f;
        // The process id in the name keeps two runs at the same time out of each other's files.
        f.dir = fs::temp_directory_path().string() + "/qn-files-bench-" + std::to_string(getpid());
        fs::create_directories(f.dir + "/small");
        // SourceDir comes from __FILE__, the path at compile time, so the dictionary is found only
        // while the source tree stays where it was built.
        TCKInitializer::SetDataDictionary(RWCString((SourceDir() + "/data/datadict.txt").c_str()));
        // The large image, written by us in explicit VR little endian and converted by dcmconv.
        f.large["e"] = f.dir + "/large_e.dcm";
        // This file must exist before the loop below, because dcmconv reads it to make the other
        // two.
        bench_image::SaveLargeImage(f.large["e"], Rows, Columns);
        for (const char* letter : {"i", "b"}) {
            f.large[letter] = f.dir + "/large_" + letter + ".dcm";
            Run(std::string("dcmconv +t") + letter + " " + f.large["e"] + " " + f.large[letter]);
        }
        // A tiny file for the start-up of each tool.
        DICOMDataObject tiny;
        // Just a SOP class and an instance UID, with no pixels, so converting this file costs
        // dcmconv little beyond its start-up.
        tiny.Push(bench_image::Text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7"));
        tiny.Push(bench_image::Text(0x0008, 0x0018, "1.2.840.987654.1.2.4"));
        f.tiny = f.dir + "/tiny.dcm";
        tiny.SaveToFile(f.tiny.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
        for (int i = 0; i < 1000; ++i) {
            std::string path = f.dir + "/small/" + std::to_string(i) + ".dcm";
            // Every small file is a copy of the same image under its own name, 0.dcm to 999.dcm.
            // This overload of copy_file throws when the source is not there.
            fs::copy_file(Small, path, fs::copy_options::overwrite_existing);
            f.small.push_back(path);
        }
        return f;
    }();
    return files;
}

// Lets main know whether the folder exists. Asking TheFiles instead would make all the files just
// to delete them.
bool gFilesMade = false;

// The map holds only e, i and b; at() throws std::out_of_range for another letter.
const std::string& Large(const std::string& letter) {
    gFilesMade = true;
    return TheFiles().large.at(letter);
}

// Any letter other than i and b gives explicit little endian.
DICOMFileType TypeOf(const std::string& letter) {
    return letter == "i" ? DICOMFileImplicitLittleEndian
                         : letter == "b" ? DICOMFileExplicitBigEndian : DICOMFileExplicitLittleEndian;
}

// The peak resident memory of a process that only loads the file, and what it held before the load.
void PeakOfLoad(const std::string& path, double& peakMB, double& baseMB) {
    int pipeEnds[2];
    // On failure both results keep the caller's values, which BM_LoadLarge sets to 0.
    if (pipe(pipeEnds) != 0)
        return;
    // ru_maxrss is a high-water mark that never falls within a process, so the load gets a child
    // of its own. Loads already done here would otherwise hide its peak.
    pid_t child = fork();
    if (child == 0) {
        struct rusage before, after;
        // The child starts with memory taken over from its parent; this first reading lets the
        // caller subtract it.
        getrusage(RUSAGE_SELF, &before);
        {
            DICOMDataObject object;
            object.LoadFromFile(path.c_str());
            getrusage(RUSAGE_SELF, &after);
        }
        long values[2] = {before.ru_maxrss, after.ru_maxrss};
        if (write(pipeEnds[1], values, sizeof values) != sizeof values)
            _exit(1);
        // _exit skips static destructors and exit handlers, and does not flush stdio buffers
        // copied from the parent, which would print their text twice.
        _exit(0);
    }
    long values[2] = {0, 0};
    if (read(pipeEnds[0], values, sizeof values) != sizeof values)
        values[0] = values[1] = 0;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    waitpid(child, nullptr, 0);
    // Linux gives ru_maxrss in kilobytes, so 81920 becomes 80 MB.
    baseMB = values[0] / 1024.0;
    peakMB = values[1] / 1024.0;
}

void BM_LoadLarge(benchmark::State& state, std::string letter) {
    const std::string& path = Large(letter);
    for (auto _ : state) {
        // A new object each round, so its destruction is timed along with the load.
        DICOMDataObject object;
        if (object.LoadFromFile(path.c_str()) != 1)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(object.Entries());
    }
    // Total bytes over all rounds, from which the framework derives the rate: 5 rounds of a 40 MB
    // file count as 200 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
    double peak = 0, base = 0;
    // The timer stopped when the loop ended, so this extra load does not touch the timings.
    PeakOfLoad(path, peak, base);
    state.counters["load_peak_MB"] = peak - base;
    // The pixels alone are 4096 x 5120 x 2 = 41943040 bytes, which is exactly 40 in this unit; the
    // header adds a little.
    state.counters["file_MB"] = fs::file_size(path) / 1048576.0;
}

void BM_SaveLarge(benchmark::State& state, std::string letter) {
    DICOMDataObject object;
    // Loaded once, outside the timing, and from the explicit little endian file for every letter,
    // so the three save benchmarks differ only in the syntax written.
    object.LoadFromFile(Large("e").c_str());
    const std::string out = TheFiles().dir + "/saved_" + letter + ".dcm";
    for (auto _ : state) {
        if (object.SaveToFile(out.c_str(), TypeOf(letter), 0, nullptr) != 1)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(out)));
}

// Ours: load the file and save it in its own syntax (what dcmconv +t<letter> does).
void BM_ConvertLarge(benchmark::State& state, std::string letter) {
    const std::string& path = Large(letter);
    const std::string out = TheFiles().dir + "/converted_" + letter + ".dcm";
    for (auto _ : state) {
        DICOMDataObject object;
        object.LoadFromFile(path.c_str());
        object.SaveToFile(out.c_str(), TypeOf(letter), 0, nullptr);
    }
}

// The work happens in child processes, whose processor time the framework does not count here.
// Compare the wall-clock column, not the CPU column.
void BM_DcmconvLarge(benchmark::State& state, std::string letter) {
    const std::string& path = Large(letter);
    const std::string out = TheFiles().dir + "/dcmconv_" + letter + ".dcm";
    for (auto _ : state)
        Run("dcmconv +t" + letter + " " + path + " " + out);
    // Its peak memory, measured by time(1) on one more run.
    const std::string report = TheFiles().dir + "/dcmconv_peak";
    // Run throws away both output streams, so time must write its figure to a file with -o. %M is
    // the peak resident size in kilobytes.
    Run("/usr/bin/time -f %M -o " + report + " dcmconv +t" + letter + " " + path + " " + out);
    FILE* f = std::fopen(report.c_str(), "r");
    long kilobytes = 0;
    if (f) {
        // A report that does not start with a number leaves the counter at 0.
        if (std::fscanf(f, "%ld", &kilobytes) != 1)
            kilobytes = 0;
        std::fclose(f);
    }
    state.counters["dcmconv_peak_MB"] = kilobytes / 1024.0;
}

void BM_DcmconvTiny(benchmark::State& state) {
    gFilesMade = true;
    const std::string out = TheFiles().dir + "/tiny_out.dcm";
    for (auto _ : state)
        Run("dcmconv +te " + TheFiles().tiny + " " + out);
}

// The in-process counterpart of BM_DcmconvTiny: it has no program start, so it shows the bare cost
// of one small load and save.
void BM_ConvertTiny(benchmark::State& state) {
    gFilesMade = true;
    const std::string out = TheFiles().dir + "/tiny_ours.dcm";
    for (auto _ : state) {
        DICOMDataObject object;
        object.LoadFromFile(TheFiles().tiny.c_str());
        object.SaveToFile(out.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
    }
}

// One iteration covers all 1000 files, so 250 ms reported means 0.25 ms a file. Each result goes
// to the same output path.
void BM_ConvertSmall1000(benchmark::State& state) {
    gFilesMade = true;
    const std::string out = TheFiles().dir + "/small_out.dcm";
    for (auto _ : state)
        for (const std::string& path : TheFiles().small) {
            DICOMDataObject object;
            object.LoadFromFile(path.c_str());
            object.SaveToFile(out.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
        }
}

// Loading only; the difference from BM_ConvertSmall1000 is roughly the share of saving.
void BM_LoadSmall1000(benchmark::State& state) {
    gFilesMade = true;
    for (auto _ : state)
        for (const std::string& path : TheFiles().small) {
            DICOMDataObject object;
            object.LoadFromFile(path.c_str());
            benchmark::DoNotOptimize(object.Entries());
        }
}

// dcmconv over the same 1000 files, one process each (its start-up included; compare after taking
// 1000 times BM_DcmconvTiny off).
void BM_DcmconvSmall1000(benchmark::State& state) {
    gFilesMade = true;
    const std::string out = TheFiles().dir + "/small_dcmconv.dcm";
    std::string script = TheFiles().dir + "/small.sh";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        for (const std::string& path : TheFiles().small)
            std::fprintf(f, "dcmconv +te %s %s\n", path.c_str(), out.c_str());
        // Closing flushes the script to disk before sh reads it.
        std::fclose(f);
    }
    for (auto _ : state)
        Run("sh " + script);
}

} // namespace

BENCHMARK(BM_DcmconvTiny)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConvertTiny)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_LoadLarge, explicitLE, std::string("e"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_LoadLarge, implicitLE, std::string("i"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_LoadLarge, explicitBE, std::string("b"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SaveLarge, explicitLE, std::string("e"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SaveLarge, implicitLE, std::string("i"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SaveLarge, explicitBE, std::string("b"))->Unit(benchmark::kMillisecond)->Iterations(5);
// Benchmarks run in the order registered, so each conversion of ours stands next to dcmconv's for
// the same syntax.
BENCHMARK_CAPTURE(BM_ConvertLarge, explicitLE, std::string("e"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DcmconvLarge, explicitLE, std::string("e"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ConvertLarge, implicitLE, std::string("i"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DcmconvLarge, implicitLE, std::string("i"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ConvertLarge, explicitBE, std::string("b"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DcmconvLarge, explicitBE, std::string("b"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadSmall1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertSmall1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DcmconvSmall1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (!RunBenchmarks(argc, argv))
        return 1;
    if (gFilesMade)
        fs::remove_all(TheFiles().dir);
    return 0;
}
