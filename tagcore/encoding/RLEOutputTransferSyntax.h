#pragma once

#include "tagcore/encoding/LittleEndianEncapsulatedOutputTransferSyntax.h"
#include "tagcore/encoding/RLETransferSyntaxType.h"
#include "tagcore/io/EndianHandlingWriter.h"

// The element writer of RLE lossless: odd fragments written fragment by fragment are padded with 0x00. Writes as explicit VR little endian and reports the type that created it;
// sequence items are written by clones of the same class and type. The type must outlive the writer.
class TAGCORE_API RLEOutputTransferSyntax : public LittleEndianEncapsulatedOutputTransferSyntax {
public:
    // Borrows the stream.
    RLEOutputTransferSyntax(const RLETransferSyntaxType& type, OutputStream& stream);
    ~RLEOutputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override { return itsType; }
    unsigned char GetPixelDataEncapsulationPadByte() const override;

protected:
    EndianHandlingWriter& GetEndianHandlingWriter() override { return itsWriter; }
    OutputTransferSyntax* Clone(OutputStream& stream) override;
    const RLETransferSyntaxType& GetType() const { return itsType; }

private:
    EndianHandlingWriter itsWriter;
    const RLETransferSyntaxType& itsType;
};
