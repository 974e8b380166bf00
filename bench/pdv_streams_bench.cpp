// DIMSE messages through PDVs and PDUs over in-memory transports, and proposals from a use history.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/DICOMMessageInputStream.h"
#include "tagcore/network/DICOMMessageOutputStream.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"

namespace {

// 104857600 bytes, which is exactly 6400 chunks of kChunk.
constexpr size_t kMessageLength = 100u << 20; // 100 MiB
constexpr unsigned kChunk = 16384;           // what an element writer or reader typically asks for

// Keeps what is written (or only counts it) and reads back from its own bytes.
class MemoryTransport : public DULStream {
public:
    // With keep false the bytes are only counted, so the write benchmark does not spend its time
    // growing a 100 MiB vector.
    explicit MemoryTransport(bool keep) : DULStream(0xFFFFFFFFu, 32768), itsKeep(keep) {}
    // Returns fewer bytes than asked for near the end, and 0 once everything has been read.
    size_t Read(unsigned char* buffer, size_t size) override {
        const size_t n = std::min(size, itsBytes.size() - itsPosition);
        std::memcpy(buffer, itsBytes.data() + itsPosition, n);
        itsPosition += n;
        return n;
    }
    // Takes ownership of the buffer, so its bytes must be copied and counted before the delete.
    void Write(IOBuffer* buffer) override {
        const unsigned n = buffer->GetBytesAvailable();
        if (itsKeep)
            itsBytes.insert(itsBytes.end(), buffer->GetCopyOutPointer(), buffer->GetCopyOutPointer() + n);
        itsWritten += n;
        delete buffer;
    }
    void Write(const unsigned char* data, size_t size) override {
        if (itsKeep)
            itsBytes.insert(itsBytes.end(), data, data + size);
        itsWritten += size;
    }
    void Close() override {}

    bool itsKeep;
    std::vector<unsigned char> itsBytes;
    size_t itsPosition = 0;
    // Counted whether or not the bytes are kept, which gives the write benchmark a result to
    // observe.
    size_t itsWritten = 0;
};

// Sends one data set message of length bytes by repeating the chunk. The type and context ID are
// set before the first Write because each PDV header carries them. At the end the message is
// finished before the PDU, so that its last fragment goes into the PDU that is then closed. The
// chunk must not be empty, or the loop would never advance.
void WriteMessage(PDUOutputStream& pdus, const std::vector<unsigned char>& chunk, size_t length) {
    DICOMMessageOutputStream message(pdus);
    message.SetMessageType(PDVOutputStream::DataSet);
    message.SetPresentationContextID(1);
    // The last piece is cut to what remains: a length of 40000 with chunks of 16384 would give
    // 16384, 16384 and 7232.
    for (size_t done = 0; done < length; done += chunk.size())
        message.Write(chunk.data(), static_cast<unsigned>(std::min<size_t>(chunk.size(), length - done)));
    message.FinishMessage();
    pdus.FinishPDU();
}

void BM_MessageWrite(benchmark::State& state) {
    const std::vector<unsigned char> chunk(kChunk, 0x5A);
    for (auto _ : state) {
        MemoryTransport transport(false);
        // The argument is the PDU length. At 16384 a chunk and its PDV header cannot fit in one
        // PDU together, while at 131072 several chunks can share one.
        PDUOutputStream pdus(transport, static_cast<unsigned>(state.range(0)));
        WriteMessage(pdus, chunk, kMessageLength);
        benchmark::DoNotOptimize(transport.itsWritten);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMessageLength));
}
BENCHMARK(BM_MessageWrite)->Arg(16384)->Arg(32768)->Arg(131072)->Unit(benchmark::kMillisecond);

void BM_MessageRead(benchmark::State& state) {
    const std::vector<unsigned char> chunk(kChunk, 0x5A);
    // The message is written once with the PDU length under test and then replayed from memory, so
    // only reading is timed.
    MemoryTransport transport(true);
    {
        PDUOutputStream pdus(transport, static_cast<unsigned>(state.range(0)));
        WriteMessage(pdus, chunk, kMessageLength);
    }
    std::vector<unsigned char> buffer(kChunk);
    for (auto _ : state) {
        transport.itsPosition = 0;
        PDUInputStream pdus(transport);
        // Set before the message starts, and to the length used for writing, so that the PDUs in
        // memory are within the receive limit.
        pdus.SetMaxPDUReceiveLength(static_cast<unsigned>(state.range(0)));
        DICOMMessageInputStream message(pdus);
        message.Start();
        size_t total = 0;
        // A count of 0 marks the end of the message and ends the loop.
        while (unsigned n = message.Read(buffer.data(), kChunk))
            total += n;
        // A short read would look like a faster one, so a wrong total turns the run into an error
        // instead of a figure.
        if (total != kMessageLength)
            state.SkipWithError("message came back short");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMessageLength));
}
BENCHMARK(BM_MessageRead)->Arg(16384)->Arg(32768)->Arg(131072)->Unit(benchmark::kMillisecond);

// 1000 pairs in the history of one peer: 500 SOP classes, each in two transfer syntaxes.
void BM_GetBestProposals(benchmark::State& state) {
    PresentationContextUsageManager manager;
    const char* syntaxes[] = {"1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.90"};
    // Neighbouring indices share a SOP class and differ in syntax. For i = 6 and 7 the class ends
    // in 3: the first syntax is counted 7 times (6 % 7 + 1) and the second once (7 % 7 + 1). Use
    // counts therefore run from 1 to 7, which gives the choice of best proposals something to
    // rank.
    for (int i = 0; i < 1000; ++i) {
        const std::string sopClass = "1.2.840.10008.5.1.4.1.1." + std::to_string(i / 2);
        for (int uses = 0; uses <= i % 7; ++uses)
            manager.IncrementUseCount("PACS", sopClass.c_str(), syntaxes[i % 2]);
    }
    for (auto _ : state) {
        PresentationContextUsageManager::ProposalsList list(64);
        // The SOP class asked for is in the history (i = 4 and 5), but not with this transfer
        // syntax. Up to 128 proposals are requested, while 64 is just the list's starting
        // capacity.
        manager.GetBestProposals(list, 128, "PACS", "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.1.2.1");
        benchmark::DoNotOptimize(list.entries());
        // The list holds pointers, so the proposals have to be deleted here or each iteration
        // would leak them.
        list.clearAndDestroy();
    }
}
BENCHMARK(BM_GetBestProposals)->Unit(benchmark::kMicrosecond);

void BM_IncrementUseCount(benchmark::State& state) {
    PresentationContextUsageManager manager;
    for (int i = 0; i < 1000; ++i)
        manager.IncrementUseCount("PACS", ("1.2.840.10008.5.1.4.1.1." + std::to_string(i)).c_str(), "1.2.840.10008.1.2.1");
    int i = 0;
    // The class is already in the history with the first syntax named here. The first pass adds
    // the pair with the second one, and after that both exist, so the history stays at 1001 pairs
    // and the time does not drift with the iteration count.
    for (auto _ : state)
        manager.IncrementUseCount("PACS", "1.2.840.10008.5.1.4.1.1.500", (i++ & 1) ? "1.2.840.10008.1.2.1" : "1.2.840.10008.1.2");
}
BENCHMARK(BM_IncrementUseCount)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
