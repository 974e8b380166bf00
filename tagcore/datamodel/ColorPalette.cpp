#include "tagcore/datamodel/ColorPalette.h"

#include <algorithm>

ColorPalette::ColorPalette(char component, int numberOfEntries, short firstValueMapped, int bitsPerEntry)
    : itsNumberOfEntries(numberOfEntries), itsFirstValueMapped(firstValueMapped),
      itsLastValueMapped(firstValueMapped + numberOfEntries - 1), itsBitsPerEntry(bitsPerEntry),
      itsComponent(component), itsValid(false), itsSigned(false), itsTable(nullptr) {}

ColorPalette::ColorPalette(const ColorPalette& other)
    : itsNumberOfEntries(other.itsNumberOfEntries), itsFirstValueMapped(other.itsFirstValueMapped),
      itsLastValueMapped(other.itsLastValueMapped), itsBitsPerEntry(other.itsBitsPerEntry),
      itsComponent(other.itsComponent), itsValid(other.itsValid), itsSigned(other.itsSigned),
      itsLookupTableUID(other.itsLookupTableUID), itsTable(nullptr) {
    if (other.itsValid && other.itsTable && other.itsNumberOfEntries > 0) {
        itsTable = new unsigned short[other.itsNumberOfEntries];
        std::copy(other.itsTable, other.itsTable + other.itsNumberOfEntries, itsTable);
    }
}

ColorPalette& ColorPalette::operator=(const ColorPalette& other) {
    if (this == &other)
        return *this;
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
    if (!itsTable || !other.itsTable)
        return (!itsTable && !other.itsTable) ? 1 : 0;
    return std::equal(itsTable, itsTable + itsNumberOfEntries, other.itsTable) ? 1 : 0;
}
