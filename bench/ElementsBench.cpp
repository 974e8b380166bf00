// Data dictionary load and element header/value reading and writing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/MemoryOutputStream.h"

namespace {

// Built from this source's path as the compiler was given it: x/bench/ElementsBench.cpp gives
// x/bench/../data/datadict.txt. A relative path is therefore resolved against the directory the
// program is started in.
std::string DataDictionaryPath() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../data/datadict.txt";
}

// With 12 bytes per element the buffers below are 12000000 bytes, well within the unsigned int
// lengths the memory streams take.
constexpr int kElements = 1000000;
// Explicit VR short form: group, element, type code, 16-bit length, then a 4-byte value.
constexpr unsigned int kElementSize = 2 + 2 + 2 + 2 + 4;

void BM_LoadDataDictionary(benchmark::State& state) {
    const RWCString path(DataDictionaryPath().c_str());
    unsigned int entries = 0;
    for (auto _ : state) {
        // A new dictionary per iteration, so each load starts from an empty one; freeing it is
        // timed too.
        MDataDictionary dictionary;
        if (!dictionary.Load(path))
            state.SkipWithError("dictionary did not load");
        entries = dictionary.Entries();
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_LoadDataDictionary)->Unit(benchmark::kMillisecond);

void BM_TypeVR(benchmark::State& state) {
    MDataDictionary dictionary;
    dictionary.Load(RWCString(DataDictionaryPath().c_str()));
    std::vector<const MDDEntry*> entries = dictionary.GetEntries();
    std::vector<VR> elements;
    // One element per dictionary entry, made from its tag alone, so every lookup in the loop is
    // for a tag the dictionary holds.
    for (const MDDEntry* e : entries)
        elements.emplace_back(e->GetGroup(), e->GetElement());
    for (auto _ : state) {
        for (VR& v : elements)
            dictionary.TypeVR(v);
        // Makes the compiler treat the elements' memory as read, so that the writes to them are
        // not optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(elements.size()));
}
BENCHMARK(BM_TypeVR)->Unit(benchmark::kMicrosecond);

// Writes 1 million UL elements (stored little-endian) in the given byte order.
void BM_WriteElements(benchmark::State& state) {
    // The byte order travels as the benchmark's integer argument; each registered Arg gives one
    // run per order.
    const auto order = static_cast<TCEndian::EndianType>(state.range(0));
    std::vector<unsigned char> target(static_cast<size_t>(kElements) * kElementSize);
    std::vector<std::unique_ptr<VR>> elements;
    elements.reserve(kElements);
    for (int i = 0; i < kElements; ++i) {
        // The low byte of i picks one of 256 element numbers, 0x1000 to 0x10FF: i = 300 gives
        // 0x102C. The element must have room for the four value bytes copied in below.
        auto v = std::make_unique<VR>(0x0009, static_cast<unsigned short>(0x1000 + (i & 0xFF)), 4u, 1);
        v->SetTypeCode(VR::MakeTypeCode('U', 'L'));
        unsigned int value = static_cast<unsigned int>(i);
        std::memcpy(v->GetData(), &value, 4);
        elements.push_back(std::move(v));
    }
    for (auto _ : state) {
        // Starts again at the front of the same buffer, so the loop times the writing and not the
        // allocation of the target or the elements.
        MemoryOutputStream out(target.data(), static_cast<unsigned int>(target.size()));
        EndianHandlingWriter writer(out, order);
        for (const auto& v : elements) {
            // The order of the five calls is the layout of the explicit VR short form; together
            // they write kElementSize bytes and the million elements fill the buffer exactly.
            v->WriteGroup(writer);
            v->WriteElement(writer);
            v->WriteTypeCode(writer);
            v->WriteLength16(writer);
            v->WriteData(writer);
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.size()));
}
BENCHMARK(BM_WriteElements)->Arg(TCEndian::LittleEndian)->Arg(TCEndian::BigEndian)->Unit(benchmark::kMillisecond);

// Reads 1 million elements back into new heap elements, as a data set reader does.
void BM_ReadElements(benchmark::State& state) {
    const auto order = static_cast<TCEndian::EndianType>(state.range(0));
    std::vector<unsigned char> source(static_cast<size_t>(kElements) * kElementSize);
    {
        // The source is written in the order it will be read in, field by field without VR
        // objects. The scope ends the writer and its stream before the timed loop.
        MemoryOutputStream out(source.data(), static_cast<unsigned int>(source.size()));
        EndianHandlingWriter writer(out, order);
        for (int i = 0; i < kElements; ++i) {
            writer.Write(static_cast<unsigned short>(0x0009));
            writer.Write(static_cast<unsigned short>(0x1000 + (i & 0xFF)));
            writer.Write("UL", 2);
            writer.Write(static_cast<unsigned short>(4));
            writer.Write(static_cast<unsigned int>(i));
        }
    }
    for (auto _ : state) {
        MemoryInputStream in(source.data(), static_cast<unsigned int>(source.size()));
        EndianHandlingReader reader(in, order);
        unsigned long long sum = 0;
        for (int i = 0; i < kElements; ++i) {
            // Allocating and freeing each element is part of the measurement, unlike in the write
            // benchmark, where the elements exist beforehand.
            std::unique_ptr<VR> v(new VR(order));
            // The reads must follow the layout written above, and the length must be known before
            // ReadData can tell how many bytes to take.
            v->ReadGroup(reader);
            v->ReadElement(reader);
            v->ReadTypeCode(reader);
            v->ReadLength16(reader);
            v->ReadData(reader);
            // Touches the value of each element, so that reading the data has a result the
            // compiler must keep.
            sum += v->GetData()[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ReadElements)->Arg(TCEndian::LittleEndian)->Arg(TCEndian::BigEndian)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
