// Loading a 40 MB image (4096 x 5120, 16-bit pixels) saved in explicit VR little endian and saving it in
// explicit VR little endian, implicit VR little endian and explicit VR big endian, against dcmtk's
// `dcmconv +te / +ti / +tb` on the same file in the same run. dcmconv runs as a program: its start-up,
// measured on a tiny file, is taken off its times. Each figure is the best of nine runs, ours and dcmconv's
// taken in turns (the machine is shared: the fastest run is the one least disturbed by others), on the disk
// under /tmp and on the memory file system /dev/shm. Also printed: the write calls of one load and save
// (strace -c) and the peak memory of one load and save in a process of its own, against the file size.
//
//   save_syntax_bench
//
// Ratio = our time / dcmconv's time less its start-up (at most 1: ours as fast or faster).

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/LargeImage.h"
#include "bench/StraceSummary.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/element/VR.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace {

const int kRows = 4096, kColumns = 5120;
const int kRuns = 9;

struct Target {
    const char* letter; // dcmconv's +t letter
    const char* name;
    DICOMFileType type;
};

const Target kTargets[] = {
    {"e", "LE -> LE explicit", DICOMFileExplicitLittleEndian},
    {"i", "LE -> LE implicit", DICOMFileImplicitLittleEndian},
    {"b", "LE -> BE explicit", DICOMFileExplicitBigEndian},
};

std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// build/<preset>/bin/<program> -> the repository root.
std::string SourceDir() {
    std::string path = ProgramPath();
    for (int i = 0; i < 4 && !path.empty(); ++i)
        path = path.substr(0, path.rfind('/'));
    return path;
}

int Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best time of each piece of work over kRuns rounds, the pieces taken in turns within a round so that
// all meet the same load of the machine.
std::vector<double> BestInTurns(const std::vector<std::function<void()>>& works) {
    std::vector<double> best(works.size(), -1);
    for (int run = 0; run < kRuns; ++run)
        for (size_t i = 0; i < works.size(); ++i) {
            const double seconds = Seconds(works[i]);
            if (best[i] < 0 || seconds < best[i])
                best[i] = seconds;
        }
    return best;
}

void MakeFiles(const std::string& large, const std::string& tiny) {
    bench_image::SaveLargeImage(large, kRows, kColumns);
    DICOMDataObject small;
    small.Push(bench_image::Text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7"));
    small.Push(bench_image::Text(0x0008, 0x0018, "1.2.840.987654.1.2.4"));
    small.SaveToFile(tiny.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
}

bool LoadAndSave(const std::string& in, const std::string& out, DICOMFileType type) {
    DICOMDataObject object;
    return object.LoadFromFile(in.c_str()) == 1 && object.SaveToFile(out.c_str(), type, 0, nullptr) == 1;
}

// Peak resident memory of one load and save in a process of its own, less what the process held before, MB.
double PeakOfLoadAndSave(const std::string& in, const std::string& out, DICOMFileType type) {
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        LoadAndSave(in, out, type);
        getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        _exit(write(ends[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
    }
    long grown = -1024;
    if (read(ends[0], &grown, sizeof grown) != sizeof grown)
        grown = -1024;
    close(ends[0]);
    close(ends[1]);
    waitpid(child, nullptr, 0);
    return static_cast<double>(grown) / 1024.0;
}

// dcmconv's peak memory (time -f %M), MB.
double DcmconvPeak(const std::string& in, const std::string& out, const char* letter, const std::string& folder) {
    const std::string report = folder + "/dcmconv_peak";
    Run("/usr/bin/time -f %M -o " + report + " dcmconv +t" + letter + " " + in + " " + out);
    std::ifstream text(report);
    long kilobytes = 0;
    text >> kilobytes;
    std::remove(report.c_str());
    return static_cast<double>(kilobytes) / 1024.0;
}

// The write calls (write, pwrite64, writev) of a command line; -1 when it failed.
long WriteCalls(const std::string& command, const std::string& folder) {
    std::map<std::string, long> calls =
        bench_strace::CountCalls(command, "write,pwrite64,writev", folder + "/strace_writes");
    if (calls.empty())
        return -1;
    return calls["write"] + calls["pwrite64"] + calls["writev"];
}

DICOMFileType TypeOfLetter(const std::string& letter) {
    for (const Target& target : kTargets)
        if (letter == target.letter)
            return target.type;
    return DICOMFileExplicitLittleEndian;
}

void Compare(const std::string& folder, bool withDetails) {
    const std::string large = folder + "/large_e.dcm";
    const std::string tiny = folder + "/tiny.dcm";
    MakeFiles(large, tiny);
    struct stat status {};
    stat(large.c_str(), &status);
    const double fileMB = static_cast<double>(status.st_size) / 1048576.0;
    std::printf("\n%s: %.1f MiB file\n", folder.c_str(), fileMB);
    std::printf("  %-18s %10s %14s %12s %14s %8s", "load + save", "ours (ms)", "dcmconv (ms)", "start-up", "-start-up",
                "ratio");
    if (withDetails)
        std::printf(" %8s %10s %14s %14s", "writes", "dcmconv", "peak (MiB)", "dcmconv peak");
    std::printf("\n");
    for (const Target& target : kTargets) {
        const std::string ours = folder + "/ours_" + target.letter + ".dcm";
        const std::string theirs = folder + "/dcmconv_" + target.letter + ".dcm";
        // Ours, dcmconv on the file and dcmconv's start-up on the tiny file, in turns.
        const std::vector<double> best = BestInTurns({
            [&] {
                if (!LoadAndSave(large, ours, target.type))
                    std::fprintf(stderr, "load and save failed\n");
            },
            [&] { Run(std::string("dcmconv +t") + target.letter + " " + large + " " + theirs); },
            [&] { Run(std::string("dcmconv +t") + target.letter + " " + tiny + " " + folder + "/tiny_out.dcm"); },
        });
        const double oursSeconds = best[0], dcmconv = best[1], startup = best[2];
        const double net = dcmconv - startup;
        std::printf("  %-18s %10.1f %14.1f %12.1f %14.1f %8.2f", target.name, oursSeconds * 1e3, dcmconv * 1e3,
                    startup * 1e3, net * 1e3, net > 0 ? oursSeconds / net : 0.0);
        if (withDetails) {
            const long writes =
                WriteCalls(ProgramPath() + " --save " + large + " " + ours + " " + target.letter, folder);
            const long theirWrites =
                WriteCalls(std::string("dcmconv +t") + target.letter + " " + large + " " + theirs, folder);
            const double peak = PeakOfLoadAndSave(large, ours, target.type);
            std::printf(" %8ld %10ld %7.1f (%.2fx) %14.1f", writes, theirWrites, peak, peak / fileMB,
                        DcmconvPeak(large, theirs, target.letter, folder));
        }
        std::printf("\n");
        std::remove(ours.c_str());
        std::remove(theirs.c_str());
    }
    Run("rm -rf " + folder);
}

} // namespace

int main(int argc, char** argv) {
    TCKInitializer::SetDataDictionary(RWCString((SourceDir() + "/data/datadict.txt").c_str()));
    if (argc == 5 && std::string(argv[1]) == "--save")
        return LoadAndSave(argv[2], argv[3], TypeOfLetter(argv[4])) ? 0 : 1;
    if (argc != 1) {
        std::fprintf(stderr, "usage: save_syntax_bench\n");
        return 2;
    }
    if (Run("command -v dcmconv") != 0) {
        std::printf("dcmconv not found: no comparison\n");
        return 1;
    }
    const bool strace = Run("strace -V") == 0;
    const std::string disk = "/tmp/qn-save-syntax-bench-" + std::to_string(getpid());
    const std::string memory = "/dev/shm/qn-save-syntax-bench-" + std::to_string(getpid());
    Run("mkdir -p " + disk);
    Compare(disk, strace);
    if (Run("mkdir -p " + memory) == 0)
        Compare(memory, false);
    std::printf("\nratio = our time / (dcmconv's time - its start-up); at most 1: ours as fast or faster. Peak: "
                "resident memory one load and save added, against the file size.\n");
    return 0;
}
