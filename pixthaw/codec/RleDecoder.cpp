/*
 * Decodes a frame stored as run-length coded byte planes, one segment for each byte of each
 * sample. readHeader checks the segment offsets and stores them, so it has to succeed before
 * decode, which expands the segments in turn and spreads each over the interleaved pixels. The
 * image's size and sample depth come from the constructor, and the segment count in the header
 * must agree with them.
 */
#include "pixthaw/codec/RleDecoder.h"

#include <cstring>

namespace {

// Built byte by byte, so it works on any host byte order and at any alignment.
std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

} // namespace

RleDecoder::RleDecoder(const std::uint8_t* theData, std::size_t theSize, int theRows, int theColumns,
                       int theSamples, int theBitsAllocated)
    : FrameDecoder(theData, theSize), itsBitsAllocated(theBitsAllocated) {
    itsInfo.width = theColumns;
    itsInfo.height = theRows;
    itsInfo.components = theSamples;
    itsInfo.precision = theBitsAllocated;
}

bool RleDecoder::readHeader(std::string& theError) {
    if (itsSize < kHeaderSize) {
        theError = "the RLE header is truncated";
        return false;
    }
    if (itsBitsAllocated != 8 && itsBitsAllocated != 16) {
        theError = "RLE frames of " + std::to_string(itsBitsAllocated) + "-bit samples cannot be shown";
        return false;
    }
    const std::uint32_t segments = Little32(itsData);
    // Three 8-bit components need 3 segments, one 16-bit component needs 2. The header has room
    // for 15 offsets after the count: 4 + 15 * 4 = 64 bytes.
    const std::uint32_t expected = static_cast<std::uint32_t>(itsInfo.components * (itsBitsAllocated / 8));
    if (segments != expected || segments > 15) {
        theError = "the RLE header names " + std::to_string(segments) + " segments where the image needs " +
                   std::to_string(expected);
        return false;
    }
    std::uint32_t previous = kHeaderSize;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const std::uint32_t offset = Little32(itsData + 4 + 4 * i);
        // Starting from kHeaderSize keeps the first segment out of the header, and offsets that
        // never go down keep each segment's end at or after its start in decode. An offset equal
        // to itsSize passes as an empty segment, which decode then reports as too short.
        if (offset < previous || offset > itsSize) {
            theError = "RLE segment " + std::to_string(i + 1) + " starts outside the frame";
            return false;
        }
        itsOffsets[i] = previous = offset;
    }
    itsSegments = static_cast<int>(segments);
    return true;
}

// An upper bound from the coded size alone: 128 bytes from 2 is a factor of 64, so 1000 bytes of
// 16-bit data give at most 64000 / 2 = 32000 samples. The divisor is 1 or 2 once readHeader has
// accepted the frame.
std::uint64_t RleDecoder::getMostSamples() const {
    // A replicate run of two bytes makes at most 128 bytes.
    return static_cast<std::uint64_t>(itsSize) * 64u / static_cast<std::uint64_t>(itsBitsAllocated / 8);
}

bool RleDecoder::decode(const SampleBuffer& theOut, std::string& theError) {
    const std::size_t pixels =
        static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(itsInfo.height);
    const int bytes = itsBitsAllocated / 8;
    if (theOut.bytesPerSample != bytes || theOut.size < pixels * static_cast<std::size_t>(itsSegments)) {
        theError = "the RLE frame does not fit the buffer";
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(itsSegments);
    for (int s = 0; s < itsSegments; ++s) {
        const int component = s / bytes;
        // Segments of a sample run from its most significant byte; the buffer holds the host's order.
        const int byteOfSample = bytes - 1 - s % bytes;
        // For three 16-bit components, s = 3 is component 1 and byte 0 of its sample, so writing
        // starts at offset 2 and moves on by a stride of 6.
        std::uint8_t* out = theOut.data + component * bytes + byteOfSample;
        const std::uint8_t* in = itsData + itsOffsets[s];
        const std::uint8_t* end = itsData + (s + 1 < itsSegments ? itsOffsets[s + 1] : itsSize);
        std::size_t done = 0;
        while (done < pixels && in < end) {
            // The control byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats
            // the next byte 1 - n times, and -128 does nothing. So 0xFE is -2, three copies.
            const int n = static_cast<std::int8_t>(*in++);
            if (n >= 0) {
                std::size_t count = static_cast<std::size_t>(n) + 1;
                if (count > static_cast<std::size_t>(end - in)) {
                    theError = "RLE segment " + std::to_string(s + 1) + " is truncated";
                    return false;
                }
                // A run may go past the last pixel; the surplus is dropped, and the loop then ends
                // with the rest of the segment unread.
                if (count > pixels - done)
                    count = pixels - done;
                for (std::size_t i = 0; i < count; ++i)
                    out[(done + i) * stride] = in[i];
                in += n + 1;
                done += count;
            } else if (n != -128) {
                if (in == end) {
                    theError = "RLE segment " + std::to_string(s + 1) + " is truncated";
                    return false;
                }
                std::size_t count = static_cast<std::size_t>(1 - n);
                if (count > pixels - done)
                    count = pixels - done;
                const std::uint8_t value = *in++;
                // With a single segment the output bytes are adjacent, so the run can be filled in
                // one call.
                if (stride == 1) {
                    std::memset(out + done, value, count);
                } else {
                    for (std::size_t i = 0; i < count; ++i)
                        out[(done + i) * stride] = value;
                }
                done += count;
            }
        }
        if (done < pixels) {
            theError = "RLE segment " + std::to_string(s + 1) + " holds " + std::to_string(done) +
                       " of the " + std::to_string(pixels) + " bytes of the frame";
            return false;
        }
    }
    return true;
}
