#pragma once

#include <cstdint>

class DICOMDataObject;
class IconImageSequenceItem;

// Helpers over palette-colour pixels as the decompression library delivers them.
class PixthawUtils {
public:
    // Three bytes (blue, green, red) for every byte of the item's pixel data, through the data set's red,
    // green and blue palettes (8 bits of each mapped value: the value itself for 8-bit entries, its high
    // byte for 16-bit ones). theOut must hold 3 x the pixel data's length. Throws TagcoreException
    // "PixthawUtils::ConvertPaletteColorRenderableTo8BitRGB: <Red|Green|Blue> palette is null (unavailable)"
    // or "... palette is not valid".
    static void ConvertPaletteColorRenderableTo8BitRGB(const DICOMDataObject* thePalettes,
                                                       const IconImageSequenceItem* theItem, std::uint8_t* theOut);
};
