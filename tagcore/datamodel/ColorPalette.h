#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObject;

// One palette colour lookup table (red, green or blue) of a palette-colour image, read from the image's
// data set, that maps stored pixel values to the component's 16-bit values. A data set owns its three
// palettes and copies them with itself.
class TAGCORE_API ColorPalette {
public:
    ColorPalette(char component, int numberOfEntries, short firstValueMapped, int bitsPerEntry);
    // An invalid, empty palette of no component; the arguments are not used.
    ColorPalette(int, unsigned short, int);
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

    // Reads the component's descriptor and table from the data set; throws TagcoreException when the data
    // set lacks them or they disagree, and the palette then stays invalid.
    void Init(const DICOMDataObject& dataSet);
    // The table value for a stored pixel value; values outside the mapped range take the first or the
    // last entry. An invalid palette maps everything to 0.
    unsigned short MapSignedPixel(short value) const { return Map(value); }
    unsigned short MapUnsignedPixel(unsigned short value) const { return Map(value); }

private:
    unsigned short Map(int value) const {
        if (!itsTable)
            return 0;
        if (value <= itsFirstValueMapped)
            return itsTable[0];
        if (value >= itsLastValueMapped)
            return itsTable[itsNumberOfEntries - 1];
        return itsTable[value - itsFirstValueMapped];
    }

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
