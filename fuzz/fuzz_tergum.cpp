// The skin-line detector's exported functions on fuzzed small images: the image record's sizes, pixel type,
// chest-wall side, image type, photometric interpretation, padding and manufacturer and the algorithm's
// options come from the input, the pixels from the rest of it. The result must lie in the image: every
// skin-line point and every detected landmark inside it, the box around the line. The settings are the
// detector's defaults (no settings file).
//
// Input: a 16-byte record, then the pixels (16-bit little-endian, repeated to fill the image; zeros when
// there are none).
//   0-1 nx, 2-3 ny (signed 16-bit), 4 pixel type, 5 chest-wall side, 6 image type, 7 photometric
//   interpretation (each a signed byte), 8 has padding, 9-10 padding value, 11-12 padding range (signed
//   16-bit), 13 options (bit 0 nipple, bit 1 bottom, bit 2 retry, bit 3 quality exactly 1 (else 0.5), bit 4
//   a dilation that is not a number, bit 5 TgmA with a run time), 14 dilation (in 255ths), 15 manufacturer
//   (one of eight texts, or none)
// The caller's contract is kept: the pixel block always holds nx x ny pixels, so images of more than
// kMaxPixels pixels are not run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzTergum.h"
#include "tergum/interface/Tergum.h"

namespace {

constexpr long long kMaxPixels = 1 << 17;
constexpr size_t kRecordBytes = 16;

int16_t Signed16(const uint8_t* at) {
    return static_cast<int16_t>(at[0] | (at[1] << 8));
}

void InitializeTergum() {
    fuzz::InitTergum();
}

void RunTergum(const uint8_t* data, size_t size) {
    if (size < kRecordBytes)
        return;
    static const char* const kManufacturers[] = {"GE MEDICAL SYSTEMS", "FUJIFILM Corporation", "LORAD",
                                                 "HOLOGIC, Inc.", "Konica Minolta", "Fischer Imaging",
                                                 "  Fuji  Photo", ""};
    TgmImage image{};
    image.nx = Signed16(data);
    image.ny = Signed16(data + 2);
    image.pixelType = static_cast<int8_t>(data[4]);
    image.chestWallSide = static_cast<int8_t>(data[5]);
    image.imageType = static_cast<int8_t>(data[6]);
    image.photoInterpretation = static_cast<int8_t>(data[7]);
    image.hasPixelPadding = data[8];
    image.pixelPaddingValue = Signed16(data + 9);
    image.pixelPaddingRange = Signed16(data + 11);
    const uint8_t options = data[13];
    image.manufacturer = data[15] < 8 ? kManufacturers[data[15]] : nullptr;
    TgmAlgorithm algorithm{};
    algorithm.detectNipple = options & 1;
    algorithm.detectBottom = (options >> 1) & 1;
    algorithm.retry = (options >> 2) & 1;
    algorithm.quality = options & 8 ? 1.0 : 0.5;
    algorithm.dilation = options & 16 ? std::numeric_limits<double>::quiet_NaN() : data[14] / 255.0;

    const long long pixels = static_cast<long long>(image.nx) * image.ny;
    if (image.nx > 0 && image.ny > 0 && pixels > kMaxPixels)
        return;
    std::vector<uint16_t> block(static_cast<size_t>(image.nx > 0 && image.ny > 0 ? pixels : 1), 0);
    const uint8_t* source = data + kRecordBytes;
    const size_t sourceWords = (size - kRecordBytes) / 2;
    for (size_t i = 0; sourceWords > 0 && i < block.size(); ++i) {
        const size_t w = i % sourceWords;
        block[i] = static_cast<uint16_t>(source[2 * w] | (source[2 * w + 1] << 8));
    }
    image.pixelData = block.data();

    TgmResult result{};
    double seconds = -1.0;
    const int status = options & 32 ? TgmA(&image, &algorithm, &result, &seconds) : TgmDetect(&image, &algorithm, &result);
    fuzz::CheckTergumResult(status, image, result);
    TgmFreeResult(&result);
    TgmFreeResult(&result);
}

} // namespace

QN_FUZZ_ENTRY(tergum, InitializeTergum, RunTergum)
