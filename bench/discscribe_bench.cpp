// The disc burner on a viewer tree of about 5000 files and 200 MB and a staging folder of 500 files:
//  - the cache file (UpdateCache in this process) against tar packing the same tree into one file;
//  - the ISO 9660 + Joliet image of stage and cache, the burner in a process of its own (this program with
//    --burn) against xorriso mapping the same stage and viewer tree, whole process against whole process.
// Medians of interleaved runs; every run writes a new file, none is read back. Usage:
//   discscribe_bench [--runs N] [--folder DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMedian.h"
#include "discscribe/BRException.h"
#include "discscribe/CBurner.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, std::size_t size, unsigned seed) {
    fs::create_directories(path.parent_path());
    std::vector<char> bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 4900 files of 1 to 40 KB in 49 folders and 100 files of 1 MB: about 200 MB.
std::uint64_t MakeViewer(const fs::path& root) {
    std::uint64_t total = 0;
    unsigned seed = 1;
    for (int folder = 0; folder < 49; ++folder) {
        for (int file = 0; file < 100; ++file) {
            const std::size_t size = 1024 + (seed * 7919u) % (40 * 1024);
            WriteBytes(root / ("module" + std::to_string(folder)) / ("class" + std::to_string(file) + ".bin"), size,
                       seed++);
            total += size;
        }
    }
    for (int file = 0; file < 100; ++file) {
        WriteBytes(root / "lib" / ("native" + std::to_string(file) + ".so"), 1 << 20, seed++);
        total += 1 << 20;
    }
    return total;
}

std::uint64_t MakeStage(const fs::path& root) {
    WriteBytes(root / "DICOMDIR", 200000, 99);
    for (int file = 0; file < 500; ++file)
        WriteBytes(root / "DICOM" / ("SE" + std::to_string(file / 100)) / ("IM" + std::to_string(file)), 65536,
                   1000u + static_cast<unsigned>(file));
    return 200000 + 500 * 65536;
}

void WriteTable(const fs::path& table, const fs::path& mount, const fs::path& out) {
    std::ofstream(table) << "device=/dev/srbench mount=" << mount.string() << " media=present free=2000000 next=0 out="
                         << out.string() << "\n";
}

int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The burner's side in a process of its own.
int BurnOnce(const std::string& stage, const std::string& cache, const std::string& mount) {
    try {
        CBurner burner;
        burner.Initialize();
        std::string location = mount;
        if (!burner.IsLocationBurner(location))
            return 2;
        return burner.BurnCD(stage, true, cache) ? 0 : 3;
    } catch (const BRException& e) {
        std::fprintf(stderr, "burn failed: %s\n", e.getMessage());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--burn")
        return BurnOnce(argv[2], argv[3], argv[4]);
    int runs = 5;
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--folder")
            base = argv[i + 1];
    }
    const fs::path work = base / ("discscribe-bench-" + std::to_string(::getpid()));
    const fs::path viewer = work / "viewer", stage = work / "stage", mount = work / "mount", out = work / "out",
                   table = work / "recorders";
    fs::create_directories(mount);
    fs::create_directories(out);
    const std::uint64_t viewerBytes = MakeViewer(viewer);
    const std::uint64_t stageBytes = MakeStage(stage);
    ::setenv("QN_DISC_RECORDERS", table.c_str(), 1);
    std::printf("viewer tree: 5000 files, %.1f MB; stage: 501 files, %.1f MB; %d runs each\n", viewerBytes / 1e6,
                stageBytes / 1e6, runs);

    // The cache file against tar, interleaved.
    std::vector<double> ours, tars;
    for (int run = 0; run < runs; ++run) {
        fs::remove(viewer / "Cache.mcb");
        ours.push_back(Median(1, [&] {
            CBurner burner;
            burner.UpdateCache(viewer.string());
        }));
        const fs::path archive = work / ("viewer-" + std::to_string(run) + ".tar");
        tars.push_back(Median(1, [&] {
            Run("tar -cf '" + archive.string() + "' -C '" + viewer.string() + "' --exclude=Cache.mcb .");
        }));
        fs::remove(archive);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(tars.begin(), tars.end());
    const double cacheMs = ours[ours.size() / 2], tarMs = tars[tars.size() / 2];
    std::printf("cache file:   %8.1f ms (%.0f MB/s), %.1f MB; tar -cf: %8.1f ms; ratio ours/tar %.2f\n", cacheMs,
                viewerBytes / 1e3 / cacheMs, fs::file_size(viewer / "Cache.mcb") / 1e6, tarMs, cacheMs / tarMs);

    // The image of stage and cache against xorriso, interleaved, whole process against whole process.
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    const fs::path cacheFile = viewer / "Cache.mcb";
    fs::rename(cacheFile, work / "Cache.mcb"); // the image takes the tree through the cache file alone
    std::vector<double> burns, xorrisos;
    std::uintmax_t ourSize = 0, theirSize = 0;
    for (int run = 0; run < runs; ++run) {
        WriteTable(table, mount, out);
        int status = 0;
        burns.push_back(Median(1, [&] {
            status = Run(std::string("'") + self + "' --burn '" + stage.string() + "' '" + (work / "Cache.mcb").string() +
                         "' '" + mount.string() + "' >/dev/null");
        }));
        if (status != 0) {
            std::fprintf(stderr, "the burner failed (%d)\n", status);
            return 1;
        }
        for (const auto& entry : fs::directory_iterator(out)) {
            ourSize = fs::file_size(entry.path());
            fs::remove(entry.path());
        }
        const fs::path image = out / "xorriso.iso";
        xorrisos.push_back(Median(1, [&] {
            status = Run("xorriso -no_rc -outdev '" + image.string() + "' -rockridge off -joliet on -map '" +
                         stage.string() + "' / -map '" + viewer.string() + "' / >/dev/null 2>&1");
        }));
        if (status != 0) {
            std::fprintf(stderr, "xorriso failed (%d)\n", status);
            return 1;
        }
        theirSize = fs::file_size(image);
        fs::remove(image);
    }
    std::sort(burns.begin(), burns.end());
    std::sort(xorrisos.begin(), xorrisos.end());
    const double burnMs = burns[burns.size() / 2], xorrisoMs = xorrisos[xorrisos.size() / 2];
    std::printf("image:        %8.1f ms (%.1f MB); xorriso: %8.1f ms (%.1f MB); ratio ours/xorriso %.2f\n", burnMs,
                ourSize / 1e6, xorrisoMs, theirSize / 1e6, burnMs / xorrisoMs);
    fs::remove_all(work);
    return 0;
}
