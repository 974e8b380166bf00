// The upper layer's speed against dcmtk on 127.0.0.1, in one run, PDU 32768 on every side, the same
// generated CT files (explicit VR little endian) for everybody; each figure is the best of five runs (or
// RUNS), ours and dcmtk's taken in turns so that both meet the same load of the machine.
//
//   net_speed_bench [--runs RUNS] [--before OLD_TESTACCEPTOR]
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
// requester runs in this process, dcmtk's programs as processes, so their start-up is part of their time:
// each store line also gives the ratio of the times less each side's fixed cost (one association with one
// tiny object at the same receiver), which compares the transfers alone.
// Exit code 0 when every transfer succeeded.

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/DcmtkSetting.h"
#include "bench/StoreBenchSupport.h"
#include "bench/StraceSummary.h"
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
int gRuns = 5;

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string text(path, static_cast<size_t>(length));
    return text.substr(0, text.rfind('/'));
}

double Seconds(const std::function<bool()>& work, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best times of gRuns runs each of ours and theirs, taken in turns so that both meet the same load of
// the machine, in seconds; negative for a side when one of its runs failed.
std::pair<double, double> BestInTurns(const std::string& what, const std::function<bool()>& ours,
                                             const std::function<bool()>& theirs) {
    double best[2] = {-1, -1};
    bool failed[2] = {false, false};
    const std::function<bool()>* work[2] = {&ours, &theirs};
    for (int run = 0; run < gRuns; ++run) {
        for (int side = 0; side < 2; ++side) {
            if (failed[side])
                continue;
            bool ok = false;
            const double seconds = Seconds(*work[side], ok);
            if (!ok) {
                std::fprintf(stderr, "failed: %s, %s\n", what.c_str(), side == 0 ? "ours" : "dcmtk");
                ++gFailures;
                failed[side] = true;
                best[side] = -1;
            } else if (best[side] < 0 || seconds < best[side]) {
                best[side] = seconds;
            }
        }
    }
    return {best[0], best[1]};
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

// What one association with one tiny object costs each side at a receiver: the fixed part of a store run
// (for storescu its process start and dictionary load as well).
struct FixedCost {
    double ours = -1;
    double theirs = -1;
};

FixedCost MeasureFixedCost(const std::string& port, const char* calledTitle, const std::vector<std::string>& tiny) {
    const auto times = BestInTurns(
        "one tiny object", [&] { return StoreWithOurRequester(port, calledTitle, tiny); },
        [&] { return Storescu(port, calledTitle, tiny); });
    return FixedCost{times.first, times.second};
}

// Our requester and storescu storing the files on one association each at the receiver; prints both rates
// and two ratios: of the whole runs, and of the runs less each side's fixed cost (the transfer alone).
void CompareStore(const char* receiver, const char* setting, const std::string& port, const char* calledTitle,
                  const std::vector<std::string>& files, const FixedCost& fixed) {
    const auto times = BestInTurns(
        std::string("store into ") + receiver, [&] { return StoreWithOurRequester(port, calledTitle, files); },
        [&] { return Storescu(port, calledTitle, files); });
    const double ours = times.first, theirs = times.second;
    if (ours <= 0 || theirs <= 0)
        return;
    const double count = static_cast<double>(files.size());
    const double megabytes = Megabytes(files);
    std::printf("  %-22s %-18s %3zu x %4.1f MB  ours %7.1f obj/s %6.1f MB/s  storescu %7.1f obj/s %6.1f MB/s  "
                "ratio %6.2f",
                receiver, setting, files.size(), megabytes / count, count / ours, megabytes / ours, count / theirs,
                megabytes / theirs, theirs / ours);
    if (fixed.ours > 0 && fixed.theirs > 0 && ours > fixed.ours && theirs > fixed.theirs)
        std::printf("  less fixed costs %6.2f", (theirs - fixed.theirs) / (ours - fixed.ours));
    std::printf("\n");
}

// count C-ECHOs on one association: ours (when withOurs) and echoscu --repeat, in turns.
void CompareEcho(const char* receiver, const char* setting, const std::string& port, const char* calledTitle,
                 int count, bool withOurs) {
    const auto times = BestInTurns(
        std::string("echoes to ") + receiver,
        [&] { return withOurs ? EchoWithOurRequester(port, calledTitle, count) : true; },
        [&] { return EchoscuRepeat(port, calledTitle, count); });
    if (times.second <= 0)
        return;
    if (withOurs && times.first > 0)
        std::printf("  %-22s %-18s %d C-ECHOs on one association  ours %7.3f s  echoscu %7.3f s  ratio %6.2f\n",
                    receiver, setting, count, times.first, times.second, times.second / times.first);
    else
        std::printf("  %-22s %-18s %d C-ECHOs on one association  echoscu %7.3f s\n", receiver, setting, count,
                    times.second);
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
    std::map<std::string, long> calls = bench_strace::Calls(report);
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
        const std::string argument = argv[i];
        if (argument == "--before" && i + 1 < argc) {
            before = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            gRuns = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: net_speed_bench [--runs RUNS] [--before OLD_TESTACCEPTOR]\n");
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
            CompareStore("storescp --ignore", name, port, "STORESCP", small, MeasureFixedCost(port, "STORESCP", tiny));
            CompareEcho("storescp", name, port, "STORESCP", echoes, true);
        }
        {
            Testacceptor acceptor(program, {"--out", received});
            const std::string port = acceptor.PortText();
            CompareEcho("Testacceptor", name, port, "TESTACCEPTOR", echoes, false);
            CompareStore("Testacceptor (files)", name, port, "TESTACCEPTOR", small,
                         MeasureFixedCost(port, "TESTACCEPTOR", tiny));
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
            const FixedCost fixed = MeasureFixedCost(port, "STORESCP", tiny);
            std::printf("  %-22s %-18s fixed cost of one association with one tiny object: ours %.1f ms, "
                        "storescu %.1f ms\n",
                        receiver, name, fixed.ours * 1e3, fixed.theirs * 1e3);
            for (const std::vector<std::string>* files : {&small, &large}) {
                CompareStore(receiver, name, port, "STORESCP", *files, fixed);
                EmptyFolder(storescp.Folder());
            }
            if (!writesFiles)
                CompareEcho("storescp", name, port, "STORESCP", echoes, true);
        }
        {
            Testacceptor acceptor(program, {"--out", received});
            const std::string port = acceptor.PortText();
            const FixedCost fixed = MeasureFixedCost(port, "TESTACCEPTOR", tiny);
            for (const std::vector<std::string>* files : {&small, &large}) {
                CompareStore("Testacceptor (files)", name, port, "TESTACCEPTOR", *files, fixed);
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
