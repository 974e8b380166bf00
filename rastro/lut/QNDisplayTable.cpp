/*
 * Builds a byte table that maps raw samples straight to display values. The order of use is
 * prepare, a fill, optionally invert, then data or release: prepare sets the size and signedness
 * that the later loops rely on. After release the size is 0, so a fill writes nothing until
 * prepare runs again.
 */
#include "rastro/lut/QNDisplayTable.h"

#include <algorithm>

#include "rastro/image/QNImage.h"

int QNDisplayTable::entriesFor(const QNImage& theImage) {
    switch (theImage.getColorModel()) {
    case MONOCHROME1_8:
    case MONOCHROME2_8:
    case RGB_24:
    case RGB_24_ALT: return 256;
    case MONOCHROME1_16:
    case MONOCHROME2_16: return 65536;
    default: return 0;
    }
}

QNDisplayTable::QNDisplayTable() : itsEntries(0), itsSigned(false) {}

bool QNDisplayTable::prepare(const QNImage& theImage) {
    const int entries = entriesFor(theImage);
    if (entries == 0)
        return false;
    // A fresh buffer is uninitialised, so a fill must follow before the table is read.
    if (!itsTable || entries != itsEntries)
        itsTable.reset(new std::uint8_t[static_cast<std::size_t>(entries)]);
    itsEntries = entries;
    // Colour samples are bytes without a sign.
    itsSigned = theImage.isSigned() && theImage.isGrayscale();
    return true;
}

void QNDisplayTable::fillFromLevels(const std::int32_t* theValues, const std::int32_t* theLevels, int theSize) {
    // The window and sigmoid tables have one level per stored value: then the entry is found directly.
    bool consecutive = theSize > 0;
    // The loop reaches the closing level, so theLevels needs theSize + 1 entries. Levels 10, 11,
    // 12, 13 with size 3 are consecutive, and sample 12 reads theValues[2].
    for (int k = 1; consecutive && k <= theSize; ++k)
        consecutive = std::int64_t{theLevels[k]} == std::int64_t{theLevels[0]} + k;
    fill([&](int sample) -> std::int64_t {
        if (theSize <= 0 || sample < theLevels[0] || sample >= theLevels[theSize])
            return sample;
        if (consecutive)
            return theValues[sample - theLevels[0]];
        // The levels rise: the last level not above the sample.
        const std::int32_t* after = std::upper_bound(theLevels, theLevels + theSize + 1, sample);
        // With levels 0, 10, 20 and sample 12, the search stops at index 2 and theValues[1] is
        // taken.
        return theValues[after - theLevels - 1];
    });
}

void QNDisplayTable::fillClamped(const std::int32_t* theValues, int theSize, int theOffset) {
    fill([&](int sample) -> std::int64_t {
        // Added in 64 bits, so the sum cannot overflow.
        const std::int64_t index = std::clamp<std::int64_t>(std::int64_t{theOffset} + sample, 0, theSize - 1);
        return theValues[index];
    });
}

void QNDisplayTable::invert() {
    for (int index = 0; index < itsEntries; ++index)
        itsTable[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(255 - itsTable[static_cast<std::size_t>(index)]);
}

std::unique_ptr<std::uint8_t[]> QNDisplayTable::release() {
    itsEntries = 0;
    return std::move(itsTable);
}
