// PDU framing: building P-DATA PDUs from a byte stream, reading them back, and decoding an
// A-ASSOCIATE-RQ with 128 presentation contexts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

namespace {

// Sends into the void, or keeps everything when asked; reads from memory.
class MemoryTransport : public DULStream {
public:
    explicit MemoryTransport(bool keep) : DULStream(32768, 32768), itsKeep(keep) {}
    // Hands out at most what is left and moves the position on, so a request past the end comes
    // back short and then as 0. Setting itsPosition back to 0 replays the same bytes.
    size_t Read(unsigned char* buffer, size_t size) override {
        const size_t n = std::min(size, itsData.size() - itsPosition);
        std::memcpy(buffer, itsData.data() + itsPosition, n);
        itsPosition += n;
        return n;
    }
    // This overload owns the buffer it is given: the bytes are copied out first if they are kept,
    // and the buffer is deleted in both cases.
    void Write(IOBuffer* buffer) override {
        if (itsKeep)
            itsData.insert(itsData.end(), buffer->GetCopyOutPointer(),
                           buffer->GetCopyOutPointer() + buffer->GetBytesAvailable());
        delete buffer;
    }
    // Here the caller keeps the memory, so nothing is freed.
    void Write(const unsigned char* data, size_t size) override {
        if (itsKeep)
            itsData.insert(itsData.end(), data, data + size);
    }
    void Close() override {}

    bool itsKeep;
    std::vector<unsigned char> itsData;
    size_t itsPosition = 0;
};

const size_t kMessage = 16u << 20;

void BM_WritePData(benchmark::State& state) {
    std::vector<unsigned char> data(kMessage, 0x5A);
    // With pieces of 2 bytes one iteration makes 8388608 Write calls, which shows the cost per
    // call. With 65536 it makes 256, each longer than the 32768 given to the stream, so a single
    // call has to be spread over several PDUs.
    const size_t piece = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        // Declared before the stream that refers to it, so it is destroyed after it.
        MemoryTransport transport(false);
        PDUOutputStream stream(transport, 32768);
        stream.SetPDUType(PDUOutputStream::PDataTF);
        for (size_t at = 0; at < data.size(); at += piece)
            stream.Write(data.data() + at, std::min(piece, data.size() - at));
        // Closes the last PDU, which the loop may leave partly filled.
        stream.FinishPDU();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessage));
}
BENCHMARK(BM_WritePData)->Arg(2)->Arg(4096)->Arg(65536);

void BM_ReadPData(benchmark::State& state) {
    // Filled once, outside the timed loop. The writing stream lives in its own block and is gone
    // before the first read.
    MemoryTransport source(true);
    {
        std::vector<unsigned char> data(kMessage, 0x5A);
        PDUOutputStream stream(source, 32768);
        stream.SetPDUType(PDUOutputStream::PDataTF);
        stream.Write(data.data(), data.size());
        stream.FinishPDU();
    }
    std::vector<unsigned char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Without this rewind, every iteration after the first would find no bytes left to read.
        source.itsPosition = 0;
        PDUInputStream stream(source);
        size_t total = 0;
        // Start moves to the next PDU and the inner loop drains it, so total adds up the data of
        // all PDUs until the transport runs dry.
        while (stream.Start()) {
            while (stream.HasMoreData())
                total += stream.Read(buffer.data(), static_cast<unsigned>(buffer.size()));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessage));
}
BENCHMARK(BM_ReadPData)->Arg(2)->Arg(4096)->Arg(65536);

void BM_ReadRequestWith128Contexts(benchmark::State& state) {
    MemoryTransport source(true);
    {
        AAssociateRQPDU request("VIEWER", "ARCHIVE");
        // 128 is the most an association can propose, since presentation context IDs are the odd
        // numbers from 1 to 255. Each context gets its own abstract syntax and the same two
        // transfer syntaxes.
        for (int i = 0; i < 128; ++i) {
            PresentationContextItem item;
            item.SetAbstractSyntax(RWCString("1.2.840.10008.5.1.4.1.1.") + RWCString(std::to_string(i)));
            item.AddTransferSyntax(RWCString("1.2.840.10008.1.2.1"));
            item.AddTransferSyntax(RWCString("1.2.840.10008.1.2"));
            request.AddPresentationContext(item);
        }
        PDUOutputStream stream(source, 32768);
        request.Write(stream);
    }
    for (auto _ : state) {
        source.itsPosition = 0;
        PDUInputStream stream(source);
        // A new request for each pass, so contexts decoded in one iteration are not carried into
        // the next.
        AAssociateRQPDU request;
        unsigned count = 0;
        request.Read(stream, count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReadRequestWith128Contexts);

} // namespace

BENCHMARK_MAIN();
