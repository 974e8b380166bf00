// The decoding library against independent decoders, whole process against whole process: a 4096 x 5120
// 14-bit mammogram compressed JPEG 2000 lossless (gdcmconv) and a 3064 x 4664 one compressed JPEG 2000 lossy
// (gdcmconv --lossy -r 20), each decoded by this library and by OpenJPEG's opj_decompress (on the bare
// codestream): with the cores the library takes for a large frame (four) against opj_decompress -threads 4,
// and on one core (both pinned to one processor with taskset, where the library decodes on one thread, as
// opj_decompress does by default). Then the 4096 x 5120 mammogram compressed JPEG lossless (dcmcjpeg +e1)
// decoded by this library and by dcmtk's dcmdjpeg. Each program writes the decoded frame to a file. Runs
// interleave; medians and ratios are printed (below 1.0: this library is faster). Then the time from the
// JPEG 2000 file to the first picture at screen size (Rastrorender, fit into 1024 pixels of width, whole
// process).
//
//   thaw_bench [runs]                  the comparison (default 7 runs)
//   thaw_bench --decode in.dcm out     this library's process: load, decode frame 1, write the samples
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMedian.h"
#include "bench/BenchProcess.h"
#include "pixthaw/image/PixthawImage.h"
#include "platform/rw/RWCString.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace fs = std::filesystem;

namespace {

int Decode(const char* in, const char* out) {
    if (!TCKInitializer::SetDataDictionary(RWCString(QN_SOURCE_DIR "/data/datadict.txt")))
        return 1;
    DICOMDataObject data;
    if (data.LoadFromFile(in) != 1)
        return 1;
    std::string error;
    auto image = PixthawImage::decode(data, 0, error);
    if (!image) {
        std::fprintf(stderr, "thaw_bench: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    const Renderable& r = *image->getRenderable();
    file.write(static_cast<const char*>(r.pixelData), static_cast<std::streamsize>(r.pixelDataLength));
    return file ? 0 : 1;
}

// Runs the program to its end; its CPU time (user + system, milliseconds) into theCpu.
bool Run(const std::vector<std::string>& args, double* theCpu = nullptr) {
    const ProgramRun run = RunProgram(args);
    if (theCpu)
        *theCpu = run.cpuMilliseconds;
    return run.succeeded;
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--decode")
        return Decode(argv[2], argv[3]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path bin = fs::path(self).parent_path();
    const fs::path work = fs::temp_directory_path() / ("thaw-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string dir = work.string();
    const std::string source = QN_SOURCE_DIR;
    std::printf("Making the mammograms and their compressed copies in %s\n", dir.c_str());
    // The bare codestream of a data set's first frame, for opj_decompress.
    auto codestream = [&dir](const std::string& from, const std::string& to) {
        return "/usr/bin/python3 -c \"import pydicom; from pydicom.encaps import generate_pixel_data_frame "
               "as g; "
               "open('" +
               dir + "/" + to + "', 'wb').write(next(g(pydicom.dcmread('" + dir + "/" + from +
               "').PixelData)))\"";
    };
    if (!Shell("/usr/bin/python3 " + source + "/tests/interop/luts/lut_image.py " + dir +
               "/mammogram.dcm 5120 4096 MONOCHROME2 0") ||
        !Shell("/usr/bin/python3 " + source + "/tests/interop/luts/lut_image.py " + dir +
               "/mammogram2.dcm 4664 3064 MONOCHROME2 0") ||
        !Shell("gdcmconv --j2k " + dir + "/mammogram.dcm " + dir + "/j2k.dcm") ||
        !Shell("gdcmconv --j2k --lossy -r 20 " + dir + "/mammogram2.dcm " + dir +
               "/j2k_lossy.dcm >/dev/null 2>&1") ||
        !Shell("dcmcjpeg +e1 " + dir + "/mammogram.dcm " + dir + "/jpegll.dcm") ||
        !Shell(codestream("j2k.dcm", "frame.j2k")) || !Shell(codestream("j2k_lossy.dcm", "lossy.j2k"))) {
        std::fprintf(stderr, "thaw_bench: the inputs could not be made\n");
        return 1;
    }
    // One processor for the single-core runs: the first this process may run on.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int processor = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        while (processor < CPU_SETSIZE - 1 && !CPU_ISSET(processor, &allowed))
            ++processor;
    const std::vector<std::string> oneCore = {"taskset", "-c", std::to_string(processor)};
    auto pinned = [&oneCore](std::vector<std::string> args) {
        args.insert(args.begin(), oneCore.begin(), oneCore.end());
        return args;
    };
    struct Pair {
        std::string name;
        std::vector<std::string> ours, theirs;
        const char* peer;
        std::vector<double> oursTimes, theirTimes, oursCpu, theirCpu;
    };
    std::vector<Pair> pairs;
    const struct {
        const char* name;
        const char* file;
        const char* codestream;
    } j2k[] = {{"J2K lossless 4096x5120", "j2k.dcm", "frame.j2k"},
               {"J2K lossy 3064x4664", "j2k_lossy.dcm", "lossy.j2k"}};
    for (const auto& input : j2k) {
        const std::vector<std::string> ours = {self, "--decode", dir + "/" + input.file, dir + "/ours.raw"};
        const std::vector<std::string> theirs = {"opj_decompress", "-i", dir + "/" + input.codestream, "-o",
                                                 dir + "/opj.raw"};
        std::vector<std::string> threaded = theirs;
        threaded.insert(threaded.end(), {"-threads", "4"});
        pairs.push_back({input.name, ours, threaded, "opj -threads 4", {}, {}, {}, {}});
        pairs.push_back({std::string(input.name) + ", 1 core",
                         pinned(ours),
                         pinned(theirs),
                         "opj_decompress",
                         {},
                         {},
                         {},
                         {}});
    }
    pairs.push_back({"JPEG lossless SV1 4096x5120",
                     {self, "--decode", dir + "/jpegll.dcm", dir + "/ours.raw"},
                     {"dcmdjpeg", dir + "/jpegll.dcm", dir + "/dcmtk.dcm"},
                     "dcmdjpeg",
                     {},
                     {},
                     {},
                     {}});
    // Interleaved: each round runs every program once.
    for (int i = 0; i < runs; ++i) {
        for (Pair& p : pairs) {
            double cpu = 0;
            p.oursTimes.push_back(Median(1, [&] {
                if (!Run(p.ours, &cpu))
                    std::fprintf(stderr, "thaw_bench: our decoding failed\n");
            }));
            p.oursCpu.push_back(cpu);
            p.theirTimes.push_back(Median(1, [&] {
                if (!Run(p.theirs, &cpu))
                    std::fprintf(stderr, "thaw_bench: %s failed\n", p.peer);
            }));
            p.theirCpu.push_back(cpu);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("14-bit mammograms, whole process, median of %d interleaved runs:\n", runs);
    for (Pair& p : pairs) {
        const double ours = median(p.oursTimes), theirs = median(p.theirTimes);
        const double oursCpu = median(p.oursCpu), theirCpu = median(p.theirCpu);
        std::printf("  %-31s wall: Pixthaw %7.1f ms  %-15s %7.1f ms  ratio %.2f;  cpu: %7.1f ms  %7.1f ms  "
                    "ratio %.2f\n",
                    p.name.c_str(), ours, p.peer, theirs, ours / theirs, oursCpu, theirCpu,
                    oursCpu / theirCpu);
    }
    std::vector<double> picture;
    for (int i = 0; i < runs; ++i)
        picture.push_back(Median(1, [&] {
            Run({(bin / "Rastrorender").string(), "--width", "1024", "--window", std::to_string(7000 + i),
                 "9000", dir + "/j2k.dcm", dir + "/picture.pgm"});
        }));
    std::printf("  JPEG 2000 file to the first picture 1024 pixels wide (Rastrorender): %.1f ms\n",
                median(picture));
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
