#pragma once

#include <cstdint>
#include <vector>

#include "pixthaw/codec/JpegBits.h"

// A Huffman table of a JPEG codestream: codes of up to 16 bits, those of up to kFastBits found in one
// look-up.
class JpegHuffman {
public:
    // From the counts of codes of each length 1 to 16 and the symbols in code order; false when the
    // lengths allow fewer codes than they count.
    bool build(const std::uint8_t* theCounts, const std::uint8_t* theSymbols, int theTotal) {
        *this = JpegHuffman();
        itsFast.assign(1u << kFastBits, 0);
        bool seen[256] = {};
        for (int i = 0; i < theTotal; ++i) {
            itsSymbols[i] = theSymbols[i];
            if (seen[theSymbols[i]])
                itsRepeatedSymbol = theSymbols[i];
            seen[theSymbols[i]] = true;
        }
        int code = 0, k = 0;
        for (int length = 1; length <= 16; ++length) {
            itsOffset[length] = k - code;
            for (int i = 0; i < theCounts[length - 1]; ++i, ++k, ++code) {
                if (code >= (1 << length))
                    return false;
                if (length <= kFastBits) {
                    const int shift = kFastBits - length;
                    for (int j = 0; j < (1 << shift); ++j)
                        itsFast[static_cast<std::size_t>((code << shift) | j)] =
                            static_cast<std::uint16_t>(length << 8 | theSymbols[k]);
                }
            }
            itsMaxCode[length] = theCounts[length - 1] ? code - 1 : -1;
            code <<= 1;
        }
        itsDefined = true;
        return true;
    }

    bool isDefined() const { return itsDefined; }
    // A value the table gives two codes, which no encoder writes (the mark of a damaged table); -1 for none.
    int getRepeatedSymbol() const { return itsRepeatedSymbol; }

    // The next symbol, or -1 for a code the table lacks.
    int decode(JpegBits& theBits) const {
        const unsigned look = theBits.peek(16);
        const std::uint16_t entry = itsFast[look >> (16 - kFastBits)];
        if (entry) {
            theBits.skip(entry >> 8);
            return entry & 0xFF;
        }
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const int code = static_cast<int>(look >> (16 - length));
            if (itsMaxCode[length] >= 0 && code <= itsMaxCode[length]) {
                theBits.skip(length);
                return itsSymbols[itsOffset[length] + code];
            }
        }
        return -1;
    }

private:
    static constexpr int kFastBits = 9;

    bool itsDefined = false;
    int itsRepeatedSymbol = -1;
    std::vector<std::uint16_t> itsFast; // (length << 8) | symbol, 0 for a longer code
    int itsMaxCode[17] = {};            // largest code of each length, -1 for none
    int itsOffset[17] = {};             // symbol index minus code, per length
    std::uint8_t itsSymbols[256] = {};
};
