#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

// One palette colour lookup table (red, green or blue) of a palette-colour image. A data set owns its
// three palettes and copies them with itself.
// Reading a table from a data set and mapping pixel values through it are added with the image support.
class TAGCORE_API ColorPalette {
public:
    ColorPalette(char component, int numberOfEntries, short firstValueMapped, int bitsPerEntry);
    // Every field; a valid palette gets its own copy of the table.
    ColorPalette(const ColorPalette& other);
    ColorPalette& operator=(const ColorPalette& other);
    ~ColorPalette();

    int GetFirstValueMapped() const { return itsFirstValueMapped; }
    int GetLastValueMapped() const { return itsLastValueMapped; }
    int GetNumberOfEntries() const { return itsNumberOfEntries; }
    int GetBitsPerEntry() const { return itsBitsPerEntry; }
    char GetComponent() const { return itsComponent; }
    bool IsValid() const { return itsValid; }
    RWCString GetPaletteColorLookupTableUID() const { return itsLookupTableUID; }
    void SetPaletteColorLookupTableUID(const RWCString& uid) { itsLookupTableUID = uid; }

    // 1 for the same palette, or for equal fields and equal tables.
    int operator==(const ColorPalette& other) const;

protected:
    int itsNumberOfEntries;
    int itsFirstValueMapped;
    int itsLastValueMapped;
    int itsBitsPerEntry;
    char itsComponent;
    bool itsValid;
    bool itsSigned;
    RWCString itsLookupTableUID;
    unsigned short* itsTable;
};
