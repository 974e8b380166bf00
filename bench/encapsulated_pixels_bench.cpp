// Encapsulated pixel data of a large image: a 40 MB codestream in 64 KiB fragments (about 640 items), read
// into memory, walked as one stream and written back. Bytes per second are reported.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tagcore/encoding/EncapsulatedDataInputStream.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"

namespace {

// Both sizes are powers of two, so the 40 MiB divide evenly into 41943040 / 65536 = 640 fragments.
// Keep the total a multiple of the fragment size: the fill loop writes whole fragments, while the
// benchmarks report exactly this total as their bytes.
constexpr unsigned int kTotal = 40u << 20;
constexpr unsigned int kFragment = 64u << 10;

// Appends the low byte first whatever the host's byte order, so 0xE000FFFE becomes FE FF 00 E0,
// the item tag (FFFE,E000) as a little-endian stream holds it.
void Put32(std::vector<unsigned char>& b, unsigned int v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

const std::vector<unsigned char>& Items() {
    static const std::vector<unsigned char> items = [] {
        std::vector<unsigned char> b;
        // Room for the fragments, an 8-byte header for each, and 20 bytes of the 32 for the
        // 12-byte offset table item and the 8-byte closing delimiter, so the vector doesn't
        // reallocate while it is filled.
        b.reserve(kTotal + kTotal / kFragment * 8 + 32);
        Put32(b, 0xE000FFFEu);
        Put32(b, 4);
        // The offset table has a single entry, 0: one frame, starting at the first fragment.
        Put32(b, 0);
        for (unsigned int done = 0; done < kTotal; done += kFragment) {
            Put32(b, 0xE000FFFEu);
            Put32(b, kFragment);
            for (unsigned int i = 0; i < kFragment; ++i)
                b.push_back(static_cast<unsigned char>(i * 31 + done));
        }
        Put32(b, 0xE0DDFFFEu);
        Put32(b, 0);
        return b;
    }();
    return items;
}

// Only adds up the sizes, so the write benchmark isn't charged for storing 40 MB.
class CountingOutputStream : public OutputStream {
public:
    void Write(const unsigned char*, unsigned int count) override { written += count; }
    void Flush() override {}
    unsigned long long written = 0;
};

void BM_GetVR(benchmark::State& state) {
    const auto& items = Items();
    for (auto _ : state) {
        // Reading uses up the stream, so the whole chain is built anew in each iteration; the
        // bytes themselves are shared. Freeing the element also falls inside the timed loop.
        MemoryInputStream stream(items.data(), static_cast<unsigned int>(items.size()));
        EndianHandlingReader reader(stream, TCEndian::LittleEndian);
        PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                               VR::itsDefaultMemoryAllocater);
        std::unique_ptr<EncapsulatedPixelVR> vr(element.GetVR());
        benchmark::DoNotOptimize(vr->GetFragmentCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_GetVR)->Unit(benchmark::kMillisecond);

void BM_EncapsulatedDataStream(benchmark::State& state) {
    const auto& items = Items();
    std::vector<unsigned char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        MemoryInputStream stream(items.data(), static_cast<unsigned int>(items.size()));
        EndianHandlingReader reader(stream, TCEndian::LittleEndian);
        PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                               VR::itsDefaultMemoryAllocater);
        // The first fragment is the offset table. It is taken off before the data stream is made,
        // so that the walk starts at the pixel fragments.
        std::unique_ptr<PixelDataFragmentInputStream> table(element.NextFragment());
        table->Flush();
        EncapsulatedDataInputStream data(element, 0xFFFFFFFFu);
        unsigned long long total = 0;
        for (unsigned int n; (n = data.Read(buffer.data(), static_cast<unsigned int>(buffer.size()))) != 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
// A 4096-byte buffer needs at least 16 reads for each 64 KiB fragment, while 1 MiB is as large as
// 16 fragments.
BENCHMARK(BM_EncapsulatedDataStream)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_WriteFragments(benchmark::State& state) {
    const auto& items = Items();
    MemoryInputStream stream(items.data(), static_cast<unsigned int>(items.size()));
    EndianHandlingReader reader(stream, TCEndian::LittleEndian);
    PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                           VR::itsDefaultMemoryAllocater);
    // Read once outside the loop, so that only writing is timed.
    std::unique_ptr<EncapsulatedPixelVR> vr(element.GetVR());
    for (auto _ : state) {
        CountingOutputStream out;
        EndianHandlingWriter writer(out, TCEndian::LittleEndian);
        vr->WriteBasicItemOffsetTableData(writer);
        // Fragments are numbered from 1, and the offset table is written by its own call before
        // them.
        for (unsigned int i = 1; i <= vr->GetFragmentCount(); ++i)
            vr->WriteFragmentData(writer, i);
        benchmark::DoNotOptimize(out.written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_WriteFragments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
