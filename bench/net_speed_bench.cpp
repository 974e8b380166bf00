// The upper layer's speed against dcmtk on 127.0.0.1, in one run, PDU 32768 on every side, the same
// generated CT files (explicit VR little endian) for everybody; each figure is the best of three runs.
//
//   net_speed_bench [--before OLD_TESTACCEPTOR]
//
// 1. dcmtk as it starts by default (Nagle on, no TCP_NODELAY in its environment), where each of its
//    messages written in two pieces waits on the peer's delayed acknowledgement unless the peer
//    acknowledges at once:
//    - our requester and storescu, 200 x 0.5 MB each on one association, into storescp --ignore;
//    - 200 C-ECHOs on one association into storescp: ours and echoscu --repeat 200;
//    - echoscu --repeat 200 and storescu (200 x 0.5 MB) into our Testacceptor.
// 2. dcmtk at its best (TCP_NODELAY=1 in the environment of every dcmtk program): our requester against
//    storescu, 200 x 0.5 MB and 1 x 40 MB, into storescp --ignore, into storescp -od (files written) and
//    into Testacceptor (files written); 200 C-ECHOs on one association.
// 3. System calls of Testacceptor per 0.5 MB object received from storescu (strace -c): the receives
//    and waits per object; with --before, also of an older Testacceptor program for comparison.
//
// Rates are objects per second and MB/s; ratios are ours / dcmtk's rate (above 1: ours faster). Our
// requester runs in this process, dcmtk's programs as processes, so their start-up (printed: one storescu
// of a tiny object, and our requester's association set-up for the same) is part of their time.
// Exit code 0 when every transfer succeeded.

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/DcmtkSetting.h"
#include "bench/StoreBenchSupport.h"
#include "tests/acceptor/AcceptorProcess.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace {

using acceptor_process::Testacceptor;
using bench_dcmtk::DcmtkNoDelay;
using dimse_interop::Storescp;
using store_bench::EchoWithOurRequester;
using store_bench::RunToEnd;
using store_bench::StoreWithOurRequester;

int gFailures = 0;

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string text(path, static_cast<size_t>(length));
    return text.substr(0, text.rfind('/'));
}

// The best time of three runs of the work, in seconds; negative when a run failed.
double BestOfThree(const std::string& what, const std::function<bool()>& work) {
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what.c_str());
            ++gFailures;
            return -1;
        }
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

bool Storescu(const std::string& port, const char* calledTitle, const std::vector<std::string>& files) {
    std::vector<std::string> arguments{"storescu", "-aet", "QUORINSCU", "-aec", calledTitle, "-pdu", "32768",
                                       "127.0.0.1", port};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return RunToEnd(arguments) == 0;
}

bool EchoscuRepeat(const std::string& port, const char* calledTitle, int count) {
    return RunToEnd({"echoscu", "--repeat", std::to_string(count), "-aet", "QUORINSCU", "-aec", calledTitle,
                     "127.0.0.1", port}) == 0;
}

double Megabytes(const std::vector<std::string>& files) {
    double bytes = 0;
    for (const std::string& file : files) {
        struct stat status {};
        if (stat(file.c_str(), &status) == 0)
            bytes += static_cast<double>(status.st_size);
    }
    return bytes / 1e6;
}

// One line of a store comparison: both rates and their ratio.
void PrintStore(const char* receiver, const char* setting, const std::vector<std::string>& files, double ours,
                double theirs) {
    if (ours <= 0 || theirs <= 0)
        return;
    const double count = static_cast<double>(files.size());
    const double megabytes = Megabytes(files);
    std::printf("  %-26s %-20s %4zu x %5.1f MB  ours %7.1f obj/s %7.1f MB/s  storescu %7.1f obj/s %7.1f MB/s  "
                "ratio %6.2f\n",
                receiver, setting, files.size(), megabytes / count, count / ours, megabytes / ours, count / theirs,
                megabytes / theirs, theirs / ours);
}

void PrintEcho(const char* receiver, const char* setting, int count, double ours, double theirs) {
    if (theirs <= 0)
        return;
    if (ours > 0)
        std::printf("  %-26s %-20s %d C-ECHOs on one association  ours %7.3f s  echoscu %7.3f s  ratio %6.2f\n",
                    receiver, setting, count, ours, theirs, theirs / ours);
    else
        std::printf("  %-26s %-20s %d C-ECHOs on one association  echoscu %7.3f s\n", receiver, setting, count,
                    theirs);
}

// The calls of the strace -c summary in the file, by system call name.
std::map<std::string, long> StraceCalls(const std::string& path) {
    std::map<std::string, long> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        // "% time seconds usecs/call calls [errors] syscall"
        if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos)
            continue;
        calls[words.back()] = std::strtol(words[3].c_str(), nullptr, 10);
    }
    return calls;
}

// Testacceptor (the given program) under strace while storescu sends the files on one association, after
// which the acceptor ends; the calls per object.
void CountReceiveCalls(const std::string& label, const std::string& program, const std::string& out,
                       const std::vector<std::string>& files) {
    const std::string report = out + "/strace.txt";
    {
        Testacceptor acceptor("strace", {"-f", "-c", "-o", report, "-e",
                                         "trace=recvfrom,recvmsg,read,readv,poll,ppoll,setsockopt,sendto,sendmsg,"
                                         "write,writev",
                                         program, "--out", out, "--count", "1"});
        if (!acceptor.Started()) {
            std::printf("  %s: not started under strace\n", label.c_str());
            return;
        }
        if (!Storescu(acceptor.PortText(), "TESTACCEPTOR", files)) {
            std::fprintf(stderr, "storescu to %s under strace failed\n", label.c_str());
            ++gFailures;
        }
    }
    std::map<std::string, long> calls = StraceCalls(report);
    const double n = static_cast<double>(files.size());
    const long receives = calls["recvfrom"] + calls["recvmsg"] + calls["read"] + calls["readv"];
    const long waits = calls["poll"] + calls["ppoll"];
    const long sends = calls["sendto"] + calls["sendmsg"] + calls["write"] + calls["writev"];
    std::printf("  %-34s per object: %7.1f receives (recvfrom %ld, read %ld in all), %6.1f waits, %5.1f "
                "setsockopt, %6.1f sends and file writes\n",
                label.c_str(), receives / n, calls["recvfrom"], calls["read"], waits / n, calls["setsockopt"] / n,
                sends / n);
    std::remove(report.c_str());
}

void EmptyFolder(const std::string& folder) { RunToEnd({"find", folder, "-mindepth", "1", "-delete"}); }

} // namespace

int main(int argc, char** argv) {
    std::string before;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--before" && i + 1 < argc) {
            before = argv[++i];
        } else {
            std::fprintf(stderr, "usage: net_speed_bench [--before OLD_TESTACCEPTOR]\n");
            return 2;
        }
    }
    if (!store_bench::LoadDefaults())
        return 1;
    store_bench::ScratchFolder folder("net-speed-bench");
    if (!folder.Made())
        return 1;
    const std::vector<std::string> small =
        folder.MakeCTFiles("small", 200, 512, 512, 0, "1.2.840.987654.97", "BENCH^NET");
    const std::vector<std::string> large =
        folder.MakeCTFiles("large", 1, 4096, 5120, 1000, "1.2.840.987654.97", "BENCH^NET");
    const std::vector<std::string> tiny = folder.MakeCTFiles("tiny", 1, 8, 8, 2000, "1.2.840.987654.97", "BENCH^NET");
    const std::string program = ProgramFolder() + "/Testacceptor";
    const std::string received = small.front().substr(0, small.front().rfind('/')) + "/received";
    mkdir(received.c_str(), 0700);
    const int echoes = 200;

    // ---- 1. dcmtk at its default ----
    {
        const DcmtkNoDelay setting(false);
        const char* name = DcmtkNoDelay::Describe(false);
        std::printf("1. dcmtk started with its %s\n", name);
        {
            Storescp storescp({"--ignore", "-pdu", "32768"});
            const std::string port = storescp.Port();
            const double ours =
                BestOfThree("ours -> storescp --ignore", [&] { return StoreWithOurRequester(port, "STORESCP", small); });
            const double theirs =
                BestOfThree("storescu -> storescp --ignore", [&] { return Storescu(port, "STORESCP", small); });
            PrintStore("storescp --ignore", name, small, ours, theirs);
            const double oursEcho =
                BestOfThree("ours echo", [&] { return EchoWithOurRequester(port, "STORESCP", echoes); });
            const double theirEcho =
                BestOfThree("echoscu", [&] { return EchoscuRepeat(port, "STORESCP", echoes); });
            PrintEcho("storescp", name, echoes, oursEcho, theirEcho);
        }
        {
            Testacceptor acceptor(program, {"--out", received});
            const std::string port = acceptor.PortText();
            const double theirEcho =
                BestOfThree("echoscu -> Testacceptor", [&] { return EchoscuRepeat(port, "TESTACCEPTOR", echoes); });
            PrintEcho("Testacceptor", name, echoes, -1, theirEcho);
            const double ours = BestOfThree("ours -> Testacceptor",
                                            [&] { return StoreWithOurRequester(port, "TESTACCEPTOR", small); });
            const double theirs =
                BestOfThree("storescu -> Testacceptor", [&] { return Storescu(port, "TESTACCEPTOR", small); });
            PrintStore("Testacceptor (files)", name, small, ours, theirs);
            EmptyFolder(received);
        }
    }

    // ---- 2. dcmtk at its best ----
    {
        const DcmtkNoDelay setting(true);
        const char* name = DcmtkNoDelay::Describe(true);
        std::printf("2. dcmtk started with %s\n", name);
        for (const bool writesFiles : {false, true}) {
            Storescp storescp(writesFiles ? std::vector<std::string>{"-pdu", "32768"}
                                          : std::vector<std::string>{"--ignore", "-pdu", "32768"});
            const std::string port = storescp.Port();
            const char* receiver = writesFiles ? "storescp -od (files)" : "storescp --ignore";
            for (const std::vector<std::string>* files : {&small, &large}) {
                const double ours = BestOfThree(std::string("ours -> ") + receiver,
                                                [&] { return StoreWithOurRequester(port, "STORESCP", *files); });
                const double theirs = BestOfThree(std::string("storescu -> ") + receiver,
                                                  [&] { return Storescu(port, "STORESCP", *files); });
                PrintStore(receiver, name, *files, ours, theirs);
                EmptyFolder(storescp.Folder());
            }
            if (!writesFiles) {
                const double oursEcho =
                    BestOfThree("ours echo", [&] { return EchoWithOurRequester(port, "STORESCP", echoes); });
                const double theirEcho =
                    BestOfThree("echoscu", [&] { return EchoscuRepeat(port, "STORESCP", echoes); });
                PrintEcho("storescp", name, echoes, oursEcho, theirEcho);
                const double oursTiny =
                    BestOfThree("ours tiny", [&] { return StoreWithOurRequester(port, "STORESCP", tiny); });
                const double theirTiny =
                    BestOfThree("storescu tiny", [&] { return Storescu(port, "STORESCP", tiny); });
                std::printf("  fixed cost of one association with one tiny object: ours %.1f ms, storescu %.1f ms "
                            "(process start included)\n",
                            oursTiny * 1e3, theirTiny * 1e3);
            }
        }
        {
            Testacceptor acceptor(program, {"--out", received});
            const std::string port = acceptor.PortText();
            for (const std::vector<std::string>* files : {&small, &large}) {
                const double ours = BestOfThree("ours -> Testacceptor",
                                                [&] { return StoreWithOurRequester(port, "TESTACCEPTOR", *files); });
                const double theirs =
                    BestOfThree("storescu -> Testacceptor", [&] { return Storescu(port, "TESTACCEPTOR", *files); });
                PrintStore("Testacceptor (files)", name, *files, ours, theirs);
                EmptyFolder(received);
            }
        }

        // ---- 3. System calls per object received ----
        if (RunToEnd({"strace", "-V"}) != 0) {
            std::printf("3. strace not found: no system call counts\n");
        } else {
            std::printf("3. Testacceptor's system calls while storescu (%s) sends %zu x 0.5 MB (strace -c -f)\n", name,
                        small.size());
            CountReceiveCalls("Testacceptor", program, received, small);
            EmptyFolder(received);
            if (!before.empty()) {
                CountReceiveCalls("before: " + before, before, received, small);
                EmptyFolder(received);
            }
        }
    }
    return gFailures == 0 ? 0 : 1;
}
