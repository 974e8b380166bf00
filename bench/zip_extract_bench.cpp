// Extraction of a viewer-size archive (2000 files, about 150 MB of them, deflated by Debian's zip) by the CD
// launcher's extraction layer against Debian's unzip on the same archive, each as a whole process
// (this program started again with --extract runs the layer), interleaved, medians of the wall time
// and their ratio printed. The archive is read from the page cache by both.

#include "bench/BenchMedian.h"
#include "launchers/discstart/zip/ZipArchive.h"
#include "tests/support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds a file tree, zips it once and then times two child processes in turn unpacking that
// archive: this program in its --extract mode, which lands here, and unzip. Success travels back
// only as an exit code, so one failed entry makes the whole child count as failed. The archive
// must exist and the source tree be gone before the timed rounds begin.
int Extract(const char* archive, const char* folder) {
    ZipHandle* handle = ZipOpenReader(archive, nullptr);
    if (handle == nullptr)
        return 1;
    ZipSetBaseFolder(handle, folder);
    ZipEntry all;
    // Index -1 names no single entry; the index field it fills in serves as the entry count for
    // the loop.
    ZipGetEntry(handle, -1, &all);
    int failures = 0;
    for (int i = 0; i < all.index; ++i) {
        ZipEntry entry;
        // The lookup comes first because the extraction uses the name it fills in. A failure is
        // counted and the loop goes on to the next entry.
        if (ZipGetEntry(handle, i, &entry) != ZipResult::kOk ||
            ZipExtract(handle, i, entry.name.c_str()) != 0)
            ++failures;
    }
    ZipCloseReader(handle);
    return failures == 0 ? 0 : 1;
}

bool RunProgram(std::vector<std::string> arguments) {
    const pid_t pid = test_support::StartProgram(std::move(arguments));
    int status = 0;
    // A child ended by a signal has no exit code, so WIFEXITED is tested before WEXITSTATUS.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A viewer-like tree: many small compressible files (classes, texts) and some large incompressible ones.
void MakeTree(const fs::path& tree) {
    std::mt19937 random(2026);
    const std::string words[] = {"class ",  "viewer ", "render ", "import ",
                                 "static ", "return ", "public ", "void "};
    for (int i = 0; i < 2000; ++i) {
        // File 85 becomes pkg5/sub1/file85.class; 40 and 7 share no factor, so the files spread
        // over 280 folders.
        const fs::path file = tree / ("pkg" + std::to_string(i % 40)) / ("sub" + std::to_string(i % 7)) /
                              ("file" + std::to_string(i) + (i < 1900 ? ".class" : ".bin"));
        fs::create_directories(file.parent_path());
        std::string data;
        if (i < 1900) {
            const std::size_t size = 8000 + random() % 64000;
            while (data.size() < size)
                data += words[random() % 8];
        } else {
            // Random bytes barely deflate, so these 100 files of 600000 to 899999 bytes make up
            // most of the archive.
            data.resize(600000 + random() % 300000);
            for (char& c : data)
                c = static_cast<char>(random());
        }
        std::ofstream(file, std::ios::binary) << data;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0)
        return Extract(argv[2], argv[3]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string pattern = (fs::temp_directory_path() / "zipbench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern itself, so the path is read from it only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path root = pattern;
    MakeTree(root / "tree");
    const fs::path archive = root / "CDViewer.zip";
    if (std::system(
            ("cd '" + (root / "tree").string() + "' && zip -q -r '" + archive.string() + "' .").c_str()) != 0)
        return 1;
    fs::remove_all(root / "tree");
    std::printf("archive: %.1f MB, 2000 files\n", fs::file_size(archive) / 1e6);

    const fs::path out = root / "out";
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<double> ours, theirs;
    bool failed = false;
    for (int i = 0; i < runs; ++i) {
        // Clearing the folder outside the timing gives both programs an empty target; unzip would
        // otherwise ask before overwriting.
        fs::remove_all(out);
        ours.push_back(Median(1, [&] {
            failed |= !RunProgram({self, "--extract", archive.string(), out.string()});
        }));
        fs::remove_all(out);
        theirs.push_back(Median(1, [&] {
            failed |= !RunProgram({"unzip", "-q", archive.string(), "-d", out.string()});
        }));
    }
    fs::remove_all(root);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    // With an even number of runs this is the upper middle value: for 4 runs, the third smallest.
    const double a = ours[ours.size() / 2];
    const double b = theirs[theirs.size() / 2];
    std::printf("extraction, whole process, median of %d: ours %.1f ms, unzip %.1f ms, ratio %.2f "
                "(unzip / ours; above 1 means we are faster)%s\n",
                runs, a, b, b / a, failed ? "  [A RUN FAILED]" : "");
    return failed ? 1 : 0;
}
