/*
 * Turns colour samples into interleaved 8-bit RGB, from YBR, from separate planes or through
 * palettes. The YBR functions look up each byte's share of the result in fixed-point tables built
 * once, so a pixel costs a few additions, shifts and clamps. PaletteTables works in two steps:
 * read builds three equally long level tables with one common first index, and map, which depends
 * on a read that returned true, uses the same position in all three. Pixel buffers belong to the
 * callers and must already have the right size.
 */
#include "pixthaw/image/Colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace {

// Per-value contributions of Y, Cb and Cr, fixed point 16.16.
struct YbrTables {
    std::array<int, 256> y{}, rCr{}, gCb{}, gCr{}, bCb{};
    explicit YbrTables(bool partial) {
        const double yScale = partial ? 255.0 / 219.0 : 1.0;
        const double cScale = partial ? 255.0 / 224.0 : 1.0;
        const double yOffset = partial ? 16.0 : 0.0;
        for (int i = 0; i < 256; ++i) {
            const double c = (i - 128) * cScale;
            // The added 32768 is one half in 16.16, so the later shift by 16 rounds to nearest. It
            // sits in the Y entry alone because each output channel adds exactly one Y entry. With
            // partial range, Y 16 gives 0 and Y 235 gives 219 * 255 / 219 = 255.
            y[static_cast<std::size_t>(i)] =
                static_cast<int>(std::lround(((i - yOffset) * yScale) * 65536.0)) + 32768;
            rCr[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(1.402 * c * 65536.0));
            gCb[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(-0.344136 * c * 65536.0));
            gCr[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(-0.714136 * c * 65536.0));
            bCb[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(1.772 * c * 65536.0));
        }
    }
    // Sums can leave 0 to 255, and the cast alone would wrap them: full range Y 255 with Cr 255
    // gives red 255 + 178 = 433, stored as 255.
    static std::uint8_t Level(int fixed) {
        return static_cast<std::uint8_t>(std::clamp(fixed >> 16, 0, 255));
    }
    // Y, Cb and Cr come by value, so out may be the very bytes they were read from; YbrToRgb
    // relies on this.
    void convert(std::uint8_t yv, std::uint8_t cb, std::uint8_t cr, std::uint8_t* out) const {
        const int base = y[yv];
        out[0] = Level(base + rCr[cr]);
        out[1] = Level(base + gCb[cb] + gCr[cr]);
        out[2] = Level(base + bCb[cb]);
    }
};

// Both tables are built on the first call, whichever is asked for, and are only read afterwards.
const YbrTables& Tables(bool partial) {
    static const YbrTables full(false), part(true);
    return partial ? part : full;
}

// The words of a US/OW element in the host's order.
bool Words(const DICOMDataObject& dataSet, unsigned short element, std::vector<std::uint16_t>& words) {
    VR* vr = dataSet.GetVR(0x0028, element);
    if (!vr || !vr->GetData() || vr->GetLength() < 2)
        return false;
    const std::uint8_t* data = vr->GetData();
    const bool big = vr->GetEndian() == TCEndian::BigEndian;
    words.resize(vr->GetLength() / 2);
    // Words are assembled from bytes, so the host's order plays no part: bytes 01 02 give 0x0102
    // when big-endian and 0x0201 otherwise. An odd last byte is dropped.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = big ? static_cast<std::uint16_t>(data[2 * i] << 8 | data[2 * i + 1])
                       : static_cast<std::uint16_t>(data[2 * i + 1] << 8 | data[2 * i]);
    return true;
}

// Expands segmented table data into entries values; false when the segments are damaged or do not fill
// the table exactly.
bool ExpandSegments(const std::vector<std::uint16_t>& words, std::size_t entries,
                    std::vector<std::uint16_t>& table, bool nested) {
    // The table is appended to, not cleared, so a linear segment can start from the value an
    // earlier segment left. Words after the point where the table is full are ignored.
    std::size_t at = 0;
    while (at + 1 < words.size() && table.size() < entries) {
        const int opcode = words[at];
        const std::size_t length = words[at + 1];
        at += 2;
        if (opcode == 0) { // discrete
            // The loop condition saw two more words and a table not yet full, so neither
            // subtraction can wrap.
            if (length > words.size() - at || length > entries - table.size())
                return false;
            table.insert(table.end(), words.begin() + static_cast<long>(at),
                         words.begin() + static_cast<long>(at + length));
            at += length;
        } else if (opcode == 1) { // linear from the last value to the next
            if (table.empty() || at >= words.size() || length > entries - table.size())
                return false;
            const double from = table.back(), to = words[at++];
            // Starting at 1 avoids repeating the start value, and the end value is reached
            // exactly: 100 to 200 with length 4 appends 125, 150, 175 and 200. Length 0 appends
            // nothing and never divides.
            for (std::size_t i = 1; i <= length; ++i)
                table.push_back(static_cast<std::uint16_t>(
                    std::lround(from + (to - from) * static_cast<double>(i) / static_cast<double>(length))));
        } else if (opcode == 2 && !nested) { // indirect: segments again from a word offset
            if (words.size() - at < 2)
                return false;
            const std::size_t offset = std::size_t{words[at]} | std::size_t{words[at + 1]} << 16;
            at += 2;
            if (offset >= words.size())
                return false;
            std::size_t segment = offset;
            for (std::size_t n = 0; n < length; ++n) {
                if (segment + 1 >= words.size())
                    return false;
                const std::size_t kind = words[segment], count = words[segment + 1];
                // Words the segment occupies: opcode, length and count values for a discrete one,
                // opcode, length and end value for a linear one. 0 marks any other kind, so an
                // indirect segment cannot point to another.
                const std::size_t span = kind == 0 ? 2 + count : kind == 1 ? 3 : 0;
                if (span == 0 || span > words.size() - segment)
                    return false;
                std::vector<std::uint16_t> one(words.begin() + static_cast<long>(segment),
                                               words.begin() + static_cast<long>(segment + span));
                if (!ExpandSegments(one, entries, table, true))
                    return false;
                segment += span;
            }
        } else {
            return false;
        }
    }
    return table.size() == entries;
}

} // namespace

void YbrToRgb(std::uint8_t* thePixels, std::size_t theCount, bool thePartial) {
    const YbrTables& t = Tables(thePartial);
    for (std::size_t i = 0; i < theCount; ++i, thePixels += 3)
        t.convert(thePixels[0], thePixels[1], thePixels[2], thePixels);
}

// Input advances 4 bytes per pair and output 6, so writing would overtake reading if the buffers
// overlapped.
void Ybr422ToRgb(const std::uint8_t* theIn, std::uint8_t* theOut, std::size_t thePairs, bool thePartial) {
    const YbrTables& t = Tables(thePartial);
    for (std::size_t i = 0; i < thePairs; ++i, theIn += 4, theOut += 6) {
        t.convert(theIn[0], theIn[2], theIn[3], theOut);
        t.convert(theIn[1], theIn[2], theIn[3], theOut + 3);
    }
}

void PlanesToPixels(const std::uint8_t* theIn, std::uint8_t* theOut, std::size_t theCount) {
    // With theCount 4, green of pixel 1 is read at 1 * 4 + 1 = 5 and written at 1 * 3 + 1 = 4. The
    // buffers must not overlap.
    for (std::size_t i = 0; i < theCount; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            theOut[i * 3 + c] = theIn[c * theCount + i];
}

// Stops at the first colour that fails. Tables of the colours before it have then already been
// replaced, so map must not be called after false.
bool PaletteTables::read(const DICOMDataObject& theDataSet, std::string& theError) {
    static const char* const kNames[3] = {"red", "green", "blue"};
    static const char kLetters[3] = {'R', 'G', 'B'};
    for (int c = 0; c < 3; ++c) {
        std::vector<std::uint16_t> descriptor;
        if (!Words(theDataSet, static_cast<unsigned short>(0x1101 + c), descriptor) ||
            descriptor.size() < 3) {
            theError = std::string("the ") + kNames[c] + " palette descriptor is missing";
            return false;
        }
        // Sixteen bits cannot hold 65536, so a count of 0 stands for it.
        const std::size_t entries = descriptor[0] == 0 ? 65536 : descriptor[0];
        const int bits = descriptor[2];
        unsigned short representation = 0;
        theDataSet.GetUINT16(0x0028, 0x0103, representation);
        // The first mapped value has the sign of the pixels: 0xFF00 is -256 for signed ones and
        // 65280 for unsigned.
        const int first = representation ? static_cast<std::int16_t>(descriptor[1]) : descriptor[1];
        std::vector<std::uint16_t> table;
        std::vector<std::uint16_t> segments;
        if (Words(theDataSet, static_cast<unsigned short>(0x1221 + c), segments)) {
            if (!ExpandSegments(segments, entries, table, false)) {
                theError = std::string("the segmented ") + kNames[c] + " palette does not fill its " +
                           std::to_string(entries) + " entries";
                return false;
            }
        } else {
            ColorPalette palette(kLetters[c], 0, 0, 8);
            try {
                palette.Init(theDataSet);
            } catch (const ExceptionBase& e) {
                theError = std::string("the ") + kNames[c] + " palette cannot be read: " + e.why();
                return false;
            }
            if (!palette.IsValid()) {
                theError = std::string("the ") + kNames[c] + " palette is not valid";
                return false;
            }
            table.resize(entries);
            for (std::size_t i = 0; i < entries; ++i) {
                const int index = first + static_cast<int>(i);
                table[i] = representation ? palette.MapSignedPixel(static_cast<short>(index))
                                          : palette.MapUnsignedPixel(static_cast<unsigned short>(index));
            }
        }
        // 16-bit entries keep their high byte; 8-bit entries stored in words their low one.
        std::vector<std::uint8_t>& levels = itsLevels[c];
        levels.resize(entries);
        for (std::size_t i = 0; i < entries; ++i)
            levels[i] = static_cast<std::uint8_t>(bits == 16 ? table[i] >> 8 : table[i] & 0xFF);
        // map subtracts one first index and clamps to one length for all three colours, so green
        // and blue must match red.
        if (c == 0)
            itsFirst = first;
        else if (first != itsFirst || entries != itsLevels[0].size()) {
            theError = "the palettes differ in their first mapped value or their number of entries";
            return false;
        }
    }
    return true;
}

void PaletteTables::map(const std::uint8_t* theIndices, int theBytes, int theHighBit, bool theSigned,
                        std::size_t theCount, std::uint8_t* theOut) const {
    // Needs filled tables: for empty ones last would be -1, below the lower bound given to clamp.
    const long last = static_cast<long>(itsLevels[0].size()) - 1;
    const int unused = 31 - theHighBit;
    auto level = [&](std::uint32_t raw, std::uint8_t* out) {
        // Shifting left drops the bits above the high bit; shifting back fills with the sign bit
        // or with zeros. With high bit 11, unused is 20 and 0x0FFF becomes -1 when signed and 4095
        // otherwise.
        long value = theSigned ? static_cast<long>(static_cast<std::int32_t>(raw << unused) >> unused)
                               : static_cast<long>((raw << unused) >> unused);
        const long at = std::clamp(value - itsFirst, 0l, last);
        out[0] = itsLevels[0][static_cast<std::size_t>(at)];
        out[1] = itsLevels[1][static_cast<std::size_t>(at)];
        out[2] = itsLevels[2][static_cast<std::size_t>(at)];
    };
    if (theBytes == 1) {
        for (std::size_t i = 0; i < theCount; ++i)
            level(theIndices[i], theOut + 3 * i);
    } else {
        const auto* words = reinterpret_cast<const std::uint16_t*>(theIndices);
        for (std::size_t i = 0; i < theCount; ++i)
            level(words[i], theOut + 3 * i);
    }
}
