/*
 * Turns an icon's one-byte palette indexes into three bytes per pixel, written in the order blue,
 * green, red. The three palettes are checked first, then flattened into lookup tables that the
 * pixel loop reads. The output buffer must hold three times the pixel data length.
 */
#include "rastro/renderer/PixthawUtils.h"

#include <string>

#include "modulon/patient/IconImageSequenceItem.h"
#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/TagcoreException.h"

namespace {

// Throws for a null or invalid palette, naming the component, so the reference returned refers to
// a palette that passed both tests.
const ColorPalette& Checked(const ColorPalette* thePalette, const char* theName) {
    if (!thePalette)
        throw TagcoreException((std::string("PixthawUtils::ConvertPaletteColorRenderableTo8BitRGB: ") + theName +
                                " palette is null (unavailable)")
                                   .c_str());
    if (!thePalette->IsValid())
        throw TagcoreException((std::string("PixthawUtils::ConvertPaletteColorRenderableTo8BitRGB: ") + theName +
                                " palette is not valid")
                                   .c_str());
    return *thePalette;
}

// Entries wider than 8 bits keep their high byte, so 0xABCD becomes 0xAB; narrower ones are used
// as they are.
std::uint8_t Eight(const ColorPalette& thePalette, unsigned short theValue) {
    const unsigned short mapped = thePalette.MapUnsignedPixel(theValue);
    return static_cast<std::uint8_t>(thePalette.GetBitsPerEntry() > 8 ? mapped >> 8 : mapped);
}

} // namespace

void PixthawUtils::ConvertPaletteColorRenderableTo8BitRGB(const DICOMDataObject* thePalettes,
                                                         const IconImageSequenceItem* theItem, std::uint8_t* theOut) {
    // A null data set makes this first check throw, so the next two lines do not dereference it.
    const ColorPalette& red = Checked(thePalettes ? thePalettes->GetRedColorPalette() : nullptr, "Red");
    const ColorPalette& green = Checked(thePalettes->GetGreenColorPalette(), "Green");
    const ColorPalette& blue = Checked(thePalettes->GetBlueColorPalette(), "Blue");
    if (!theItem || !theOut)
        return;
    const auto* pixels = static_cast<const std::uint8_t*>(theItem->getPixelDataElement());
    // Without pixel data the length is 0 and nothing is written.
    const unsigned int length = pixels ? theItem->getPixelDataElementLength() : 0;
    // One table a component: every byte value mapped once.
    std::uint8_t table[3][256];
    // With 256 entries, any byte is a valid index.
    for (int v = 0; v < 256; ++v) {
        table[0][v] = Eight(blue, static_cast<unsigned short>(v));
        table[1][v] = Eight(green, static_cast<unsigned short>(v));
        table[2][v] = Eight(red, static_cast<unsigned short>(v));
    }
    // Pixel 2 fills output bytes 6 to 8.
    for (unsigned int i = 0; i < length; ++i) {
        theOut[3 * i] = table[0][pixels[i]];
        theOut[3 * i + 1] = table[1][pixels[i]];
        theOut[3 * i + 2] = table[2][pixels[i]];
    }
}
