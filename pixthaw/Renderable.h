#pragma once

#include <cstdint>

// The decoded-pixel record of the decompression library that Java hands to the renderer beside each data
// set. The renderer reads its fields and never writes or frees it.
//
// Samples are rows x columns in a row, rows one after another without padding; 16-bit samples are in the
// host's byte order; packed samples (bits allocated below 8) follow one another across rows, the first
// in the highest bits of a byte. pixelDataLength tells how many bytes pixelData holds: the renderer never
// reads past it.
struct Renderable {
    std::uint16_t imageKind;  // 1 monochrome, 3 RGB colour, 4 palette colour
    std::int32_t photometric; // of a monochrome image: 2 MONOCHROME2, any other value MONOCHROME1
    std::int32_t rows;
    std::int32_t columns;
    std::uint16_t bitsAllocated;
    std::uint16_t bitsStored;
    std::uint16_t highBit;
    std::uint8_t isSigned;         // 1 when samples are signed
    void* pixelData;               // rows packed without padding
    std::uint8_t isLossy;          // 1 when the image was lossy compressed
    std::int32_t lossyRatio;       // n for n:1; 0 or less when unspecified
    std::uint64_t pixelDataLength; // bytes at pixelData
};
