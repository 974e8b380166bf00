// Soak and throughput of the acceptor (release build; not a timed test).
//
//   acceptor_soak [associations]      (default 1000)
//
// 1. Soak: one Testacceptor process serves the given number of associations from dcmtk's echoscu and
//    storescu (alternating, one after another); every one must succeed, and the acceptor's resident memory
//    (VmRSS, VmHWM from /proc) must not grow after the first tenth of the run. The figures are printed at
//    checkpoints.
// 2. Throughput: storescu sends the same set of large images (made with pydicom) to the test acceptor and to
//    dcmtk's storescp (both writing files into a folder of their own, and storescp --ignore, which stores
//    nothing), three times each; the best times, the rates and the ratios are printed. With 0 associations
//    only the throughput is measured.
// Every dcmtk program is started with TCP_NODELAY=1, dcmtk's best setting (without it each of its
// messages waits on the peer's delayed acknowledgement).
// Exit code 0 when every association succeeded and the memory stayed flat, 1 otherwise.

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/DcmtkSetting.h"
#include "tests/acceptor/AcceptorProcess.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace {

using acceptor_process::Outcome;
using acceptor_process::Run;
using acceptor_process::StatusKilobytes;
using acceptor_process::Testacceptor;

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string text(path, static_cast<size_t>(length));
    return text.substr(0, text.rfind('/'));
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three runs of storescu with all files to the port, in seconds; negative on a failure.
double BestStoreTime(const std::string& port, const char* calledTitle, const std::vector<std::string>& files) {
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::string> arguments{"storescu", "-aet", "QUORINSCU", "-aec", calledTitle, "127.0.0.1", port};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = Run(arguments);
        const double seconds = Seconds(start);
        if (outcome.exitCode != 0) {
            std::fprintf(stderr, "storescu to %s failed: %s\n", calledTitle, outcome.output.c_str());
            return -1;
        }
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const long associations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    const bench_dcmtk::DcmtkNoDelay dcmtkSetting(true);
    std::printf("dcmtk programs started with %s\n", bench_dcmtk::DcmtkNoDelay::Describe(true));
    const std::string program = ProgramFolder() + "/Testacceptor";
    char pattern[] = "/tmp/acceptor-soak-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string work = pattern;
    const std::string ours = work + "/ours";
    const std::string theirs = work + "/storescp";
    mkdir(ours.c_str(), 0700);
    mkdir(theirs.c_str(), 0700);
    const std::string acceptance = work + "/acceptance.txt";
    std::FILE* file = std::fopen(acceptance.c_str(), "w");
    std::fputs("# every peer, every syntax\n", file);
    std::fclose(file);
    int failures = 0;

    // ---- Soak ----
    const std::string sample = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    {
        Testacceptor acceptor(program, {"--out", ours, "--accept", acceptance});
        if (!acceptor.Started()) {
            std::fprintf(stderr, "Testacceptor did not start (%s)\n", program.c_str());
            return 1;
        }
        std::printf("soak: %ld associations (echoscu and storescu alternating) to Testacceptor pid %d\n",
                    associations, static_cast<int>(acceptor.Pid()));
        std::printf("%12s %12s %12s %10s\n", "association", "VmRSS kB", "VmHWM kB", "seconds");
        long rssAtTenth = -1;
        long rssAtEnd = -1;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 1; i <= associations; ++i) {
            const Outcome outcome =
                i % 2 ? Run({"echoscu", "-aet", "QUORINSCU", "-aec", "TESTACCEPTOR", "127.0.0.1", acceptor.PortText()})
                      : Run({"storescu", "-aet", "QUORINSCU", "-aec", "TESTACCEPTOR", "127.0.0.1",
                             acceptor.PortText(), sample});
            if (outcome.exitCode != 0) {
                ++failures;
                std::fprintf(stderr, "association %ld failed: %s\n", i, outcome.output.c_str());
            }
            if (i == associations / 10 || i % (associations / 4 > 0 ? associations / 4 : 1) == 0 || i == associations) {
                // Let the association's thread finish before reading the figures.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const long rss = StatusKilobytes(acceptor.Pid(), "VmRSS");
                std::printf("%12ld %12ld %12ld %10.1f\n", i, rss, StatusKilobytes(acceptor.Pid(), "VmHWM"),
                            Seconds(start));
                std::fflush(stdout);
                if (i == associations / 10)
                    rssAtTenth = rss;
                rssAtEnd = rss;
            }
        }
        const long growth = rssAtEnd - rssAtTenth;
        std::printf("soak: %ld of %ld associations succeeded; VmRSS growth after the first tenth: %ld kB\n",
                    associations - failures, associations, growth);
        if (rssAtTenth > 0 && growth > 4096) {
            std::printf("soak: memory grew\n");
            ++failures;
        }
    }

    // ---- Throughput ----
    const std::string images = work + "/images";
    mkdir(images.c_str(), 0700);
    const std::string maker =
        "import sys, numpy as np\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "for i in range(int(sys.argv[2])):\n"
        "    meta = FileMetaDataset()\n"
        "    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.1.2'\n"
        "    meta.MediaStorageSOPInstanceUID = generate_uid()\n"
        "    meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "    ds = Dataset(); ds.file_meta = meta; ds.is_little_endian = True; ds.is_implicit_VR = False\n"
        "    ds.SOPClassUID = meta.MediaStorageSOPClassUID; ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID\n"
        "    ds.PatientName = 'SOAK^IMAGE'; ds.PatientID = 'SOAK'; ds.Modality = 'MG'\n"
        "    ds.StudyInstanceUID = generate_uid(); ds.SeriesInstanceUID = generate_uid()\n"
        "    ds.Rows = 2048; ds.Columns = 2048; ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = 'MONOCHROME2'\n"
        "    ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11; ds.PixelRepresentation = 0\n"
        "    ds.PixelData = (np.arange(2048 * 2048, dtype=np.uint16) * (i + 7) % 4096).astype('<u2').tobytes()\n"
        "    ds.save_as(sys.argv[1] + '/image%02d.dcm' % i, write_like_original=False)\n";
    const std::string script = work + "/make_images.py";
    file = std::fopen(script.c_str(), "w");
    std::fputs(maker.c_str(), file);
    std::fclose(file);
    const int count = 12;
    const Outcome made = Run({"/usr/bin/python3", script, images, std::to_string(count)});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "making the images failed: %s\n", made.output.c_str());
        return 1;
    }
    std::vector<std::string> files;
    double megabytes = 0;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/image%02d.dcm", i);
        files.push_back(images + name);
        struct stat status {};
        stat(files.back().c_str(), &status);
        megabytes += static_cast<double>(status.st_size) / (1024.0 * 1024.0);
    }

    double oursSeconds = -1;
    double theirsSeconds = -1;
    double ignoringSeconds = -1;
    {
        Testacceptor acceptor(program, {"--out", ours, "--accept", acceptance});
        oursSeconds = acceptor.Started() ? BestStoreTime(acceptor.PortText(), "TESTACCEPTOR", files) : -1;
    }
    {
        dimse_interop::Storescp storescp({"-pdu", "32768"}); // the PDU size the test acceptor announces
        theirsSeconds = storescp.Started() ? BestStoreTime(storescp.Port(), "STORESCP", files) : -1;
    }
    {
        dimse_interop::Storescp storescp({"-pdu", "32768", "--ignore"});
        ignoringSeconds = storescp.Started() ? BestStoreTime(storescp.Port(), "STORESCP", files) : -1;
    }
    if (oursSeconds <= 0 || theirsSeconds <= 0 || ignoringSeconds <= 0) {
        ++failures;
    } else {
        std::printf("throughput: %d images, %.1f MiB per run, best of 3\n", count, megabytes);
        std::printf("  storescu -> Testacceptor (files written): %7.3f s  %8.1f MiB/s\n", oursSeconds,
                    megabytes / oursSeconds);
        std::printf("  storescu -> storescp -od  (files written): %7.3f s  %8.1f MiB/s\n", theirsSeconds,
                    megabytes / theirsSeconds);
        std::printf("  storescu -> storescp --ignore (nothing written): %7.3f s  %8.1f MiB/s\n", ignoringSeconds,
                    megabytes / ignoringSeconds);
        std::printf("  ratio Testacceptor / storescp -od time: %.2f; Testacceptor / storescp --ignore time: %.2f\n",
                    oursSeconds / theirsSeconds, oursSeconds / ignoringSeconds);
    }
    Run({"rm", "-rf", work});
    return failures == 0 ? 0 : 1;
}
