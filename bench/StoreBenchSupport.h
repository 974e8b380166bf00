#pragma once

// What the C-STORE benchmarks share: their start (the dictionary, the PDU lengths, a scratch folder of
// generated CT files; storescp comes from the interop tests' Storescp), running dcmtk's programs to their
// end, registering a timed benchmark, and the measurements kept per benchmark name for the ratios printed
// at the end.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace store_bench {

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";

// Seconds and bytes per benchmark name, summed over its iterations.
struct Totals {
    std::map<std::string, double> seconds;
    std::map<std::string, double> bytes;
};

inline Totals& Measured() {
    static Totals totals;
    return totals;
}

// build/<preset>/bin/<program> -> the repository root.
inline std::string SourceDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    for (int i = 0; i < 4 && !exe.empty(); ++i)
        exe = exe.substr(0, exe.rfind('/'));
    return exe;
}

// A CT object of rows x columns 16-bit pixels, saved in explicit VR little endian into the folder; its
// path. Its UIDs start with uidRoot.
inline std::string MakeCTFile(const std::string& folder, const std::string& name, unsigned rows,
                              unsigned columns, unsigned seed, const std::string& uidRoot,
                              const char* patientName) {
    DICOMDataObject object(TCEndian::LittleEndian);
    MVRFactory<VR> factory(object);
    const std::string instance = uidRoot + "." + std::to_string(seed);
    object.Push(factory.GetVR(0x0008, 0x0016, RWCString(kCT), '\0'));
    object.Push(factory.GetVR(0x0008, 0x0018, RWCString(instance.c_str()), '\0'));
    object.Push(factory.GetVR(0x0008, 0x0060, RWCString("CT"), ' '));
    object.Push(factory.GetVR(0x0010, 0x0010, RWCString(patientName), ' '));
    object.Push(factory.GetVR(0x0020, 0x000D, RWCString((uidRoot + ".1").c_str()), '\0'));
    object.Push(factory.GetVR(0x0020, 0x000E, RWCString((uidRoot + ".2").c_str()), '\0'));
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
    const std::string path = folder + "/" + name;
    object.SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian);
    return path;
}

// The data dictionary loaded and PDUs of 32768 bytes both ways; false (with a message) when the dictionary
// cannot be loaded.
inline bool LoadDefaults() {
    if (!MDataDictionary::itsDefaultDataDictionary.Load(
            RWCString((SourceDir() + "/data/datadict.txt").c_str()))) {
        std::fprintf(stderr, "cannot load the data dictionary\n");
        return false;
    }
    PDUInputStream::itsDefaultMaxPDUReceiveLength = 32768;
    PDUOutputStream::itsDefaultMaxPDUSendLength = 32768;
    return true;
}

// A scratch folder under /tmp for the generated files, removed with everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            itsPath = pattern;
    }
    ~ScratchFolder() {
        if (!itsPath.empty())
            std::system(("rm -rf '" + itsPath + "'").c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return !itsPath.empty(); }
    // count CT files of rows x columns named <name><i>.dcm, seeds firstSeed onwards; their paths.
    std::vector<std::string> MakeCTFiles(const std::string& name, unsigned count, unsigned rows,
                                         unsigned columns, unsigned firstSeed, const std::string& uidRoot,
                                         const char* patientName) const {
        std::vector<std::string> files;
        for (unsigned i = 0; i < count; ++i)
            files.push_back(MakeCTFile(itsPath, name + std::to_string(i) + ".dcm", rows, columns,
                                       firstSeed + i, uidRoot, patientName));
        return files;
    }

private:
    std::string itsPath;
};

// Our requester (the streamed C-STORE road, PDU 32768) sending the CT files on one association to the
// called title on the port of 127.0.0.1; true when every C-STORE succeeded and the association was released.
inline bool StoreWithOurRequester(const std::string& port, const char* calledTitle,
                                  const std::vector<std::string>& files) {
    SocketDULStreamFactory& factory = SocketDULStreamFactory::GetInstance();
    PDU_Service association(factory);
    association.SetLocalAddress("QUORINSCU");
    association.SetRemoteAddress(calledTitle);
    association.AddPresentationContextProposal(kCT, kExplicitLE);
    if (!association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", port.c_str())))
        return false;
    RunTimeClassStorage storage{RWCString(kCT)};
    bool stored = true;
    for (const std::string& file : files) {
        DICOMCommandObject response(TCEndian::LittleEndian);
        unsigned short status = 0xFFFF;
        if (!storage.WriteFile(association, RWCString(file.c_str()), response) ||
            !response.GetUINT16(0x0000, 0x0900, status) || status != 0) {
            stored = false;
            break;
        }
    }
    association.Close();
    return stored && association.GetResultCode() == TCNoError;
}

// Our requester sending count C-ECHOs on one association; true when all were answered.
inline bool EchoWithOurRequester(const std::string& port, const char* calledTitle, int count) {
    SocketDULStreamFactory& factory = SocketDULStreamFactory::GetInstance();
    PDU_Service association(factory);
    association.SetLocalAddress("QUORINSCU");
    association.SetRemoteAddress(calledTitle);
    association.AddPresentationContextProposal("1.2.840.10008.1.1", kExplicitLE);
    if (!association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", port.c_str())))
        return false;
    const Verification echo;
    bool answered = true;
    for (int i = 0; i < count && answered; ++i)
        answered = echo.Write(association) != 0;
    association.Close();
    return answered;
}

// Registers a benchmark timed in real time, reported in milliseconds.
template <class Work> void Register(const std::string& name, int iterations, Work work) {
    benchmark::RegisterBenchmark(name.c_str(), work)
        ->Iterations(iterations)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Runs a program to its end (output discarded); its wait status, -1 when it did not start.
inline int RunToEnd(const std::vector<std::string>& arguments) {
    const pid_t pid = test_support::StartProgram(arguments);
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return status;
}

inline double TotalBytes(const std::vector<std::string>& files) {
    double total = 0;
    for (const std::string& file : files)
        total += static_cast<double>(dimse_interop::ReadFile(file).size());
    return total;
}

// Times each iteration of work and records it under the name.
template <class Work> void Timed(benchmark::State& state, const std::string& name, double bytes, Work work) {
    int iterations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work(state);
        Measured().seconds[name] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Measured().bytes[name] += bytes;
        ++iterations;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * iterations));
}

// dcmtk's storescu sending the files on one association to the storescp on the port, PDU 32768.
inline void StorescuStore(benchmark::State& state, const std::vector<std::string>& files,
                          const std::string& name, const std::string& port) {
    std::vector<std::string> arguments{"storescu", "-aet",  "QUORINSCU", "-aec", "STORESCP",
                                       "-pdu",     "32768", "127.0.0.1", port};
    arguments.insert(arguments.end(), files.begin(), files.end());
    Timed(state, name, TotalBytes(files), [&](benchmark::State& s) {
        if (RunToEnd(arguments) != 0)
            s.SkipWithError("storescu failed");
    });
}

// Both measurements recorded: true with their MB/s.
inline bool Rates(const std::string& ours, const std::string& theirs, double& oursRate, double& theirRate) {
    Totals& t = Measured();
    if (!t.seconds.count(ours) || !t.seconds.count(theirs) || t.seconds[ours] <= 0 || t.seconds[theirs] <= 0)
        return false;
    oursRate = t.bytes[ours] / t.seconds[ours] / 1e6;
    theirRate = t.bytes[theirs] / t.seconds[theirs] / 1e6;
    return true;
}

} // namespace store_bench
