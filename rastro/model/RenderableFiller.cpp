#include "rastro/model/RenderableFiller.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "rastro/base/QNFormat.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace {

constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');

// The text of a string element without the blanks around it; empty when absent.
std::string Text(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    RWCString value;
    if (!dataSet.GetString(group, element, value))
        return std::string();
    const std::string text = value.std();
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

unsigned short Number(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                      unsigned short absent) {
    unsigned short value = absent;
    return dataSet.GetUINT16(group, element, value) ? value : absent;
}

// Each byte with its bit order reversed.
const std::array<std::uint8_t, 256>& ReversedBits() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (i & (1 << bit))
                    r |= 0x80 >> bit;
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    return table;
}

// count samples of bits each, read as DICOM packs them (the first sample in the lowest bits, the bit
// stream running from the low bits of a byte to the high ones), written with the first sample in the
// highest bits.
void Repack(const std::uint8_t* from, std::uint8_t* to, std::uint64_t count, int bits, std::uint64_t bytes) {
    if (bits == 1) {
        const auto& reversed = ReversedBits();
        for (std::uint64_t i = 0; i < bytes; ++i)
            to[i] = reversed[from[i]];
        return;
    }
    std::memset(to, 0, bytes);
    for (std::uint64_t sample = 0; sample < count; ++sample) {
        for (int bit = 0; bit < bits; ++bit) {
            const std::uint64_t in = sample * static_cast<std::uint64_t>(bits) + static_cast<std::uint64_t>(bit);
            // Bit `bit` of the sample (0 the lowest) comes from stream position in, low bit first.
            const int value = (from[in / 8] >> (in % 8)) & 1;
            const std::uint64_t out =
                sample * static_cast<std::uint64_t>(bits) + static_cast<std::uint64_t>(bits - 1 - bit);
            if (value)
                to[out / 8] = static_cast<std::uint8_t>(to[out / 8] | (0x80 >> (out % 8)));
        }
    }
}

} // namespace

RenderableFiller::RenderableFiller() : itsRecord{} {}

RenderableFiller::~RenderableFiller() = default;

bool RenderableFiller::fail(const char* theReason) {
    itsRecord = Renderable{};
    itsPixels.clear();
    itsFailure = theReason;
    return false;
}

bool RenderableFiller::fill(const DICOMDataObject& theDataSet) {
    itsRecord = Renderable{};
    itsPixels.clear();
    itsFailure = RWCString();

    unsigned short rows = 0, columns = 0;
    if (!theDataSet.GetUINT16(0x0028, 0x0010, rows) || !theDataSet.GetUINT16(0x0028, 0x0011, columns))
        return fail("Rows or Columns missing");
    if (rows == 0 || columns == 0)
        return fail("Rows or Columns is 0");
    const unsigned short samples = Number(theDataSet, 0x0028, 0x0002, 1);
    const unsigned short bitsAllocated = Number(theDataSet, 0x0028, 0x0100, 0);
    const unsigned short bitsStored = Number(theDataSet, 0x0028, 0x0101, bitsAllocated);
    const unsigned short highBit =
        Number(theDataSet, 0x0028, 0x0102, static_cast<unsigned short>(bitsStored > 0 ? bitsStored - 1 : 0));
    const unsigned short representation = Number(theDataSet, 0x0028, 0x0103, 0);
    const unsigned short planar = Number(theDataSet, 0x0028, 0x0006, 0);
    const std::string photometric = Text(theDataSet, 0x0028, 0x0004);

    std::uint16_t kind = 0;
    if ((photometric == "MONOCHROME1" || photometric == "MONOCHROME2") && samples == 1) {
        if (bitsAllocated < 1 || (bitsAllocated > 8 && bitsAllocated != 16))
            return fail("Bits Allocated of a monochrome image is not 1 to 8 or 16");
        kind = 1;
    } else if (photometric == "RGB" && samples == 3) {
        if (bitsAllocated != 8)
            return fail("Bits Allocated of an RGB image is not 8");
        kind = 3;
    } else if (photometric == "PALETTE COLOR" && samples == 1) {
        if (bitsAllocated != 8 && bitsAllocated != 16)
            return fail("Bits Allocated of a palette colour image is not 8 or 16");
        kind = 4;
    } else {
        return fail("Photometric Interpretation and Samples per Pixel not supported");
    }

    VR* pixels = theDataSet.GetVR(0x7FE0, 0x0010);
    if (!pixels)
        return fail("Pixel Data missing");
    if (pixels->GetAsEncapsulatedPixelVR() || pixels->GetLength() == VR::UndefinedLength)
        return fail("Pixel Data is encapsulated");
    if (!pixels->GetData())
        return fail("Pixel Data is empty");

    const std::uint64_t count = std::uint64_t{rows} * columns * samples;
    const bool packed = bitsAllocated < 8;
    const std::uint64_t frameBytes = packed ? (count * bitsAllocated + 7) / 8 : count * (bitsAllocated / 8u);
    if (pixels->GetLength() < frameBytes)
        return fail("Pixel Data is shorter than one frame");

    const std::uint8_t* stored = pixels->GetData();
    const bool bigEndian = pixels->GetEndian() == TCEndian::BigEndian;
    // Words of a big-endian value are brought into the host's (little-endian) order: 16-bit samples, and
    // 8-bit or packed samples stored as OW words.
    const bool swapWords = bigEndian && (bitsAllocated == 16 || pixels->GetTypeCode() == kOW);
    const bool interleave = kind == 3 && planar == 1;
    if (swapWords || interleave || packed) {
        itsPixels.resize(frameBytes);
        std::uint8_t* out = itsPixels.data();
        std::vector<std::uint8_t> swapped;
        if (swapWords) {
            // Byte i of the little-endian form is byte i ^ 1 of the big-endian one.
            swapped.resize(frameBytes);
            const std::uint64_t length = pixels->GetLength();
            for (std::uint64_t i = 0; i < frameBytes; ++i)
                swapped[i] = (i ^ 1u) < length ? stored[i ^ 1u] : 0;
            stored = swapped.data();
        }
        if (packed) {
            Repack(stored, out, count, bitsAllocated, frameBytes);
        } else if (interleave) {
            const std::uint64_t plane = std::uint64_t{rows} * columns;
            for (std::uint64_t i = 0; i < plane; ++i)
                for (int c = 0; c < 3; ++c)
                    out[i * 3 + static_cast<std::uint64_t>(c)] = stored[static_cast<std::uint64_t>(c) * plane + i];
        } else {
            std::memcpy(out, stored, frameBytes);
        }
        itsRecord.pixelData = out;
        itsRecord.pixelDataLength = frameBytes;
    } else {
        itsRecord.pixelData = const_cast<std::uint8_t*>(stored);
        itsRecord.pixelDataLength = pixels->GetLength();
    }

    itsRecord.imageKind = kind;
    itsRecord.photometric = photometric == "MONOCHROME2" ? 2 : 1;
    itsRecord.rows = rows;
    itsRecord.columns = columns;
    itsRecord.bitsAllocated = bitsAllocated;
    itsRecord.bitsStored = bitsStored;
    itsRecord.highBit = highBit;
    itsRecord.isSigned = representation == 1 ? 1 : 0;
    itsRecord.isLossy = Text(theDataSet, 0x0028, 0x2110) == "01" ? 1 : 0;
    const std::string ratio = Text(theDataSet, 0x0028, 0x2112);
    double value = 0.0;
    if (QNFormat::parseDecimal(ratio.substr(0, ratio.find('\\')).c_str(), value))
        itsRecord.lossyRatio = static_cast<std::int32_t>(std::clamp(std::lround(value), 0L, long{INT_MAX}));
    return true;
}
