#pragma once

#include <cstdint>
#include <memory>

class QNImage;

// A lookup table from every sample value an image can hold straight to its 8-bit display value, so that
// mapping an image is one pass of one load per pixel (QNProcessor::applyDisplayTable). It has 256 entries
// for 8-bit grey and colour samples and 65536 for 16-bit ones, indexed by the sample's bit pattern (for
// signed samples entry 65535 is -1). The lookup-table steps fill it from their own tables, with the same
// result as their level lookups followed by a saturating conversion to 8 bits.
class QNDisplayTable {
public:
    // The entries of the table for the image's pixel layout, 0 for a layout it cannot map.
    static int entriesFor(const QNImage& theImage);

    QNDisplayTable();
    QNDisplayTable(const QNDisplayTable&) = delete;
    QNDisplayTable& operator=(const QNDisplayTable&) = delete;

    // Sizes the table for the image (keeping its buffer when the size is unchanged); false for a layout
    // without a table.
    bool prepare(const QNImage& theImage);

    // Every entry from the sample value it stands for: theValueOf(int sample), saturated to 0..255.
    template <class F> void fill(F theValueOf) {
        for (int index = 0; index < itsEntries; ++index)
            itsTable[static_cast<std::size_t>(index)] = saturate(theValueOf(sampleAt(index)));
    }
    // A level table: a sample v with theLevels[k] <= v < theLevels[k + 1] takes theValues[k] (k below
    // theSize); a sample outside the levels keeps its own value. Both saturated to 0..255.
    void fillFromLevels(const std::int32_t* theValues, const std::int32_t* theLevels, int theSize);
    // A table indexed by stored value: a sample v takes theValues[clamp(theOffset + v, 0, theSize - 1)].
    void fillClamped(const std::int32_t* theValues, int theSize, int theOffset);
    // Every entry v becomes 255 - v.
    void invert();

    const std::uint8_t* data() const { return itsTable.get(); }
    int getEntries() const { return itsEntries; }
    // Hands the buffer over (the table is then empty).
    std::unique_ptr<std::uint8_t[]> release();

    static std::uint8_t saturate(std::int64_t theValue) {
        return static_cast<std::uint8_t>(theValue < 0 ? 0 : theValue > 255 ? 255 : theValue);
    }

private:
    int sampleAt(int theIndex) const {
        if (!itsSigned)
            return theIndex;
        return itsEntries == 256 ? static_cast<std::int8_t>(theIndex) : static_cast<std::int16_t>(theIndex);
    }

    std::unique_ptr<std::uint8_t[]> itsTable;
    int itsEntries;
    bool itsSigned;
};
