// The storage and verification requesters against dcmtk's tools, on 127.0.0.1 in one run, same files,
// PDU 32768 on both sides, storescp --ignore as the receiver, every dcmtk program started with
// TCP_NODELAY=1 (its best setting; net_speed_bench also compares with its default):
//   C-STORE of 200 objects of 0.5 MB on one association and of 10 objects of 40 MB: our streamed
//   requester versus storescu;
//   200 x (associate, C-ECHO, release): ours versus 200 runs of echoscu (a process per association);
//   200 C-ECHOs on one association: ours versus echoscu --repeat 200.
// Prints MB/s and the ratios at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/DcmtkSetting.h"
#include "bench/StoreBenchSupport.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace {

using namespace store_bench;

using namespace dimse_interop;

// Each workload runs once with our requester and once with a dcmtk tool, both against the same
// storescp started by main. The file lists and the port are globals that main fills before the
// benchmarks run, since the registered functions receive nothing but the state. Timed files each
// result under a name, and PrintRatio looks up pairs by those names once all runs are over.
std::vector<std::string> gSmall, gLarge;
std::string gPort;

// The name is the key under which PrintRatio later finds the result, so it has to match the text
// used there exactly. The byte total is what turns the time into MB/s.
void OursStore(benchmark::State& state, const std::vector<std::string>& files, const std::string& name) {
    Timed(state, name, TotalBytes(files), [&](benchmark::State& s) {
        if (!StoreWithOurRequester(gPort, "STORESCP", files))
            s.SkipWithError("C-STORE failed");
    });
}

void OursEchoAssociations(benchmark::State& state) {
    Timed(state, "echo associations, ours", 0, [&](benchmark::State& s) {
        // The factory and the requester are shared by all 200 rounds; the association is made new
        // in each, since setting it up is what is measured.
        SocketDULStreamFactory factory;
        Verification echo;
        for (int i = 0; i < 200; ++i) {
            PDU_Service association(factory);
            association.SetLocalAddress("QUORINSCU");
            association.SetRemoteAddress("STORESCP");
            // The proposal has to be in place before the request, which sends it to the peer. This
            // UID is the Verification SOP class that C-ECHO needs.
            association.AddPresentationContextProposal("1.2.840.10008.1.1", kExplicitLE);
            // The echo is tried only if the association was accepted.
            if (!association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", gPort.c_str())) ||
                !echo.Write(association)) {
                s.SkipWithError("C-ECHO failed");
                // Leaves at the first failure, so a dead receiver does not cost 200 failed
                // attempts.
                return;
            }
            // Closing inside the loop puts the release into the measured time.
            association.Close();
        }
    });
}

void EchoscuAssociations(benchmark::State& state) {
    Timed(state, "echo associations, echoscu", 0, [&](benchmark::State& s) {
        // Starting a process is part of each round here, while our side stays in one process; the
        // repeat pair below takes that cost down to a single start.
        for (int i = 0; i < 200; ++i)
            if (RunToEnd({"echoscu", "-aet", "QUORINSCU", "-aec", "STORESCP", "127.0.0.1", gPort}) != 0) {
                s.SkipWithError("echoscu failed");
                return;
            }
    });
}

void OursEchoRepeat(benchmark::State& state) {
    Timed(state, "echo x200 on one association, ours", 0, [&](benchmark::State& s) {
        if (!EchoWithOurRequester(gPort, "STORESCP", 200))
            s.SkipWithError("C-ECHO failed");
    });
}

void EchoscuRepeat(benchmark::State& state) {
    Timed(state, "echo x200 on one association, echoscu", 0, [&](benchmark::State& s) {
        if (RunToEnd({"echoscu", "--repeat", "200", "-aet", "QUORINSCU", "-aec", "STORESCP", "127.0.0.1",
                      gPort}) != 0)
            s.SkipWithError("echoscu failed");
    });
}

// Prints nothing when Rates finds no usable pair. Both forms read the same way, above 1 meaning
// ours is faster: 400 against 200 MB/s gives 2.00, and 0.5 s against 2 s gives 4.00.
void PrintRatio(const char* what, const std::string& ours, const std::string& theirs, bool throughput) {
    double oursRate = 0, theirRate = 0;
    if (!Rates(ours, theirs, oursRate, theirRate))
        return;
    if (throughput) {
        std::printf("%-44s ours %8.1f MB/s  dcmtk %8.1f MB/s  ratio ours/dcmtk %.2f\n", what, oursRate,
                    theirRate, oursRate / theirRate);
    } else {
        // The echo runs are registered with 0 bytes and so have no meaningful MB/s; their seconds
        // are compared instead.
        const double oursSeconds = Measured().seconds[ours], theirSeconds = Measured().seconds[theirs];
        std::printf("%-44s ours %8.3f s  dcmtk %8.3f s  ratio dcmtk/ours %.2f (above 1: ours faster)\n", what,
                    oursSeconds, theirSeconds, theirSeconds / oursSeconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!LoadDefaults())
        return 1;
    ScratchFolder folder("dimse-bench");
    if (!folder.Made())
        return 1;
    // At two bytes a pixel, 512 x 512 makes 524288 bytes, the 0.5 MB of the small set, and 4096 x
    // 5120 makes 41943040 bytes, the 40 MB of the large one.
    gSmall = folder.MakeCTFiles("small", 200, 512, 512, 0, "1.2.840.987654.99", "BENCH^MARK");
    gLarge = folder.MakeCTFiles("large", 10, 4096, 5120, 1000, "1.2.840.987654.99", "BENCH^MARK");
    // Stands before the receiver is started and lasts until main ends, so that storescp and the
    // client tools all start under the same setting.
    const bench_dcmtk::DcmtkNoDelay dcmtkSetting(true);
    std::printf("dcmtk programs started with %s\n", bench_dcmtk::DcmtkNoDelay::Describe(true));
    Storescp storescp({"--ignore", "-pdu", "32768"});
    // Must be set before the benchmarks run, as both sides connect to this port.
    gPort = storescp.Port();

    const int repeats = 1;
    // Only registers; nothing runs until RunSpecifiedBenchmarks. The lambda needs no capture
    // because the files are global, and it repeats the name because Timed needs it as its key.
    Register("store 200 x 0.5 MB, ours", repeats,
             [](benchmark::State& s) { OursStore(s, gSmall, "store 200 x 0.5 MB, ours"); });
    Register("store 200 x 0.5 MB, storescu", repeats,
             [](benchmark::State& s) { StorescuStore(s, gSmall, "store 200 x 0.5 MB, storescu", gPort); });
    Register("store 10 x 40 MB, ours", repeats,
             [](benchmark::State& s) { OursStore(s, gLarge, "store 10 x 40 MB, ours"); });
    Register("store 10 x 40 MB, storescu", repeats,
             [](benchmark::State& s) { StorescuStore(s, gLarge, "store 10 x 40 MB, storescu", gPort); });
    Register("echo associations, ours", repeats, OursEchoAssociations);
    Register("echo associations, echoscu", repeats, EchoscuAssociations);
    Register("echo x200 on one association, ours", repeats, OursEchoRepeat);
    Register("echo x200 on one association, echoscu", repeats, EchoscuRepeat);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n");
    // The names here are the ones given to Timed. A change to one has to be made in both places,
    // or the row loses its result.
    PrintRatio("C-STORE 200 x 0.5 MB, one association", "store 200 x 0.5 MB, ours",
               "store 200 x 0.5 MB, storescu", true);
    PrintRatio("C-STORE 10 x 40 MB", "store 10 x 40 MB, ours", "store 10 x 40 MB, storescu", true);
    PrintRatio("200 x (associate, C-ECHO, release)", "echo associations, ours", "echo associations, echoscu",
               false);
    PrintRatio("200 x C-ECHO on one association", "echo x200 on one association, ours",
               "echo x200 on one association, echoscu", false);
    benchmark::Shutdown();
    return 0;
}
