#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"
#include "tagcore/encoding/LittleEndianEncapsulatedOutputTransferSyntax.h"
#include "tagcore/io/EndianHandlingWriter.h"

// The element writer of JPEG, JPEG-LS and JPEG 2000 lossless: odd fragments written fragment by fragment are padded with 0xFF. Writes as explicit VR little endian and reports the type that created it;
// sequence items are written by clones of the same class and type. The type must outlive the writer.
class TAGCORE_API JPEGOutputTransferSyntax : public LittleEndianEncapsulatedOutputTransferSyntax {
public:
    // Borrows the stream.
    JPEGOutputTransferSyntax(const JPEGTransferSyntaxType& type, OutputStream& stream);
    ~JPEGOutputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override { return itsType; }
    unsigned char GetPixelDataEncapsulationPadByte() const override;

protected:
    EndianHandlingWriter& GetEndianHandlingWriter() override { return itsWriter; }
    OutputTransferSyntax* Clone(OutputStream& stream) override;
    const JPEGTransferSyntaxType& GetType() const { return itsType; }

private:
    EndianHandlingWriter itsWriter;
    const JPEGTransferSyntaxType& itsType;
};
