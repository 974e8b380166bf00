/*
 * Fills one palette component from group 0028 of a data set and gives each object its own table.
 * The constructors that take numbers leave the table null. Init then reads and checks everything
 * in local variables, and only after the last check swaps in the new table and range. Copying and
 * assignment duplicate the table only from a valid source. Tables are released with delete[], so
 * each must come from new[]. There is no locking, so Init must not run while another thread uses
 * the same palette.
 */
#include "tagcore/datamodel/ColorPalette.h"

#include <algorithm>
#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TagcoreException.h"

namespace {

// Never returns, so the code after a failed check in Init needs no return and may rely on the
// condition.
[[noreturn]] void Fail(const std::string& message) { throw TagcoreException(("PaletteColor::Init: " + message).c_str()); }

} // namespace

// The last mapped value is inclusive: first value 0 with 256 entries gives 255.
ColorPalette::ColorPalette(char component, int numberOfEntries, short firstValueMapped, int bitsPerEntry)
    : itsNumberOfEntries(numberOfEntries), itsFirstValueMapped(firstValueMapped),
      itsLastValueMapped(firstValueMapped + numberOfEntries - 1), itsBitsPerEntry(bitsPerEntry),
      itsComponent(component), itsValid(false), itsSigned(false), itsTable(nullptr) {}

// The last value -1 follows the same rule for zero entries: 0 + 0 - 1.
ColorPalette::ColorPalette(int, unsigned short, int)
    : itsNumberOfEntries(0), itsFirstValueMapped(0), itsLastValueMapped(-1), itsBitsPerEntry(0), itsComponent(0),
      itsValid(false), itsSigned(false), itsTable(nullptr) {}

ColorPalette::ColorPalette(const ColorPalette& other)
    : itsNumberOfEntries(other.itsNumberOfEntries), itsFirstValueMapped(other.itsFirstValueMapped),
      itsLastValueMapped(other.itsLastValueMapped), itsBitsPerEntry(other.itsBitsPerEntry),
      itsComponent(other.itsComponent), itsValid(other.itsValid), itsSigned(other.itsSigned),
      itsLookupTableUID(other.itsLookupTableUID), itsTable(nullptr) {
    // Without a valid source the copy keeps a null table even though the entry count is copied, so
    // code must test the table and not the count.
    if (other.itsValid && other.itsTable && other.itsNumberOfEntries > 0) {
        itsTable = new unsigned short[other.itsNumberOfEntries];
        std::copy(other.itsTable, other.itsTable + other.itsNumberOfEntries, itsTable);
    }
}

ColorPalette& ColorPalette::operator=(const ColorPalette& other) {
    if (this == &other)
        return *this;
    // The new table is complete before the old one is deleted, so a failed allocation leaves this
    // palette as it was.
    unsigned short* table = nullptr;
    if (other.itsValid && other.itsTable && other.itsNumberOfEntries > 0) {
        table = new unsigned short[other.itsNumberOfEntries];
        std::copy(other.itsTable, other.itsTable + other.itsNumberOfEntries, table);
    }
    delete[] itsTable;
    itsTable = table;
    itsNumberOfEntries = other.itsNumberOfEntries;
    itsFirstValueMapped = other.itsFirstValueMapped;
    itsLastValueMapped = other.itsLastValueMapped;
    itsBitsPerEntry = other.itsBitsPerEntry;
    itsComponent = other.itsComponent;
    itsValid = other.itsValid;
    itsSigned = other.itsSigned;
    itsLookupTableUID = other.itsLookupTableUID;
    return *this;
}

ColorPalette::~ColorPalette() { delete[] itsTable; }

int ColorPalette::operator==(const ColorPalette& other) const {
    if (this == &other)
        return 1;
    if (itsLookupTableUID != other.itsLookupTableUID || itsNumberOfEntries != other.itsNumberOfEntries ||
        itsFirstValueMapped != other.itsFirstValueMapped || itsLastValueMapped != other.itsLastValueMapped ||
        itsBitsPerEntry != other.itsBitsPerEntry || itsComponent != other.itsComponent ||
        itsSigned != other.itsSigned || itsValid != other.itsValid)
        return 0;
    // Two missing tables are equal, one missing table is not. The entry counts are already known
    // to match, so one count bounds both tables below.
    if (!itsTable || !other.itsTable)
        return (!itsTable && !other.itsTable) ? 1 : 0;
    return std::equal(itsTable, itsTable + itsNumberOfEntries, other.itsTable) ? 1 : 0;
}

void ColorPalette::Init(const DICOMDataObject& dataSet) {
    // Cleared before the first check, because each Fail leaves by exception with no chance to
    // reset it later.
    itsValid = false;
    unsigned short pixelRepresentation = 0;
    if (!dataSet.GetUINT16(0x0028, 0x0103, pixelRepresentation))
        Fail("unable to retrieve PixelRepresentation");

    unsigned short descriptorTag, dataTag, segmentedTag;
    // Any component other than 'R' or 'G' is read as blue.
    switch (itsComponent) {
    case 'R':
        descriptorTag = 0x1101, dataTag = 0x1201, segmentedTag = 0x1221;
        break;
    case 'G':
        descriptorTag = 0x1102, dataTag = 0x1202, segmentedTag = 0x1222;
        break;
    default:
        descriptorTag = 0x1103, dataTag = 0x1203, segmentedTag = 0x1223;
        break;
    }
    const std::string letter(1, itsComponent);
    // The mere presence of segmented data is refused, even if plain table data is there too.
    if (dataSet.GetVR(0x0028, segmentedTag))
        Fail("segmented palette not yet supported");

    // Three words: number of entries, first mapped value and bits per entry. The size is passed in
    // bytes, here 6.
    unsigned short descriptor[3];
    if (!dataSet.GetWords(0x0028, descriptorTag, descriptor, sizeof descriptor))
        Fail("unable to retrieve descriptor attribute for " + letter + " component");
    const VR* data = dataSet.GetVR(0x0028, dataTag);
    if (!data)
        Fail("unable to retrieve descriptor data for " + letter + " component");

    // A 16-bit word cannot hold 65536, so DICOM writes that count as 0.
    const int entries = descriptor[0] == 0 ? 65536 : descriptor[0];
    const bool isSigned = pixelRepresentation != 0;
    // The same word reads differently by pixel sign: 0xFC00 is -1024 for signed pixels and 64512
    // for unsigned ones.
    const int firstValue = isSigned ? static_cast<short>(descriptor[1]) : descriptor[1];
    if (descriptor[2] != 8 && descriptor[2] != 16)
        Fail("bits per entry is not 8 or 16 for " + letter + " component");
    const unsigned int length = data->GetLength();
    // The data length, not the bits per entry, decides the layout: for 256 entries, 256 bytes mean
    // one byte each, 512 mean one word each, and any other length is refused.
    const bool eightBitData = length == static_cast<unsigned int>(entries);
    if (!eightBitData && length != 2u * static_cast<unsigned int>(entries))
        Fail("descriptor data length does not match number of entries for " + letter + " component");

    // Held locally so that a later Fail frees it and leaves itsTable untouched.
    std::unique_ptr<unsigned short[]> table(new unsigned short[entries]);
    if (eightBitData) {
        const unsigned char* bytes = data->GetData();
        if (!bytes)
            Fail("unable to retrieve LUT data for " + letter + " component");
        // Byte entries keep their values 0 to 255; they are not scaled up to 16 bits.
        for (int i = 0; i < entries; ++i)
            table[i] = bytes[i];
    } else {
        if (!dataSet.GetWords(0x0028, dataTag, table.get(), 2u * static_cast<unsigned int>(entries)))
            Fail("unable to retrieve LUT data for " + letter + " component");
        if (descriptor[2] == 8) {
            // 8-bit entries stored in 16-bit words: keep the byte that varies.
            const unsigned int firstLow = table[0] & 0xFF;
            bool sameLow = true, lowDiffersFromHigh = false;
            for (int i = 0; i < entries; ++i) {
                sameLow = sameLow && (table[i] & 0xFF) == firstLow;
                lowDiffersFromHigh = lowDiffersFromHigh || (table[i] & 0xFF) != (table[i] >> 8);
            }
            // Words 0x0000, 0x8000, 0xFF00 share the low byte 0 and differ from their high bytes,
            // so the high bytes 0, 128, 255 are kept. With 0x0000, 0x8080 the low byte varies and
            // is kept.
            const bool useHigh = sameLow && lowDiffersFromHigh;
            for (int i = 0; i < entries; ++i)
                table[i] = useHigh ? static_cast<unsigned short>(table[i] >> 8) : static_cast<unsigned short>(table[i] & 0xFF);
        }
    }

    RWCString uid;
    // The UID is optional: without it the palette is still valid and its UID is empty.
    if (!dataSet.GetString(0x0028, 0x1199, uid))
        uid = RWCString();
    // The old table goes only now, when nothing more can be refused.
    delete[] itsTable;
    itsTable = table.release();
    itsNumberOfEntries = entries;
    itsFirstValueMapped = firstValue;
    itsLastValueMapped = firstValue + entries - 1;
    itsSigned = isSigned;
    itsLookupTableUID = uid;
    itsValid = true;
}
