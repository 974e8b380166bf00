// Finding codestream ends: the JPEG and JPEG 2000 walkers over multi-megabyte codestreams, and frame
// access over a 100-frame encapsulated element (the codestream walk runs through the fragment and
// recording streams).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "tagcore/element/VR.h"
#include "tagcore/encoding/ImageFrameInputStream.h"
#include "tagcore/encoding/JP2FileInputStream.h"
#include "tagcore/encoding/JPEGFileInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The list holds unsigned char, so constants such as 0xFF fit as they stand, but a computed byte
// must be cast by the caller: braces refuse to narrow a value not known at compile time.
void Append(Bytes& to, std::initializer_list<unsigned char> bytes) {
    for (unsigned char b : bytes)
        to.push_back(b);
}

// SOI, a few segments, then entropy-coded data of the given size with stuffed bytes and restart markers.
Bytes Jpeg(size_t entropyBytes) {
    Bytes c;
    // Stuffing adds a zero to about one byte in 256 and the restart markers add two bytes per
    // 4096, together under 1/128. The headers and the end marker take 83 of the last 128 bytes.
    c.reserve(entropyBytes + entropyBytes / 128 + 128);
    // The table segment's length 0x0043 is 67: its own two bytes and the 65 pushed below. The two
    // must agree, or a walker that skips by length misses the scan header.
    Append(c, {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43});
    for (int i = 0; i < 65; ++i)
        c.push_back(0x10);
    Append(c, {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0});
    // The fixed seed gives the same bytes on every run, so timings can be compared. Bits 16 to 23
    // are used because the low bits of such a generator repeat after a short period.
    unsigned int state = 12345;
    for (size_t i = 0; i < entropyBytes; ++i) {
        state = state * 1103515245u + 12345u;
        unsigned char b = static_cast<unsigned char>(state >> 16);
        c.push_back(b);
        // A zero after 0xFF marks it as data; without it, a following 0xD9 would read as the end
        // of the image.
        if (b == 0xFF)
            c.push_back(0x00);
        // Restart markers cycle through 0xD0 to 0xD7: i = 4095 gives 0xD0, 32767 gives 0xD7 and
        // 36863 gives 0xD0 again.
        if (i % 4096 == 4095)
            Append(c, {0xFF, static_cast<unsigned char>(0xD0 + (i / 4096) % 8)});
    }
    Append(c, {0xFF, 0xD9});
    return c;
}

// SOC, SIZ, then one tile-part whose length is 0 (packet data scanned) holding packet bytes below 0x90
// after every 0xFF.
Bytes J2K(size_t packetBytes) {
    Bytes c = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x04, 0, 0, 0xFF, 0x90, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93};
    unsigned int state = 777;
    for (size_t i = 0; i < packetBytes; ++i) {
        state = state * 1103515245u + 12345u;
        unsigned char b = static_cast<unsigned char>(state >> 16);
        // A byte of 0x90 or more after 0xFF would look like a marker, so its top bit is cleared:
        // 0xD9 becomes 0x59. Values 0x80 to 0x8F may stay.
        if (!c.empty() && c.back() == 0xFF && b >= 0x90)
            b &= 0x7F;
        c.push_back(b);
    }
    // Keeps a final 0xFF of packet data from pairing with the 0xFF of the end marker.
    if (c.back() == 0xFF)
        c.push_back(0x00);
    Append(c, {0xFF, 0xD9});
    return c;
}

void BM_JpegEndOfCodestream(benchmark::State& state) {
    // The argument counts MiB: 4 << 20 is 4194304 entropy bytes, before stuffing and markers.
    const Bytes data = Jpeg(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        // The walk moves the stream's position, so each iteration starts with new streams over the
        // same bytes.
        MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
        JPEGFileInputStream jpeg(source);
        benchmark::DoNotOptimize(jpeg.seekToStartOfCodestream());
        benchmark::DoNotOptimize(jpeg.seekToEndOfCodestream());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_JpegEndOfCodestream)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_J2KEndOfCodestreamByScanning(benchmark::State& state) {
    const Bytes data = J2K(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
        JP2FileInputStream jp2(source, static_cast<long long>(data.size()));
        benchmark::DoNotOptimize(jp2.seekToEndOfCodestream(0, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_J2KEndOfCodestreamByScanning)->Arg(4)->Unit(benchmark::kMillisecond);

// Least significant byte first, whatever the host's order: 40000 (0x9C40) becomes 40 9C 00 00.
void Put32(Bytes& to, unsigned int v) {
    for (int i = 0; i < 4; ++i)
        to.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// 100 frames of about 40 KB, one fragment each, empty offset table: every frame is found by walking it.
void BM_FramesOfAHundredFrameElement(benchmark::State& state) {
    // Item tag (FFFE,E000) in little endian with length 0: the empty offset table, which comes
    // before the first fragment.
    Bytes items = {0xFE, 0xFF, 0x00, 0xE0, 0, 0, 0, 0};
    for (int f = 0; f < 100; ++f) {
        Bytes frame = Jpeg(40000 + static_cast<size_t>(f));
        // DICOM fragments have even length, so the pad byte follows the end marker and is counted
        // in the item length.
        if (frame.size() % 2)
            frame.push_back(0);
        items.insert(items.end(), {0xFE, 0xFF, 0x00, 0xE0});
        Put32(items, static_cast<unsigned int>(frame.size()));
        items.insert(items.end(), frame.begin(), frame.end());
    }
    // Sequence delimiter (FFFE,E0DD), needed because the element below is opened with the
    // undefined length 0xFFFFFFFF.
    items.insert(items.end(), {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    const RWCString uid("1.2.840.10008.1.2.4.50");
    std::vector<unsigned char> buffer(65536);
    for (auto _ : state) {
        MemoryInputStream source(items.data(), static_cast<unsigned int>(items.size()));
        EndianHandlingReader reader(source, TCEndian::LittleEndian);
        PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                               VR::GetDefaultMemoryAllocater());
        ImageFrameInputStream frames(element, uid, 100, 0);
        // A null frame ends the loop. Each frame is read until Read returns 0, then deleted here,
        // before the next one is asked for.
        while (InputStream* frame = frames.NextFrame()) {
            while (frame->Read(buffer.data(), static_cast<unsigned int>(buffer.size())) != 0) {
            }
            delete frame;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(items.size()));
}
BENCHMARK(BM_FramesOfAHundredFrameElement)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
