// The Java bridge's C-STORE road (the object's header part loaded, its pixel data streamed from the file, the
// same code as DICOMObjectProxy.nativeCStoreDICOMObject without the Java VM) against dcmtk's storescu, both
// to one storescp --ignore on 127.0.0.1, same files (explicit VR little endian), PDU 32768 on both sides, one
// association for all files, dcmtk's programs started with TCP_NODELAY=1 (their best setting). Prints MB/s
// and the ratio at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/DcmtkSetting.h"
#include "bench/StoreBenchSupport.h"
#include "tagbridge/src/PendingCStore.h"
#include "tagbridge/src/PendingPixelStream.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tests/interop/dimse/DcmtkPeer.h"

namespace {

using namespace store_bench;

using namespace dimse_interop;

// Both the port and the file lists are filled in by main before the benchmarks run, because the
// registered lambdas read them only when they execute.
std::string gPort;
std::vector<std::string> gSmall, gLarge;

// As nativeLoadFromFileWithPendingPixelStream: the elements before the pixel data into the object, the rest
// left in the file.
tagbridge::PendingPixelStream LoadPending(DICOMObject& object, const std::string& path) {
    // Holds the stream, the reader and the stopping element together after this function returns,
    // since the rest of the file is still to be read through them. The caller ends their use with
    // Free.
    tagbridge::PendingPixelStream pending;
    pending.stream = new Part10FileInputStream(RWCString(path.c_str()), 1, 1);
    // The reader is chosen by the transfer syntax the file itself names, so the stream has to be
    // opened first.
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(
        pending.stream->GetTransferSyntaxUID());
    pending.reader = type->CreateInputTransferSyntax(static_cast<InputStream&>(*pending.stream));
    pending.reader->SetDataDictionary(object.GetDataDictionary());
    // Elements go into the object until the first one at or past (7FE0,0010). For example,
    // (0028,0010) and (7FE0,0001) are pushed, while (7FE0,0010) stops the loop. That element has
    // already been taken from the reader, so it is kept in pixelElement instead of being lost. If
    // the elements run out first, pixelElement is left as it was.
    while (VR* element = pending.reader->NextVR()) {
        if (element->GetGroup() > 0x7FE0 ||
            (element->GetGroup() == 0x7FE0 && element->GetElement() >= 0x0010)) {
            pending.pixelElement = element;
            break;
        }
        object.PushReading(element);
    }
    return pending;
}

void BridgeStore(benchmark::State& state, const std::vector<std::string>& files, const std::string& name) {
    // The work handed to Timed includes opening and closing the association and parsing each
    // header, so the set-up cost is spread over 100 files in the small case but only 5 in the
    // large one.
    Timed(state, name, TotalBytes(files), [&](benchmark::State& s) {
        PDU_Service association(SocketDULStreamFactory::itsInstance);
        association.SetLocalAddress("QUORINSCU");
        association.SetRemoteAddress("STORESCP");
        // This is the only context proposed, so every file sent here has to be a CT object in
        // explicit VR little endian.
        association.AddPresentationContextProposal(kCT, kExplicitLE);
        if (!association.RequestAssociation(
                SocketDULStreamFactory::itsInstance.GetConnectedDULStream("127.0.0.1", gPort.c_str()))) {
            s.SkipWithError("association refused");
            return;
        }
        for (const std::string& file : files) {
            // A new object for each file keeps the elements of one header out of the next.
            DICOMDataObject object(TCEndian::LittleEndian);
            tagbridge::PendingPixelStream pending = LoadPending(object, file);
            try {
                tagbridge::CStorePendingObject(association, "127.0.0.1", gPort.c_str(), 0, 0, object,
                                               pending);
            } catch (const tagbridge::CStoreFailure& failure) {
                // A failed store ends the whole run, so the pending reader is freed here as well
                // as on the normal path below.
                pending.Free();
                s.SkipWithError(failure.text.data());
                return;
            }
            pending.Free();
        }
        association.Close();
    });
}

void PrintRatio(const char* what, const std::string& ours, const std::string& theirs) {
    double oursRate = 0, theirRate = 0;
    // The names are the keys under which the rates are looked up, so they must match those given
    // to the timed runs. No line is printed when Rates returns false. At 300 MB/s against 200 MB/s
    // the ratio is 1.50, so above 1 the bridge is faster.
    if (Rates(ours, theirs, oursRate, theirRate))
        std::printf("%-40s bridge %8.1f MB/s  storescu %8.1f MB/s  ratio bridge/storescu %.2f\n", what,
                    oursRate, theirRate, oursRate / theirRate);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!LoadDefaults())
        return 1;
    // Declared in main so that the folder object outlives the runs that read its files.
    ScratchFolder folder("bridge-cstore-bench");
    if (!folder.Made())
        return 1;
    // 512 x 512 is 262,144 pixels, which at two bytes each gives the 0.5 MB in the benchmark
    // names; 4096 x 2560 gives 20 MB the same way.
    gSmall = folder.MakeCTFiles("small", 100, 512, 512, 0, "1.2.840.987654.98", "BENCH^BRIDGE");
    gLarge = folder.MakeCTFiles("large", 5, 4096, 2560, 1000, "1.2.840.987654.98", "BENCH^BRIDGE");
    // Made before storescp starts, so that the server gets the setting as well as the storescu
    // runs.
    const bench_dcmtk::DcmtkNoDelay dcmtkSetting(true);
    std::printf("dcmtk programs started with %s\n", bench_dcmtk::DcmtkNoDelay::Describe(true));
    Storescp storescp({"--ignore", "-pdu", "32768"});
    gPort = storescp.Port();

    // Each bridge name is followed by its storescu counterpart, and the ratios below rely on this
    // pairing. The lambdas hold the array by reference, so it must stay in scope until the runs
    // are over.
    const char* names[4] = {"store 100 x 0.5 MB, bridge", "store 100 x 0.5 MB, storescu",
                            "store 5 x 20 MB, bridge", "store 5 x 20 MB, storescu"};
    Register(names[0], 3, [&](benchmark::State& s) { BridgeStore(s, gSmall, names[0]); });
    Register(names[1], 3, [&](benchmark::State& s) { StorescuStore(s, gSmall, names[1], gPort); });
    Register(names[2], 3, [&](benchmark::State& s) { BridgeStore(s, gLarge, names[2]); });
    Register(names[3], 3, [&](benchmark::State& s) { StorescuStore(s, gLarge, names[3], gPort); });
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n");
    // The ratios can only be worked out here, after the runs have produced their rates.
    PrintRatio("C-STORE 100 x 0.5 MB, one association", names[0], names[1]);
    PrintRatio("C-STORE 5 x 20 MB, one association", names[2], names[3]);
    benchmark::Shutdown();
    return 0;
}
