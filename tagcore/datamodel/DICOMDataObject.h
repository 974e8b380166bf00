#pragma once

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/foundation/TagcoreApi.h"

class ColorPalette;

// A data set or a sequence item: a DICOMObject that can also carry the red, green and blue palette
// colour lookup tables of a palette-colour image. It owns its palettes; copies copy them.
class TAGCORE_API DICOMDataObject : public DICOMObject {
public:
    explicit DICOMDataObject(TCEndian::EndianType endian = TCEndian::LittleEndian);
    // The object copy (group 0000 and the scratchpad left out) and a copy of each palette.
    DICOMDataObject(const DICOMDataObject& other);
    DICOMDataObject& operator=(const DICOMDataObject&) = delete;
    ~DICOMDataObject() override;

    DICOMObjectType GetType() const override { return DataSet; }
    // Also deletes the palettes.
    int Reset() override;

    // The palette or null; lent.
    ColorPalette* GetRedColorPalette() const;
    ColorPalette* GetGreenColorPalette() const;
    ColorPalette* GetBlueColorPalette() const;
    // Deletes the current palette and takes the given one over (null allowed).
    void SetRedColorPalette(ColorPalette* palette);
    void SetGreenColorPalette(ColorPalette* palette);
    void SetBlueColorPalette(ColorPalette* palette);
    // Hands the palette to the caller; the object then has none.
    ColorPalette* RemoveRedColorPalette();
    ColorPalette* RemoveGreenColorPalette();
    ColorPalette* RemoveBlueColorPalette();

private:
    void DeletePalettes();
    ColorPalette* GetPalette(ColorPalette* const& slot) const;
    void SetPalette(ColorPalette*& slot, ColorPalette* palette);
    ColorPalette* RemovePalette(ColorPalette*& slot);

    ColorPalette* itsRedPalette;
    ColorPalette* itsGreenPalette;
    ColorPalette* itsBluePalette;
};
