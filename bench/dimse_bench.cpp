// The storage and verification requesters against dcmtk's tools, on 127.0.0.1 in one run, same files,
// PDU 32768 on both sides, storescp --ignore as the receiver:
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

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/VR.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/foundation/MDataDictionary.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace {

using namespace dimse_interop;

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";

std::string gFolder;
std::vector<std::string> gSmall, gLarge;
std::string gPort;
std::map<std::string, double> gSeconds; // seconds per iteration, by benchmark
std::map<std::string, double> gBytes;   // bytes per iteration

std::string SourceDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    // build/<preset>/bin/<program> -> the repository root
    for (int i = 0; i < 4 && !exe.empty(); ++i)
        exe = exe.substr(0, exe.rfind('/'));
    return exe;
}

// A CT object of rows x columns 16-bit pixels, saved in explicit VR little endian.
std::string MakeFile(const std::string& name, unsigned rows, unsigned columns, unsigned seed) {
    DICOMDataObject object(TCEndian::LittleEndian);
    MVRFactory<VR> factory(object);
    const std::string instance = "1.2.840.987654.99." + std::to_string(seed);
    object.Push(factory.GetVR(0x0008, 0x0016, RWCString(kCT), '\0'));
    object.Push(factory.GetVR(0x0008, 0x0018, RWCString(instance.c_str()), '\0'));
    object.Push(factory.GetVR(0x0008, 0x0060, RWCString("CT"), ' '));
    object.Push(factory.GetVR(0x0010, 0x0010, RWCString("BENCH^MARK"), ' '));
    object.Push(factory.GetVR(0x0020, 0x000D, RWCString("1.2.840.987654.99.1"), '\0'));
    object.Push(factory.GetVR(0x0020, 0x000E, RWCString("1.2.840.987654.99.2"), '\0'));
    object.Push(factory.InternalGetVR(0x0028, 0x0002, static_cast<unsigned short>(1), nullptr));
    object.Push(factory.GetVR(0x0028, 0x0004, RWCString("MONOCHROME2"), ' '));
    object.Push(factory.InternalGetVR(0x0028, 0x0010, static_cast<unsigned short>(rows), nullptr));
    object.Push(factory.InternalGetVR(0x0028, 0x0011, static_cast<unsigned short>(columns), nullptr));
    object.Push(factory.InternalGetVR(0x0028, 0x0100, static_cast<unsigned short>(16), nullptr));
    object.Push(factory.InternalGetVR(0x0028, 0x0101, static_cast<unsigned short>(12), nullptr));
    object.Push(factory.InternalGetVR(0x0028, 0x0102, static_cast<unsigned short>(11), nullptr));
    object.Push(factory.InternalGetVR(0x0028, 0x0103, static_cast<unsigned short>(0), nullptr));
    const unsigned length = rows * columns * 2;
    VR* pixels = new VR(0x7FE0, 0x0010, length, 1, TCEndian::LittleEndian);
    pixels->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    unsigned char* data = pixels->GetData();
    for (unsigned i = 0; i < length; ++i)
        data[i] = static_cast<unsigned char>((i * 7 + seed) & 0x0F);
    object.Push(pixels);
    const std::string path = gFolder + "/" + name;
    object.SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian);
    return path;
}

int Run(const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(arguments);
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return status;
}

void Record(const std::string& name, double seconds, double bytes) {
    gSeconds[name] += seconds;
    gBytes[name] += bytes;
}

template <class Work> void Timed(benchmark::State& state, const std::string& name, double bytes, Work work) {
    int iterations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work(state);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Record(name, seconds, bytes);
        ++iterations;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * iterations));
}

double TotalBytes(const std::vector<std::string>& files) {
    double total = 0;
    for (const std::string& file : files)
        total += static_cast<double>(ReadFile(file).size());
    return total;
}

void OursStore(benchmark::State& state, const std::vector<std::string>& files, const std::string& name) {
    const double bytes = TotalBytes(files);
    Timed(state, name, bytes, [&](benchmark::State& s) {
        SocketDULStreamFactory factory;
        PDU_Service association(factory);
        association.SetLocalAddress("QUORINSCU");
        association.SetRemoteAddress("STORESCP");
        association.AddPresentationContextProposal(kCT, kExplicitLE);
        if (!association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", gPort.c_str()))) {
            s.SkipWithError("association refused");
            return;
        }
        RunTimeClassStorage storage{RWCString(kCT)};
        for (const std::string& file : files) {
            DICOMCommandObject response(TCEndian::LittleEndian);
            unsigned short status = 0xFFFF;
            if (!storage.WriteFile(association, RWCString(file.c_str()), response) ||
                !response.GetUINT16(0x0000, 0x0900, status) || status != 0) {
                s.SkipWithError("C-STORE failed");
                break;
            }
        }
        association.Close();
    });
}

void StorescuStore(benchmark::State& state, const std::vector<std::string>& files, const std::string& name) {
    const double bytes = TotalBytes(files);
    std::vector<std::string> arguments{"storescu", "-aet", "QUORINSCU", "-aec", "STORESCP", "-pdu", "32768",
                                       "127.0.0.1", gPort};
    arguments.insert(arguments.end(), files.begin(), files.end());
    Timed(state, name, bytes, [&](benchmark::State& s) {
        if (Run(arguments) != 0)
            s.SkipWithError("storescu failed");
    });
}

void OursEchoAssociations(benchmark::State& state) {
    Timed(state, "echo associations, ours", 0, [&](benchmark::State& s) {
        SocketDULStreamFactory factory;
        Verification echo;
        for (int i = 0; i < 200; ++i) {
            PDU_Service association(factory);
            association.SetLocalAddress("QUORINSCU");
            association.SetRemoteAddress("STORESCP");
            association.AddPresentationContextProposal("1.2.840.10008.1.1", kExplicitLE);
            if (!association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", gPort.c_str())) ||
                !echo.Write(association)) {
                s.SkipWithError("C-ECHO failed");
                return;
            }
            association.Close();
        }
    });
}

void EchoscuAssociations(benchmark::State& state) {
    Timed(state, "echo associations, echoscu", 0, [&](benchmark::State& s) {
        for (int i = 0; i < 200; ++i)
            if (Run({"echoscu", "-aet", "QUORINSCU", "-aec", "STORESCP", "127.0.0.1", gPort}) != 0) {
                s.SkipWithError("echoscu failed");
                return;
            }
    });
}

void OursEchoRepeat(benchmark::State& state) {
    Timed(state, "echo x200 on one association, ours", 0, [&](benchmark::State& s) {
        SocketDULStreamFactory factory;
        PDU_Service association(factory);
        association.SetLocalAddress("QUORINSCU");
        association.SetRemoteAddress("STORESCP");
        association.AddPresentationContextProposal("1.2.840.10008.1.1", kExplicitLE);
        if (!association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", gPort.c_str()))) {
            s.SkipWithError("association refused");
            return;
        }
        Verification echo;
        for (int i = 0; i < 200; ++i)
            if (!echo.Write(association)) {
                s.SkipWithError("C-ECHO failed");
                break;
            }
        association.Close();
    });
}

void EchoscuRepeat(benchmark::State& state) {
    Timed(state, "echo x200 on one association, echoscu", 0, [&](benchmark::State& s) {
        if (Run({"echoscu", "--repeat", "200", "-aet", "QUORINSCU", "-aec", "STORESCP", "127.0.0.1", gPort}) != 0)
            s.SkipWithError("echoscu failed");
    });
}

void PrintRatio(const char* what, const std::string& ours, const std::string& theirs, bool throughput) {
    if (!gSeconds.count(ours) || !gSeconds.count(theirs) || gSeconds[ours] <= 0 || gSeconds[theirs] <= 0)
        return;
    if (throughput) {
        const double oursRate = gBytes[ours] / gSeconds[ours] / 1e6;
        const double theirRate = gBytes[theirs] / gSeconds[theirs] / 1e6;
        std::printf("%-44s ours %8.1f MB/s  dcmtk %8.1f MB/s  ratio ours/dcmtk %.2f\n", what, oursRate, theirRate,
                    oursRate / theirRate);
    } else {
        std::printf("%-44s ours %8.3f s  dcmtk %8.3f s  ratio dcmtk/ours %.2f (above 1: ours faster)\n", what,
                    gSeconds[ours], gSeconds[theirs], gSeconds[theirs] / gSeconds[ours]);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!MDataDictionary::itsDefaultDataDictionary.Load(RWCString((SourceDir() + "/data/datadict.txt").c_str()))) {
        std::fprintf(stderr, "cannot load the data dictionary\n");
        return 1;
    }
    PDUInputStream::itsDefaultMaxPDUReceiveLength = 32768;
    PDUOutputStream::itsDefaultMaxPDUSendLength = 32768;
    char pattern[] = "/tmp/dimse-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    gFolder = pattern;
    for (unsigned i = 0; i < 200; ++i)
        gSmall.push_back(MakeFile("small" + std::to_string(i) + ".dcm", 512, 512, i));
    for (unsigned i = 0; i < 10; ++i)
        gLarge.push_back(MakeFile("large" + std::to_string(i) + ".dcm", 4096, 5120, 1000 + i));

    const int port = FreePort();
    gPort = std::to_string(port);
    const pid_t storescp =
        Spawn({"storescp", "-aet", "STORESCP", "--ignore", "-pdu", "32768", std::to_string(port)});
    for (int i = 0; i < 200 && !Listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const int repeats = 1;
    benchmark::RegisterBenchmark("store 200 x 0.5 MB, ours", [](benchmark::State& s) {
        OursStore(s, gSmall, "store 200 x 0.5 MB, ours");
    })->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("store 200 x 0.5 MB, storescu", [](benchmark::State& s) {
        StorescuStore(s, gSmall, "store 200 x 0.5 MB, storescu");
    })->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("store 10 x 40 MB, ours", [](benchmark::State& s) {
        OursStore(s, gLarge, "store 10 x 40 MB, ours");
    })->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("store 10 x 40 MB, storescu", [](benchmark::State& s) {
        StorescuStore(s, gLarge, "store 10 x 40 MB, storescu");
    })->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("echo associations, ours", OursEchoAssociations)
        ->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("echo associations, echoscu", EchoscuAssociations)
        ->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("echo x200 on one association, ours", OursEchoRepeat)
        ->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("echo x200 on one association, echoscu", EchoscuRepeat)
        ->Iterations(repeats)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n");
    PrintRatio("C-STORE 200 x 0.5 MB, one association", "store 200 x 0.5 MB, ours", "store 200 x 0.5 MB, storescu",
               true);
    PrintRatio("C-STORE 10 x 40 MB", "store 10 x 40 MB, ours", "store 10 x 40 MB, storescu", true);
    PrintRatio("200 x (associate, C-ECHO, release)", "echo associations, ours", "echo associations, echoscu",
               false);
    PrintRatio("200 x C-ECHO on one association", "echo x200 on one association, ours",
               "echo x200 on one association, echoscu", false);

    if (storescp > 0) {
        kill(storescp, SIGTERM);
        waitpid(storescp, nullptr, 0);
    }
    std::system(("rm -rf '" + gFolder + "'").c_str());
    benchmark::Shutdown();
    return 0;
}
