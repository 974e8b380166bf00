// The decoders on hand-made codestreams: PackBits runs and their edges, recognition of a codestream by its
// first bytes, headers that lie, and the threads a large JPEG 2000 frame decodes on.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pixthaw/codec/FrameDecoder.h"
#include "pixthaw/codec/Jpeg2000Decoder.h"
#include "pixthaw/codec/JpegLosslessDecoder.h"
#include "pixthaw/codec/RleDecoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An RLE frame of the segments, each after the 64-byte header.
Bytes RleFrame(const std::vector<Bytes>& segments) {
    Bytes frame(64, 0);
    frame[0] = static_cast<std::uint8_t>(segments.size());
    std::uint32_t offset = 64;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            frame[4 + 4 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(offset >> (8 * b));
        frame.insert(frame.end(), segments[i].begin(), segments[i].end());
        offset += static_cast<std::uint32_t>(segments[i].size());
    }
    return frame;
}

TEST(RleDecoder, PackBitsRunsAndTheirEdges) {
    struct Case {
        const char* name;
        std::vector<Bytes> segments;
        int columns, samples, bits;
        Bytes expected; // empty: the frame must be refused
    };
    const Case cases[] = {
        {"literal then replicate", {{0x02, 1, 2, 3, 0xFE, 9}}, 6, 1, 8, {1, 2, 3, 9, 9, 9}},
        {"the no-op byte -128 is skipped", {{0x80, 0x00, 7, 0xFF, 8}}, 3, 1, 8, {7, 8, 8}},
        {"a run past the row is cut", {{0x81, 5}}, 4, 1, 8, {5, 5, 5, 5}},
        {"16-bit samples: high byte segment first",
         {{0x01, 0x12, 0x34}, {0x01, 0x56, 0x78}},
         2,
         1,
         16,
         {0x56, 0x12, 0x78, 0x34}},
        {"three components interleaved", {{0xFF, 1}, {0xFF, 2}, {0xFF, 3}}, 2, 3, 8, {1, 2, 3, 1, 2, 3}},
        {"a literal cut short", {{0x05, 1, 2}}, 6, 1, 8, {}},
        {"a replicate without its byte", {{0x01, 1, 2, 0xFE}}, 5, 1, 8, {}},
        {"a segment too short for the frame", {{0x00, 1}}, 3, 1, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = RleFrame(c.segments);
        RleDecoder decoder(frame.data(), frame.size(), 1, c.columns, c.samples, c.bits);
        std::string error;
        ASSERT_TRUE(decoder.readHeader(error)) << error;
        Bytes out(static_cast<std::size_t>(c.columns * c.samples * c.bits / 8));
        const bool decoded = decoder.decode(SampleBuffer{out.data(), out.size(), c.bits / 8}, error);
        if (c.expected.empty()) {
            EXPECT_FALSE(decoded);
            EXPECT_NE(error.find("RLE segment"), std::string::npos) << error;
        } else {
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(RleDecoder, HeadersThatLieAreRefused) {
    Bytes frame = RleFrame({{0x00, 1}});
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        int samples;
    } const cases[] = {
        {"more segments than the image has", 0, 2, 1},
        {"fewer segments than the image has", 0, 1, 3},
        {"an offset past the frame", 5, 0x10, 1},
        {"an offset inside the header", 4, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes lying = frame;
        lying[c.at] = c.value;
        RleDecoder decoder(lying.data(), lying.size(), 1, 1, c.samples, 8);
        std::string error;
        EXPECT_FALSE(decoder.readHeader(error));
        EXPECT_FALSE(error.empty());
    }
    RleDecoder shortHeader(frame.data(), 40, 1, 1, 1, 8);
    std::string error;
    EXPECT_FALSE(shortHeader.readHeader(error));
}

TEST(FrameDecoder, CodestreamsAreToldByTheirFirstBytes) {
    const Bytes jpegLossless = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'x', 0xFF, 0xC3, 0x00,
                                0x0B, 16,   0,    1,    0,    1,    1,   1,    0x11, 0};
    const Bytes jpegBaseline = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0};
    const Bytes jpegLs = {0xFF, 0xD8, 0xFF, 0xF7, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0};
    const Bytes j2k = {0xFF, 0x4F, 0xFF, 0x51, 0, 0};
    const Bytes jp2 = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    const Bytes cutSegment = {0xFF, 0xD8, 0xFF, 0xE0, 0x10, 0x00, 1, 2};
    EXPECT_EQ(SniffCodestream(jpegLossless.data(), jpegLossless.size(), false), CodestreamKind::JpegLossless);
    EXPECT_EQ(SniffCodestream(jpegBaseline.data(), jpegBaseline.size(), false), CodestreamKind::JpegDct);
    EXPECT_EQ(SniffCodestream(jpegLs.data(), jpegLs.size(), false), CodestreamKind::JpegLs);
    EXPECT_EQ(SniffCodestream(j2k.data(), j2k.size(), false), CodestreamKind::Jpeg2000);
    EXPECT_EQ(SniffCodestream(jp2.data(), jp2.size(), false), CodestreamKind::Jp2);
    EXPECT_EQ(SniffCodestream(cutSegment.data(), cutSegment.size(), false), CodestreamKind::Unknown);
    EXPECT_EQ(SniffCodestream(jpegBaseline.data(), 3, false), CodestreamKind::Unknown);
}

// Decodes a JPEG lossless frame of 2 x 1 samples of 8 bits; false with the reason in theError.
bool DecodeTwoSamples(const Bytes& theFrame, Bytes& theOut, std::string& theError) {
    JpegLosslessDecoder decoder(theFrame.data(), theFrame.size());
    theOut.assign(2, 0);
    return decoder.readHeader(theError) &&
           decoder.decode(SampleBuffer{theOut.data(), theOut.size(), 1}, theError);
}

TEST(JpegLosslessDecoder, DamagedHeadersAreRefused) {
    // Start of image, a frame of 2 x 1 samples of 8 bits, one Huffman table of one code, a scan.
    const Bytes good = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 8,    0, 1, 0,    2, 1, 1, 0x11, 0,    0xFF, 0xC4,
                        0x00, 0x14, 0x00, 1,    0,    0,    0,    0, 0, 0,    0, 0, 0, 0,    0,    0,    0,
                        0,    0,    0,    0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 1, 0, 0, 0x00, 0xFF, 0xD9};
    {
        Bytes out;
        std::string error;
        ASSERT_TRUE(DecodeTwoSamples(good, out, error)) << error;
        EXPECT_EQ(out, (Bytes{128, 128}));
    }
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    } const cases[] = {
        {"precision 17", 6, 17},
        {"no columns", 10, 0},
        {"subsampled component", 13, 0x21},
        {"a table of too many codes for its lengths", 21, 3},
        {"predictor 8", 44, 8},
        {"a scan of an unknown component", 42, 9},
        {"a scan of a missing Huffman table", 43, 0x20},
        {"a frame header longer than the codestream", 5, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[c.at] = c.value;
        JpegLosslessDecoder decoder(bad.data(), bad.size());
        std::string error;
        EXPECT_FALSE(decoder.readHeader(error));
        EXPECT_FALSE(error.empty());
    }
}

// A scan whose codes need more bits than it holds: cut short when its bytes end without a marker, else a
// damaged table (named when it gives a value two codes, which no encoder writes) or damaged data.
TEST(JpegLosslessDecoder, AScanThatRunsPastItsEndNamesTheCause) {
    // 2 x 1 samples of 8 bits; codes 0 (category 0) and 10 (category 8); the scan: two codes 0, then 1-bits.
    Bytes good = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 8,    0,    1,    0, 2,
                  1,    1,    0x11, 0,    0xFF, 0xC4, 0x00, 0x15, 0x00, 1, 1};
    good.insert(good.end(), 14, 0);
    const std::size_t firstSymbol = good.size();
    good.insert(good.end(), {0, 8, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 1, 0, 0, 0x3F, 0xFF, 0xD9});
    struct Case {
        const char* name;
        std::uint8_t firstSymbol;
        bool whole; // the end-of-image marker follows the scan
        const char* error;
    } const cases[] = {
        {"a table that gives category 8 two codes", 8, true,
         "the JPEG Huffman table 0 is damaged: it gives the value 8 two codes"},
        {"a table whose first code stands for category 9", 9, true,
         "its Huffman table or its data is damaged"},
        {"the same scan without the marker after it", 9, false, "the JPEG scan is truncated"},
    };
    {
        Bytes out;
        std::string error;
        ASSERT_TRUE(DecodeTwoSamples(good, out, error)) << error;
        EXPECT_EQ(out, (Bytes{128, 128}));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[firstSymbol] = c.firstSymbol;
        if (!c.whole)
            bad.resize(bad.size() - 2);
        Bytes out;
        std::string error;
        EXPECT_FALSE(DecodeTwoSamples(bad, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The main header of a J2K codestream of one 8-bit component, width x height, lossless (5-3 wavelet, five
// levels, no quantisation), and an empty tile: all OpenJPEG reads of it before the tiles' data.
Bytes J2kMainHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 41, 0x00, 0x00};
    auto u32 = [&b](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    for (std::uint32_t v : {width, height, 0u, 0u, width, height, 0u, 0u})
        u32(v);
    b.insert(b.end(), {0x00, 0x01, 0x07, 0x01, 0x01}); // 1 component
    b.insert(b.end(), {0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 5, 4, 4, 0x00, 0x01}); // COD
    b.insert(b.end(), {0xFF, 0x5C, 0x00, 0x13, 0x40});                                              // QCD
    b.insert(b.end(), 16, 0x48);
    b.insert(b.end(), {0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x01}); // SOT
    b.insert(b.end(), {0xFF, 0x93, 0xFF, 0xD9});                                                 // SOD, EOC
    return b;
}

// A frame of a million pixels or more decodes on as many threads as the process has processors, up to four;
// OpenJPEG must have taken them (it takes threads only before it reads the header).
TEST(Jpeg2000Decoder, LargeFramesDecodeOnThreads) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processors = CPU_COUNT(&allowed);
    struct Case {
        std::uint32_t width, height;
        int threads;
    } const cases[] = {
        {1024, 1024, std::min(processors, 4)},
        {4664, 3064, std::min(processors, 4)},
        {1024, 1023, 1},
        {64, 64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes header = J2kMainHeader(c.width, c.height);
        Jpeg2000Decoder decoder(header.data(), header.size(), false);
        std::string error;
        ASSERT_TRUE(decoder.readHeader(error)) << error;
        EXPECT_EQ(decoder.getInfo().width, static_cast<int>(c.width));
        EXPECT_EQ(decoder.getThreads(), c.threads);
    }
}

} // namespace
