#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bits of a JPEG scan, most significant first, with the stuffed zero after each 0xFF byte removed. At a
// marker, or at the end of the bytes, the reader goes on with zero bits and counts them: a scan that needed
// them was cut short.
class JpegBits {
public:
    JpegBits(const std::uint8_t* theData, const std::uint8_t* theEnd) : itsNext(theData), itsEnd(theEnd) {}

    void fill() {
        while (itsCount <= 56) {
            std::uint8_t byte = 0;
            if (!itsAtMarker && itsNext < itsEnd) {
                byte = *itsNext;
                if (byte != 0xFF) {
                    ++itsNext;
                } else if (itsNext + 1 < itsEnd && itsNext[1] == 0x00) {
                    itsNext += 2;
                } else {
                    itsAtMarker = true;
                    byte = 0;
                    ++itsPadding;
                }
            } else {
                ++itsPadding;
            }
            itsBits |= static_cast<std::uint64_t>(byte) << (56 - itsCount);
            itsCount += 8;
        }
    }
    // The next n (1..16) bits, not consumed.
    unsigned peek(int n) {
        if (itsCount < n)
            fill();
        return static_cast<unsigned>(itsBits >> (64 - n));
    }
    void skip(int n) {
        itsBits <<= n;
        itsCount -= n;
    }
    unsigned get(int n) {
        const unsigned v = peek(n);
        skip(n);
        return v;
    }
    // True when bits beyond the scan's bytes were used.
    bool overran() const { return static_cast<long long>(itsPadding) * 8 > itsCount; }
    // True when the reader met a marker after the scan's bytes, false when the bytes simply ended.
    bool metMarker() const { return itsAtMarker && itsNext + 1 < itsEnd; }
    // Drops the rest of the current byte and reads a restart marker; false when the next marker is not one.
    bool restart() {
        if (overran())
            return false;
        // A whole interval read leaves less than a byte of its bits: the next fill reaches the marker.
        fill();
        if (!itsAtMarker) {
            // Bytes the interval did not need: skip to the next marker.
            while (itsNext < itsEnd && !(itsNext[0] == 0xFF && itsNext + 1 < itsEnd && itsNext[1] != 0x00))
                ++itsNext;
        }
        // Fill bytes 0xFF may come before the marker.
        while (itsNext + 1 < itsEnd && itsNext[1] == 0xFF)
            ++itsNext;
        if (itsNext + 1 >= itsEnd || itsNext[0] != 0xFF || itsNext[1] < 0xD0 || itsNext[1] > 0xD7)
            return false;
        itsNext += 2;
        itsBits = 0;
        itsCount = 0;
        itsPadding = 0;
        itsAtMarker = false;
        return true;
    }
    // Where the scan's bytes end: the marker after it, or the end of the bytes.
    const std::uint8_t* position() const { return itsNext; }

private:
    const std::uint8_t* itsNext;
    const std::uint8_t* itsEnd;
    std::uint64_t itsBits = 0;
    int itsCount = 0;
    int itsPadding = 0;
    bool itsAtMarker = false;
};
