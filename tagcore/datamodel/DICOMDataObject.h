#pragma once

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/foundation/TagcoreApi.h"

class ColorPalette;
class TransferSyntaxType;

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

    // Lossy compression of the image (DICOMDataObjectLossy.cpp). The compression ratio the object records
    // or implies for the target syntax, rounded; end - start is the compressed size in bytes (0 for both
    // when unknown); -1 when there is none.
    int GetLossyImageCompressionRatio(const TransferSyntaxType& target, unsigned int end, unsigned int start) const;
    // Brings the lossy-compression attributes up to date for an image about to be sent or saved in target.
    void UpdateOutgoingLossyCompressionRelatedAttributes(const TransferSyntaxType& target, int ratio,
                                                         bool applyVersionRule);
    // The same for an image received or read in source, and decompressed when decompressed is set.
    void UpdateIncomingLossyCompressionRelatedAttributes(const TransferSyntaxType& source, bool decompressed, int ratio);

private:
    void DeletePalettes();
    ColorPalette* GetPalette(ColorPalette* const& slot) const;
    void SetPalette(ColorPalette*& slot, ColorPalette* palette);
    ColorPalette* RemovePalette(ColorPalette*& slot);

    ColorPalette* itsRedPalette;
    ColorPalette* itsGreenPalette;
    ColorPalette* itsBluePalette;
};
