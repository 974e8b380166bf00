#pragma once

#include "tagcore/encoding/EncapsulationFragmentWriter.h"
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"

// The common part of the writers of the compressed syntaxes: little-endian explicit VR that also writes
// encapsulated pixel data fragment by fragment. While an encapsulation is in progress only fragments may be
// written; SaveVR refuses everything else until FinishEncapsulation. A writer can encapsulate any number of
// times, each time a new Pixel Data element.
class TAGCORE_API LittleEndianEncapsulatedOutputTransferSyntax : public LittleEndianExplicitOutputTransferSyntax,
                                                                 public EncapsulationFragmentWriter {
public:
    explicit LittleEndianEncapsulatedOutputTransferSyntax(OutputStream& stream);
    ~LittleEndianEncapsulatedOutputTransferSyntax() override;

    EncapsulationFragmentWriter* GetEncapsulationFragmentWriter() override { return this; }

    using LittleEndianExplicitOutputTransferSyntax::SaveVR;
    // Throws (result code 61) while an encapsulation is in progress, writing nothing.
    void SaveVR(VR& element) override;

protected:
    void SavePixelDataFragment(PixelDataFragment* fragment, int padToEven) override;
    void SavePixelDataFragment(PixelDataFragment& fragment, int padToEven) override;
    void FinishEncapsulation() override;
    int GetEncapsulationInProgress() const override { return itsEncapsulationInProgress; }
    // Writes the Pixel Data header with the undefined length, unless an encapsulation is already running.
    void StartEncapsulation();

private:
    int itsEncapsulationInProgress;
};
